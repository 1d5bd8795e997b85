#include "naming/copyingoptionsview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

QFont notesFont()
{
    QFont font;
    font.setPointSize(font.pointSize() - 1);
    return font;
}

} // namespace

RvCopyingOptionsView::RvCopyingOptionsView(const QString& destinationFolder)
    : QWidget(nullptr), destinationFolder(destinationFolder)
{
    const QFont smallFont = notesFont();

    fileNamesGroup = new QGroupBox(tr("File Names"), this);
    fileNamesLayout = new QGridLayout(fileNamesGroup);

    fileIndexBox = new QCheckBox(tr("Add file index position to the file names"));
    numbersRadio = new QRadioButton(tr("Use numbers to form file index position"));
    lettersRadio = new QRadioButton(tr("Use letters to form file index position"));
    bothVariantsRadio = new QRadioButton(tr("Add both variants"));
    numbersRadio->setChecked(true);
    indexFormGroup = new QButtonGroup;
    indexFormLayout = new QGridLayout;
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio}) {
        radio->setEnabled(false);
        indexFormGroup->addButton(radio);
    }
    indexFormLayout->addWidget(numbersRadio, 1, 1);
    indexFormLayout->addWidget(lettersRadio, 2, 1);
    indexFormLayout->addWidget(bothVariantsRadio, 3, 1);
    indexFormLayout->setColumnStretch(0, 1);
    indexFormLayout->setColumnStretch(3, 2);

    lettersNoteLabel = new QLabel(
        tr("     Note: Though letters make sometimes file names hard to read,\n"
           "     it also helps to avoid files from being sorted alphabetically."));
    noteBox = new QCheckBox(tr("Add note to the file names"));
    noteEdit = new QLineEdit;
    destinationFolderBox = new QCheckBox(tr("Add destination folder name to the file names"));
    parentFolderBox = new QCheckBox(tr("Add parent folder name to the file names"));
    parentFolderBox->setChecked(true);
    creationDateBox = new QCheckBox(tr("Add file creation date to the file names"));

    originalNamesBox = new QCheckBox(tr("Add orignal file names"));
    originalNamesBox->setChecked(true);
    originalNamesNoteLabel = new QLabel(
        tr("     Note that if you uncheck this box, Quorvix will take only a file extension from the file names. \n"
           "     In case if the program can not determine the extension, it will treat whole file name as file "
           "name extension, for example:\n"
           "\tOriginal Name:\toriginal_file_name_without_extension\n"
           "\tNew Name:\tnew name.original_file_name_without_extension"));
    modifiedNamesBox = new QCheckBox(
        tr("Add modified orignal file names.\n"
           "All numbers will be replaced with letters, for example: track_53.mp3 -> track_zza.mp3"));

    delimiterGroup = new QGroupBox(tr("Word Delimiter in the New Names"));
    spaceRadio = new QRadioButton(tr("Space"), delimiterGroup);
    underscoreRadio = new QRadioButton(tr("Underscore"), delimiterGroup);
    dashRadio = new QRadioButton(tr("Dash"), delimiterGroup);
    dotRadio = new QRadioButton(tr("Dot"), delimiterGroup);
    dashRadio->setChecked(true);
    delimiterLayout = new QHBoxLayout(delimiterGroup);
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        delimiterLayout->addWidget(radio);
    delimiterLayout->addStretch(4);

    nameExampleLabel = new QLabel;
    noteLimitLabel = new QLabel(
        tr("     Note that \"Destination Folder\" and \"note\" string are limited in the example only "
           "to fit in the dialog width."));
    for (QLabel* label : {lettersNoteLabel, originalNamesNoteLabel, nameExampleLabel, noteLimitLabel})
        label->setFont(smallFont);

    fileNamesLayout->addWidget(fileIndexBox, 3, 0, 1, 3);
    fileNamesLayout->addLayout(indexFormLayout, 4, 0, 1, 3);
    fileNamesLayout->addWidget(lettersNoteLabel, 5, 0, 1, 3);
    fileNamesLayout->addWidget(noteBox, 6, 0);
    fileNamesLayout->addWidget(noteEdit, 6, 1, 1, 2);
    fileNamesLayout->addWidget(destinationFolderBox, 7, 0, 1, 3);
    fileNamesLayout->addWidget(parentFolderBox, 8, 0, 1, 3);
    fileNamesLayout->addWidget(creationDateBox, 9, 0, 1, 3);
    fileNamesLayout->addWidget(originalNamesBox, 10, 0, 1, 3);
    fileNamesLayout->addWidget(originalNamesNoteLabel, 11, 0, 1, 3);
    fileNamesLayout->addWidget(modifiedNamesBox, 12, 0, 1, 3);
    fileNamesLayout->addWidget(delimiterGroup, 13, 0, 1, 3);
    fileNamesLayout->addWidget(nameExampleLabel, 16, 0, 1, 3);
    fileNamesLayout->addWidget(noteLimitLabel, 17, 0, 1, 3);

    reduceQualityBox = new QCheckBox(tr("Reduce quality of the pictures (if any)"));
    lowLabel = new QLabel(tr("     low"));
    qualitySlider = new QSlider(Qt::Horizontal);
    qualitySlider->setRange(0, 99);
    qualitySlider->setValue(90);
    qualitySlider->setSingleStep(10);
    qualitySlider->setPageStep(10);
    qualitySlider->setTickInterval(10);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualityLabel = new QLabel(tr("as is     Quality: 90%"));
    for (QWidget* widget : {static_cast<QWidget*>(lowLabel), static_cast<QWidget*>(qualitySlider),
                            static_cast<QWidget*>(qualityLabel)})
        widget->setEnabled(false);
    sessionBox = new QCheckBox(tr("Dump Quorvix session file there"));
    sessionBox->setEnabled(false);
    spacerLabel = new QLabel;
    moreOptionsButton = new QPushButton(tr("Set More Copying Options"));
    pageLabel = new QLabel(tr("Page 1 of 2"));

    gridLayout = new QGridLayout(this);
    gridLayout->addWidget(fileNamesGroup, 1, 0, 1, 4);
    gridLayout->addWidget(reduceQualityBox, 3, 0);
    gridLayout->addWidget(lowLabel, 3, 1);
    gridLayout->addWidget(qualitySlider, 3, 2);
    gridLayout->addWidget(qualityLabel, 3, 3);
    gridLayout->addWidget(sessionBox, 4, 0);
    gridLayout->addWidget(spacerLabel, 5, 0, 1, 3);
    gridLayout->addWidget(moreOptionsButton, 6, 0);
    gridLayout->addWidget(pageLabel, 6, 1, 1, 2);
    gridLayout->setRowStretch(5, 8);
    setMinimumWidth(650);

    for (QWidget* control : secondPageControls())
        control->hide();

    connect(fileIndexBox, &QCheckBox::stateChanged, this, &RvCopyingOptionsView::addFileIndex);
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        connect(radio, &QRadioButton::clicked, this, &RvCopyingOptionsView::updateNameExample);
    connect(moreOptionsButton, &QPushButton::clicked, this, &RvCopyingOptionsView::setMoreOptions);
    connect(reduceQualityBox, &QCheckBox::stateChanged, this, &RvCopyingOptionsView::reduceSize);
    connect(qualitySlider, &QSlider::valueChanged, this,
            &RvCopyingOptionsView::reduceSizeSliderValueChanged);
    for (QCheckBox* box : {destinationFolderBox, parentFolderBox, creationDateBox, originalNamesBox,
                           modifiedNamesBox, noteBox})
        connect(box, &QCheckBox::stateChanged, this, &RvCopyingOptionsView::updateNameExample);
    connect(noteEdit, &QLineEdit::editingFinished, this, &RvCopyingOptionsView::updateNameExample);
    connect(noteEdit, &QLineEdit::textEdited, this, &RvCopyingOptionsView::updateNameExample);
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        connect(radio, &QRadioButton::clicked, this, &RvCopyingOptionsView::updateNameExample);

    updateNameExample();
}

