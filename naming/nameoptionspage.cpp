/*
 * Builds and wires the controls that the renaming and copying options pages share, and turns their
 * states into RvNameOptions for the name-part operations. The constructor creates every control
 * without a parent, in its initial state. A page then creates gridLayout, places the shared rows
 * with the place helpers next to its own controls, and connects its example updates. From then on
 * each option change reaches the page's updateNameExample, and the page button swaps the two
 * widget lists the page reports.
 */
#include "naming/nameoptionspage.h"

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

RvNameOptionsPage::RvNameOptionsPage(const Texts& texts)
    : QWidget(nullptr), moreOptionsText(texts.moreOptions), goBackText(texts.goBack)
{
    fileIndexBox = new QCheckBox(tr("Add file index position to the file names"));
    numbersRadio = new QRadioButton(tr("Use numbers to form file index position"));
    lettersRadio = new QRadioButton(tr("Use letters to form file index position"));
    bothVariantsRadio = new QRadioButton(tr("Add both variants"));
    // Numbers is the default form; all three forms stay disabled until the index box is fully
    // checked, see addFileIndex.
    numbersRadio->setChecked(true);
    // The group keeps the three forms exclusive although they sit in a layout; having no parent,
    // it is deleted by the destructor.
    indexFormGroup = new QButtonGroup;
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio}) {
        indexFormGroup->addButton(radio);
        radio->setEnabled(false);
    }
    indexFormLayout = new QGridLayout;
    indexFormLayout->addWidget(numbersRadio, 1, 1);
    indexFormLayout->addWidget(lettersRadio, 2, 1);
    indexFormLayout->addWidget(bothVariantsRadio, 3, 1);
    // The stretch of column 0 indents the forms under the index box.
    indexFormLayout->setColumnStretch(0, 1);
    indexFormLayout->setColumnStretch(3, 2);
    lettersNoteLabel = noteLabel(
        tr("     Note: Though letters make sometimes file names hard to read,\n"
           "     it also helps to avoid files from being sorted alphabetically."));

    noteBox = new QCheckBox(tr("Add note to the file names"));
    noteEdit = new QLineEdit;
    parentFolderBox = new QCheckBox(tr("Add parent folder name to the file names"));
    creationDateBox = new QCheckBox(tr("Add file creation date to the file names"));

    originalNamesBox = new QCheckBox(texts.originalNames);
    originalNamesBox->setChecked(true);
    originalNamesNoteLabel = noteLabel(texts.originalNamesNote);
    modifiedNamesBox = new QCheckBox(
        tr("Add modified orignal file names.\n"
           "All numbers will be replaced with letters, for example: track_53.mp3 -> "
           "track_zza.mp3"));

    // Children of the group, so exclusive among themselves.
    delimiterGroup = new QGroupBox(tr("Word Delimiter in the New Names"));
    spaceRadio = new QRadioButton(tr("Space"), delimiterGroup);
    underscoreRadio = new QRadioButton(tr("Underscore"), delimiterGroup);
    dashRadio = new QRadioButton(tr("Dash"), delimiterGroup);
    dotRadio = new QRadioButton(tr("Dot"), delimiterGroup);
    dashRadio->setChecked(true);
    delimiterLayout = new QHBoxLayout(delimiterGroup);
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        delimiterLayout->addWidget(radio, 0);
    delimiterLayout->addStretch(4);

    nameExampleLabel = noteLabel(QString());
    noteLimitLabel = noteLabel(texts.noteLimit);
    spacerLabel = new QLabel;
    moreOptionsButton = new QPushButton(moreOptionsText);
    pageLabel = new QLabel(tr("Page 1 of 2"));
    // Stays null until the page creates it; placePageSwitch needs it set.
    gridLayout = nullptr;
    setMinimumWidth(650);

    // The index box goes through addFileIndex, which rebuilds the example itself, so
    // connectExampleUpdates leaves it out.
    connect(fileIndexBox, SIGNAL(stateChanged(int)), this, SLOT(addFileIndex()));
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        connect(radio, SIGNAL(clicked()), this, SLOT(updateNameExample()));
    connect(moreOptionsButton, SIGNAL(clicked()), this, SLOT(setMoreOptions()));
}

// Everything else is a child of the page through its layouts.
RvNameOptionsPage::~RvNameOptionsPage()
{
    delete indexFormGroup;
}

QLabel* RvNameOptionsPage::noteLabel(const QString& text)
{
    QLabel* label = new QLabel(text);
    QFont font;
    font.setPointSize(font.pointSize() - 1);
    label->setFont(font);
    return label;
}

