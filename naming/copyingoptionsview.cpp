/*
 * Builds the copying options page on top of RvNameOptionsPage: a File Names group holding the base
 * page's index, note, date and name rows plus two folder checkboxes, and below it the re-encoding
 * checkbox, quality slider and labels and a session checkbox. The widgets are split into
 * first-page and second-page lists for the base page, and the constructor leaves the first page
 * showing. Two slots keep the quality controls in step with the checkbox and slider, and
 * updateNameExample rebuilds the sample text from nameParts.
 */
#include "naming/copyingoptionsview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// Static because it runs in the constructor's initializer list, before the base page the texts are
// handed to exists.
RvNameOptionsPage::Texts RvCopyingOptionsView::pageTexts()
{
    return {tr("Add orignal file names"),
            tr("     Note that if you uncheck this box, Quorvix will take only a file extension "
               "from the file names. \n"
               "     In case if the program can not determine the extension, it will treat whole "
               "file name as file name extension, for example:\n"
               "\tOriginal Name:\toriginal_file_name_without_extension\n"
               "\tNew Name:\tnew name.original_file_name_without_extension"),
            tr("     Note that \"Destination Folder\" and \"note\" string are limited in the "
               "example only to fit in the dialog width."),
            tr("Set More Copying Options"), tr("Go Back to Previous Copying Options")};
}

RvCopyingOptionsView::RvCopyingOptionsView(const QString& destinationFolder)
    : RvNameOptionsPage(pageTexts()), destinationFolder(destinationFolder)
{
    fileNamesGroup = new QGroupBox(tr("File Names"), this);
    fileNamesLayout = new QGridLayout(fileNamesGroup);

    destinationFolderBox = new QCheckBox(tr("Add destination folder name to the file names"));
    // parentFolderBox belongs to the base page; here it starts checked.
    parentFolderBox->setChecked(true);

    // The two folder boxes take rows 7 and 8 of the group's grid, three columns wide, among the
    // rows the base page places.
    placeIndexAndNoteRows(fileNamesLayout);
    fileNamesLayout->addWidget(destinationFolderBox, 7, 0, 1, 3);
    fileNamesLayout->addWidget(parentFolderBox, 8, 0, 1, 3);
    placeDateAndNameRows(fileNamesLayout);

    reduceQualityBox = new QCheckBox(tr("Reduce quality of the pictures (if any)"));
    lowLabel = new QLabel(tr("     low"));
    qualitySlider = new QSlider(Qt::Horizontal);
    // The range is the 0 to 99 the copy engine accepts; the value 90 is set before the slots are
    // connected, so the label below is written by hand to match it.
    qualitySlider->setRange(0, 99);
    qualitySlider->setValue(90);
    qualitySlider->setSingleStep(10);
    qualitySlider->setPageStep(10);
    qualitySlider->setTickInterval(10);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualityLabel = new QLabel(tr("as is     Quality: 90%"));
    // Disabled until reduceQualityBox is checked; reduceSize switches all three together.
    for (QWidget* widget : {static_cast<QWidget*>(lowLabel), static_cast<QWidget*>(qualitySlider),
                            static_cast<QWidget*>(qualityLabel)})
        widget->setEnabled(false);
    sessionBox = new QCheckBox(tr("Dump Quorvix session file there"));
    sessionBox->setEnabled(false);

    gridLayout = new QGridLayout(this);
    gridLayout->addWidget(fileNamesGroup, 1, 0, 1, 4);
    gridLayout->addWidget(reduceQualityBox, 3, 0);
    gridLayout->addWidget(lowLabel, 3, 1);
    gridLayout->addWidget(qualitySlider, 3, 2);
    gridLayout->addWidget(qualityLabel, 3, 3);
    gridLayout->addWidget(sessionBox, 4, 0);
    placePageSwitch(5);

    hideSecondPage();

    connect(reduceQualityBox, SIGNAL(stateChanged(int)), this, SLOT(reduceSize()));
    connect(qualitySlider, SIGNAL(valueChanged(int)), this, SLOT(reduceSizeSliderValueChanged()));
    connectExampleUpdates({destinationFolderBox, parentFolderBox});

    // The first example is drawn by hand, since no control has changed yet.
    updateNameExample();
}

void RvCopyingOptionsView::setDestinationFolder(const QString& folder)
{
    destinationFolder = folder;
    updateNameExample();
}

QList<QWidget*> RvCopyingOptionsView::firstPageWidgets() const
{
    return {fileIndexBox, numbersRadio, lettersRadio, bothVariantsRadio, lettersNoteLabel,
            noteBox, noteEdit, destinationFolderBox, parentFolderBox, creationDateBox};
}

// The re-encoding controls and the session box are on the second page, so hideSecondPage in the
// constructor hides them too.
QList<QWidget*> RvCopyingOptionsView::secondPageWidgets() const
{
    return {originalNamesBox, originalNamesNoteLabel, modifiedNamesBox, delimiterGroup,
            reduceQualityBox, lowLabel, qualitySlider, qualityLabel, sessionBox};
}

// Asked of the page, not of the screen: the page may not be shown yet.
bool RvCopyingOptionsView::showsFirstPage() const
{
    // parentFolderBox is on the first-page list, so its visibility stands for the whole page.
    return parentFolderBox->isVisibleTo(this);
}

void RvCopyingOptionsView::reduceSize()
{
    // The slider keeps its value while disabled; quality() still returns it, and reducesQuality()
    // is what says whether it is used.
    const bool on = isOn(reduceQualityBox);
    qualitySlider->setEnabled(on);
    lowLabel->setEnabled(on);
    qualityLabel->setEnabled(on);
}

void RvCopyingOptionsView::reduceSizeSliderValueChanged()
{
    // Rebuilt from the slider on each change: at 70 the label reads "as is     Quality: 70%".
    qualityLabel->setText(tr("as is     Quality: ") + QString::number(qualitySlider->value())
                          + QLatin1Char('%'));
}

RvNameOptions RvCopyingOptionsView::nameOptions() const
{
    RvNameOptions options = RvNameOptionsPage::nameOptions();
    // Only the destination folder flag is added here; every other option comes from the base page.
    options.destinationFolder = isOn(destinationFolderBox);
    return options;
}

bool RvCopyingOptionsView::reducesQuality() const
{
    return isOn(reduceQualityBox);
}

int RvCopyingOptionsView::quality() const
{
    return qualitySlider->value();
}

void RvCopyingOptionsView::updateNameExample()
{
    // Only the last line changes with the options: the source path, destination and date are fixed
    // sample text, and the new name comes from nameParts().copyingExample().
    const QString sampleFile = RvNameParts::exampleBaseName() + RvNameParts::exampleExtension();
    const QString sampleDestination = QStringLiteral("C:/your_destination_folder");
    nameExampleLabel->setText(
        tr("The following is the \"real-time\" file name example. \n"
           "You can turn on/off any option in this dialog to see what will happen with the file names.\n"
           "\tSource file:\t\tC:\\Shared Pictures\\Christmas_2007\\")
        + sampleFile + QStringLiteral("\n\tDestination folder:")
        + QStringLiteral("\t\t") + sampleDestination
        + QStringLiteral("\n\tFile creation date:\t\t12/30/2007 10:54 am")
        + QStringLiteral("\n\t") + tr("New file name:\t") + QStringLiteral("\t")
        + nameParts().copyingExample());
}