RvCopyingOptionsView::~RvCopyingOptionsView()
{
    // The only object without a parent; the widgets and layouts go with the page.
    delete indexFormGroup;
}

void RvCopyingOptionsView::setDestinationFolder(const QString& folder)
{
    destinationFolder = folder;
    updateNameExample();
}

QList<QWidget*> RvCopyingOptionsView::firstPageControls() const
{
    return {fileIndexBox, numbersRadio, lettersRadio, bothVariantsRadio, lettersNoteLabel,
            noteBox, noteEdit, destinationFolderBox, parentFolderBox, creationDateBox};
}

QList<QWidget*> RvCopyingOptionsView::secondPageControls() const
{
    return {originalNamesBox, originalNamesNoteLabel, modifiedNamesBox, delimiterGroup,
            reduceQualityBox, lowLabel, qualitySlider, qualityLabel, sessionBox};
}

void RvCopyingOptionsView::setMoreOptions()
{
    // Asked of the page, not of the screen: the page may not be shown yet.
    const bool onFirstPage = parentFolderBox->isVisibleTo(this);
    for (QWidget* control : firstPageControls())
        control->setVisible(!onFirstPage);
    for (QWidget* control : secondPageControls())
        control->setVisible(onFirstPage);
    if (onFirstPage) {
        pageLabel->setText(tr("Page 2 of 2"));
        moreOptionsButton->setText(tr("Go Back to Previous Copying Options"));
    } else {
        pageLabel->setText(tr("Page 1 of 2"));
        moreOptionsButton->setText(tr("Set More Copying Options"));
    }
}