bool RvNameOptionsPage::isOn(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

void RvNameOptionsPage::placeIndexAndNoteRows(QGridLayout* layout)
{
    // Rows 7 and 8 are not filled here, and parentFolderBox is placed by neither helper.
    layout->addWidget(fileIndexBox, 3, 0, 1, 3);
    layout->addLayout(indexFormLayout, 4, 0, 1, 3);
    layout->addWidget(lettersNoteLabel, 5, 0, 1, 3);
    layout->addWidget(noteBox, 6, 0);
    layout->addWidget(noteEdit, 6, 1, 1, 2);
}

void RvNameOptionsPage::placeDateAndNameRows(QGridLayout* layout)
{
    layout->addWidget(creationDateBox, 9, 0, 1, 3);
    layout->addWidget(originalNamesBox, 10, 0, 1, 3);
    layout->addWidget(originalNamesNoteLabel, 11, 0, 1, 3);
    layout->addWidget(modifiedNamesBox, 12, 0, 1, 3);
    layout->addWidget(delimiterGroup, 13, 0, 1, 3);
    // Rows 14 and 15 are not filled here.
    layout->addWidget(nameExampleLabel, 16, 0, 1, 3);
    layout->addWidget(noteLimitLabel, 17, 0, 1, 3);
}

void RvNameOptionsPage::placePageSwitch(int row)
{
    gridLayout->addWidget(spacerLabel, row, 0, 1, 3);
    // The stretch takes the spare height, keeping the button and label at the bottom.
    gridLayout->setRowStretch(row, 8);
    gridLayout->addWidget(moreOptionsButton, row + 1, 0);
    gridLayout->addWidget(pageLabel, row + 1, 1, 1, 2);
}

void RvNameOptionsPage::connectExampleUpdates(const QList<QCheckBox*>& ownBoxes)
{
    for (QCheckBox* box : ownBoxes + QList<QCheckBox*>{creationDateBox, originalNamesBox,
                                                        modifiedNamesBox, noteBox})
        connect(box, SIGNAL(stateChanged(int)), this, SLOT(updateNameExample()));
    // textEdited follows each keystroke the user makes; editingFinished rebuilds once more when
    // editing ends.
    connect(noteEdit, SIGNAL(editingFinished()), this, SLOT(updateNameExample()));
    connect(noteEdit, SIGNAL(textEdited(QString)), this, SLOT(updateNameExample()));
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        connect(radio, SIGNAL(clicked()), this, SLOT(updateNameExample()));
}

void RvNameOptionsPage::hideSecondPage()
{
    for (QWidget* widget : secondPageWidgets())
        widget->hide();
}

RvNameOptions RvNameOptionsPage::nameOptions() const
{
    RvNameOptions options;
    // Boxes go through isOn, radios through isChecked; spaceRadio and numbersRadio are not read,
    // since space and the number form are what RvNameParts uses when none of the other radios is
    // checked.
    options.fileIndex = isOn(fileIndexBox);
    options.lettersChecked = lettersRadio->isChecked();
    options.bothVariantsChecked = bothVariantsRadio->isChecked();
    options.note = isOn(noteBox);
    options.noteText = noteEdit->text();
    options.parentFolder = isOn(parentFolderBox);
    options.creationDate = isOn(creationDateBox);
    options.modifiedNames = isOn(modifiedNamesBox);
    options.originalNames = isOn(originalNamesBox);
    options.underscoreChecked = underscoreRadio->isChecked();
    options.dashChecked = dashRadio->isChecked();
    options.dotChecked = dotRadio->isChecked();
    // Options this page has no control for, such as the parent-path and destination ones, stay as
    // a default-constructed RvNameOptions holds them; the method is virtual so a page can fill
    // them.
    return options;
}

QString RvNameOptionsPage::delimiter() const
{
    // Reads the radios at call time through nameParts, so it follows the current choice.
    return nameParts().delimiter();
}

QString RvNameOptionsPage::letter(int k) const
{
    // letter, numberToLetters, lettersForDigits and creationDateText are static in RvNameParts and
    // use no page state.
    return RvNameParts::letter(k);
}

QString RvNameOptionsPage::numberToLetters(int n) const
{
    return RvNameParts::numberToLetters(n);
}

QString RvNameOptionsPage::lettersForDigits(const QFileInfo& file) const
{
    return RvNameParts::lettersForDigits(file);
}

QString RvNameOptionsPage::creationDateText(const QFileInfo& file, const QString& delimiter) const
{
    return RvNameParts::creationDateText(file, delimiter);
}

QString RvNameOptionsPage::fileIndexText(int index, const QString& delimiter) const
{
    // Depends on the index form: for 27 with delimiter "-", letters give "zc" (one z for 25, then
    // c for 2), both variants "zc-27", numbers "27".
    return nameParts().fileIndexText(index, delimiter);
}

void RvNameOptionsPage::addFileIndex()
{
    // Only a fully checked box enables the forms; the checked form is kept while they are
    // disabled.
    const bool on = isOn(fileIndexBox);
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        radio->setEnabled(on);
    updateNameExample();
}

// Switching keeps every option's state.
void RvNameOptionsPage::setMoreOptions()
{
    // Page 1 showing means going to page 2, and the other way round; the page's own answer
    // decides, not the button text.
    const bool toSecondPage = showsFirstPage();
    for (QWidget* widget : firstPageWidgets())
        widget->setVisible(!toSecondPage);
    for (QWidget* widget : secondPageWidgets())
        widget->setVisible(toSecondPage);
    if (toSecondPage) {
        pageLabel->setText(tr("Page 2 of 2"));
        moreOptionsButton->setText(goBackText);
    } else {
        pageLabel->setText(tr("Page 1 of 2"));
        moreOptionsButton->setText(moreOptionsText);
    }
}