void RvCopyingOptionsView::reduceSize()
{
    const bool on = reduceQualityBox->checkState() == Qt::Checked;
    qualitySlider->setEnabled(on);
    lowLabel->setEnabled(on);
    qualityLabel->setEnabled(on);
}

void RvCopyingOptionsView::reduceSizeSliderValueChanged()
{
    qualityLabel->setText(tr("as is     Quality: ") + QString::number(qualitySlider->value())
                          + QLatin1Char('%'));
}

void RvCopyingOptionsView::addFileIndex()
{
    const bool on = fileIndexBox->checkState() == Qt::Checked;
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        radio->setEnabled(on);
    updateNameExample();
}

RvNameOptions RvCopyingOptionsView::nameOptions() const
{
    auto on = [](const QCheckBox* box) { return box->checkState() == Qt::Checked; };
    RvNameOptions options;
    options.fileIndex = on(fileIndexBox);
    options.lettersChecked = lettersRadio->isChecked();
    options.bothVariantsChecked = bothVariantsRadio->isChecked();
    options.note = on(noteBox);
    options.noteText = noteEdit->text();
    options.destinationFolder = on(destinationFolderBox);
    options.parentFolder = on(parentFolderBox);
    options.creationDate = on(creationDateBox);
    options.modifiedNames = on(modifiedNamesBox);
    options.originalNames = on(originalNamesBox);
    options.underscoreChecked = underscoreRadio->isChecked();
    options.dashChecked = dashRadio->isChecked();
    options.dotChecked = dotRadio->isChecked();
    return options;
}

bool RvCopyingOptionsView::reducesQuality() const
{
    return reduceQualityBox->checkState() == Qt::Checked;
}

int RvCopyingOptionsView::quality() const
{
    return qualitySlider->value();
}

QString RvCopyingOptionsView::delimiter() const
{
    return nameParts().delimiter();
}

QString RvCopyingOptionsView::letter(int k) const
{
    return RvNameParts::letter(k);
}

QString RvCopyingOptionsView::numberToLetters(int n) const
{
    return RvNameParts::numberToLetters(n);
}

QString RvCopyingOptionsView::lettersForDigits(const QFileInfo& file) const
{
    return RvNameParts::lettersForDigits(file);
}

QString RvCopyingOptionsView::creationDateText(const QFileInfo& file, const QString& delimiter) const
{
    return RvNameParts::creationDateText(file, delimiter);
}

QString RvCopyingOptionsView::fileIndexText(int index, const QString& delimiter) const
{
    return nameParts().fileIndexText(index, delimiter);
}

void RvCopyingOptionsView::updateNameExample()
{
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
