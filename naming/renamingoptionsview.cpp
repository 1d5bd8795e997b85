#include "naming/renamingoptionsview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

bool isOn(const QAbstractButton* button)
{
    return button->isChecked();
}

bool isOn(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

QLabel* noteLabel(const QString& text)
{
    QLabel* label = new QLabel(text);
    QFont font;
    font.setPointSize(font.pointSize() - 1);
    label->setFont(font);
    return label;
}

} // namespace

RvRenamingOptionsView::RvRenamingOptionsView(int filesInFolder, int filesWithSubfolders,
                                             QLabel* statusLabel, QPushButton* renameButton)
    : QWidget(nullptr), filesInFolder(filesInFolder), filesWithSubfolders(filesWithSubfolders),
      statusLabel(statusLabel), renameButton(renameButton)
{
    hierarchicalBox = new QCheckBox;
    subfolderNoteLabel = noteLabel(
        tr("     Note: Quorvix will not modify subfolder names. It works with files only."));

    fileIndexBox = new QCheckBox(tr("Add file index position to the file names"));
    numbersRadio = new QRadioButton(tr("Use numbers to form file index position"));
    lettersRadio = new QRadioButton(tr("Use letters to form file index position"));
    bothVariantsRadio = new QRadioButton(tr("Add both variants"));
    numbersRadio->setChecked(true);
    indexFormGroup = new QButtonGroup;
    indexFormGroup->addButton(numbersRadio);
    indexFormGroup->addButton(lettersRadio);
    indexFormGroup->addButton(bothVariantsRadio);
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        radio->setEnabled(false);
    indexFormLayout = new QGridLayout;
    indexFormLayout->addWidget(numbersRadio, 1, 1);
    indexFormLayout->addWidget(lettersRadio, 2, 1);
    indexFormLayout->addWidget(bothVariantsRadio, 3, 1);
    indexFormLayout->setColumnStretch(0, 1);
    indexFormLayout->setColumnStretch(3, 2);
    lettersNoteLabel = noteLabel(
        tr("     Note: Though letters make sometimes file names hard to read,\n"
           "     it also helps to avoid files from being sorted alphabetically."));

    noteBox = new QCheckBox(tr("Add note to the file names"));
    noteEdit = new QLineEdit;

    parentFolderBox = new QCheckBox(tr("Add parent folder name to the file names"));
    allParentsBox = new QCheckBox(tr("Add all parent folder names in the hierarchical path to the "
                                     "file names (hierarchical mode only)."));
    skipFirstParentBox = new QCheckBox(tr("Do not add first parent folder name in the hierarchical "
                                          "path to the file names (hierarchical mode only)."));
    pathExampleLabel = noteLabel(QString());
    allParentsBox->setChecked(true);
    skipFirstParentBox->setChecked(true);
    disablePathOptions();
    pathOptionsLayout = new QGridLayout;
    pathOptionsLayout->addWidget(allParentsBox, 1, 1);
    pathOptionsLayout->addWidget(skipFirstParentBox, 2, 1);
    pathOptionsLayout->addWidget(pathExampleLabel, 3, 1);
    pathOptionsLayout->setColumnStretch(0, 1);
    pathOptionsLayout->setColumnStretch(3, 2);

    creationDateBox = new QCheckBox(tr("Add file creation date to the file names"));

    originalNamesBox = new QCheckBox(tr("Add orignal file names to the file names"));
    originalNamesBox->setChecked(true);
    originalNamesNoteLabel = noteLabel(tr(
        "     Note: If you uncheck this box, Quorvix will take only a file extension from the file "
        "names and file index will be added automatically. \n"
        "     In case if the program can not determine the extension, it will treat whole file "
        "name as file name extension, for example:\n"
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
    delimiterLayout = new QHBoxLayout;
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        delimiterLayout->addWidget(radio, 0);
    delimiterLayout->addStretch(4);
    delimiterGroup->setLayout(delimiterLayout);

    nameExampleLabel = noteLabel(QString());
    noteLimitLabel = noteLabel(tr("     Note: \"note\" string is limited in the example only to "
                                  "fit in the dialog width."));
    spacerLabel = new QLabel;
    moreOptionsButton = new QPushButton(tr("Set More Renaming Options"));
    pageLabel = new QLabel(tr("Page 1 of 2"));

    gridLayout = new QGridLayout;
    gridLayout->addWidget(hierarchicalBox, 1, 0, 1, 3);
    gridLayout->addWidget(subfolderNoteLabel, 2, 0, 1, 3);
    gridLayout->addWidget(fileIndexBox, 3, 0, 1, 3);
    gridLayout->addLayout(indexFormLayout, 4, 0, 1, 3);
    gridLayout->addWidget(lettersNoteLabel, 5, 0, 1, 3);
    gridLayout->addWidget(noteBox, 6, 0);
    gridLayout->addWidget(noteEdit, 6, 1, 1, 2);
    gridLayout->addWidget(parentFolderBox, 7, 0, 1, 3);
    gridLayout->addLayout(pathOptionsLayout, 8, 0, 1, 3);
    gridLayout->addWidget(creationDateBox, 9, 0, 1, 3);
    gridLayout->addWidget(originalNamesBox, 10, 0, 1, 3);
    gridLayout->addWidget(originalNamesNoteLabel, 11, 0, 1, 3);
    gridLayout->addWidget(modifiedNamesBox, 12, 0, 1, 3);
    gridLayout->addWidget(delimiterGroup, 13, 0, 1, 3);
    gridLayout->addWidget(nameExampleLabel, 16, 0, 1, 3);
    gridLayout->addWidget(noteLimitLabel, 17, 0, 1, 3);
    gridLayout->addWidget(spacerLabel, 18, 0, 1, 3);
    gridLayout->setRowStretch(18, 8);
    gridLayout->addWidget(moreOptionsButton, 19, 0);
    gridLayout->addWidget(pageLabel, 19, 1, 1, 2);
    setLayout(gridLayout);

    for (QWidget* widget : secondPageWidgets())
        widget->hide();

    connect(fileIndexBox, SIGNAL(stateChanged(int)), this, SLOT(addFileIndex()));
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        connect(radio, SIGNAL(clicked()), this, SLOT(updateNameExample()));
    connect(moreOptionsButton, SIGNAL(clicked()), this, SLOT(setMoreOptions()));
    connect(hierarchicalBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalMode()));
    for (QCheckBox* box : {parentFolderBox, skipFirstParentBox, creationDateBox, originalNamesBox,
                           modifiedNamesBox, noteBox})
        connect(box, SIGNAL(stateChanged(int)), this, SLOT(updateNameExample()));
    connect(noteEdit, SIGNAL(editingFinished()), this, SLOT(updateNameExample()));
    connect(noteEdit, SIGNAL(textEdited(QString)), this, SLOT(updateNameExample()));
    for (QRadioButton* radio : {spaceRadio, underscoreRadio, dashRadio, dotRadio})
        connect(radio, SIGNAL(clicked()), this, SLOT(updateNameExample()));
    connect(allParentsBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalModePathOption()));
    connect(parentFolderBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalModeOptions()));

    updateNameExample();
    setMinimumWidth(650);
}

// Everything else is a child of this page through its layouts.
RvRenamingOptionsView::~RvRenamingOptionsView()
{
    delete indexFormGroup;
}

void RvRenamingOptionsView::setFileCounts(int inFolder, int withSubfolders)
{
    filesInFolder = inFolder;
    filesWithSubfolders = withSubfolders;
    hierarchicalBox->setText(
        tr("Hierarchical Mode. Recursively rename all files in subfolders as well (%1 additional "
           "files).")
            .arg(filesWithSubfolders - filesInFolder));
}

int RvRenamingOptionsView::filesToRename() const
{
    return isOn(hierarchicalBox) ? filesWithSubfolders : filesInFolder;
}

void RvRenamingOptionsView::applyStatusRule()
{
    renameButton->setEnabled(true);
    renameButton->repaint();
    const int n = filesToRename();
    if (n == 0) {
        renameButton->setEnabled(false);
        renameButton->repaint();
        statusLabel->setText(tr("There is no file to rename"));
    } else if (n == 1) {
        statusLabel->setText(tr("Renaming 1 file (is not started)"));
    } else {
        statusLabel->setText(tr("Renaming %1 files (is not started)").arg(n));
    }
    statusLabel->repaint();
}

RvNameOptions RvRenamingOptionsView::nameOptions() const
{
    RvNameOptions options;
    options.fileIndex = isOn(fileIndexBox);
    options.lettersChecked = isOn(lettersRadio);
    options.bothVariantsChecked = isOn(bothVariantsRadio);
    options.note = isOn(noteBox);
    options.noteText = noteEdit->text();
    options.parentFolder = isOn(parentFolderBox);
    options.allParentsChecked = isOn(allParentsBox);
    options.allParentsEnabled = allParentsBox->isEnabled();
    options.skipFirstParentChecked = isOn(skipFirstParentBox);
    options.skipFirstParentEnabled = skipFirstParentBox->isEnabled();
    options.creationDate = isOn(creationDateBox);
    options.modifiedNames = isOn(modifiedNamesBox);
    options.originalNames = isOn(originalNamesBox);
    options.underscoreChecked = isOn(underscoreRadio);
    options.dashChecked = isOn(dashRadio);
    options.dotChecked = isOn(dotRadio);
    return options;
}

bool RvRenamingOptionsView::keepsOriginalNames() const
{
    const RvNameOptions options = nameOptions();
    const bool noteAddsNothing = !options.note || options.noteText.isEmpty();
    return !options.parentFolder && !options.creationDate && noteAddsNothing && !options.fileIndex
           && !options.modifiedNames && options.originalNames;
}

QString RvRenamingOptionsView::delimiter() const
{
    return nameParts().delimiter();
}

QString RvRenamingOptionsView::letter(int k) const
{
    return RvNameParts::letter(k);
}

QString RvRenamingOptionsView::numberToLetters(int n) const
{
    return RvNameParts::numberToLetters(n);
}

QString RvRenamingOptionsView::lettersForDigits(const QFileInfo& file) const
{
    return RvNameParts::lettersForDigits(file);
}

QString RvRenamingOptionsView::creationDateText(const QFileInfo& file,
                                                const QString& delimiter) const
{
    return RvNameParts::creationDateText(file, delimiter);
}

QString RvRenamingOptionsView::fileIndexText(int index, const QString& delimiter) const
{
    return nameParts().fileIndexText(index, delimiter);
}

void RvRenamingOptionsView::addFileIndex()
{
    const bool on = isOn(fileIndexBox);
    for (QRadioButton* radio : {numbersRadio, lettersRadio, bothVariantsRadio})
        radio->setEnabled(on);
    updateNameExample();
}

void RvRenamingOptionsView::uncheckAddOriginalName()
{
    if (isOn(originalNamesBox) && !isOn(fileIndexBox)) {
        fileIndexBox->setChecked(true);
        addFileIndex();
    }
    updateNameExample();
}

QList<QWidget*> RvRenamingOptionsView::firstPageWidgets() const
{
    return {hierarchicalBox,  subfolderNoteLabel, fileIndexBox,       numbersRadio,
            lettersRadio,     bothVariantsRadio,  lettersNoteLabel,   noteBox,
            noteEdit,         parentFolderBox,    allParentsBox,      skipFirstParentBox,
            pathExampleLabel, creationDateBox};
}

QList<QWidget*> RvRenamingOptionsView::secondPageWidgets() const
{
    return {originalNamesBox, originalNamesNoteLabel, modifiedNamesBox,
            delimiterGroup,   nameExampleLabel,       noteLimitLabel};
}

void RvRenamingOptionsView::setMoreOptions()
{
    // isHidden, not isVisible: the page may itself be hidden (another tab).
    const bool secondPageShown = !originalNamesBox->isHidden();
    for (QWidget* widget : firstPageWidgets())
        widget->setVisible(secondPageShown);
    for (QWidget* widget : secondPageWidgets())
        widget->setVisible(!secondPageShown);
    if (secondPageShown) {
        pageLabel->setText(tr("Page 1 of 2"));
        moreOptionsButton->setText(tr("Set More Renaming Options"));
    } else {
        pageLabel->setText(tr("Page 2 of 2"));
        moreOptionsButton->setText(tr("Go Back to Previous Renaming Options"));
    }
}

void RvRenamingOptionsView::enablePathOptions()
{
    allParentsBox->setEnabled(true);
    pathExampleLabel->setEnabled(true);
    skipFirstParentBox->setEnabled(isOn(allParentsBox));
}

void RvRenamingOptionsView::disablePathOptions()
{
    allParentsBox->setEnabled(false);
    skipFirstParentBox->setEnabled(false);
    pathExampleLabel->setEnabled(false);
}

void RvRenamingOptionsView::setHierarchicalModePathOption()
{
    skipFirstParentBox->setEnabled(allParentsBox->isEnabled() && isOn(allParentsBox));
    updateNameExample();
}

void RvRenamingOptionsView::setHierarchicalModeOptions()
{
    if (!isOn(parentFolderBox))
        disablePathOptions();
    else if (isOn(hierarchicalBox))
        enablePathOptions();
    updateNameExample();
}

void RvRenamingOptionsView::setHierarchicalMode()
{
    applyStatusRule();
    if (!isOn(hierarchicalBox))
        disablePathOptions();
    else if (isOn(parentFolderBox))
        enablePathOptions();
    updateNameExample();
}

void RvRenamingOptionsView::updateNameExample()
{
    const RvNameParts parts = nameParts();
    nameExampleLabel->setText(
        tr("The following is the \"real-time\" file name example. \nYou can turn on/off any "
           "renaming option to see what will happen with the file names.")
        + QStringLiteral("\n\tSource file:\t\tC:\\Shared Pictures\\Christmas\\2007\\ABC0054.JPG\n"
                         "\tFile creation date:\t\t12/30/2007 10:54 am\n\t")
        + tr("New file name:\t") + QLatin1Char('\t') + parts.renamingExample());
    pathExampleLabel->setText(
        tr("The following is the \"real-time\" file name example. \nYou can turn on/off these 2 "
           "options above to see what will happen with the file names.")
        + QStringLiteral("\n\tSource file:\tC:\\Shared Pictures\\Christmas\\2007\\ABC1234.JPG\n"
                         "\tCurrent Folder:\tC:\\Shared Pictures\n\tNew File Name:\t")
        + parts.renamingPathExample());
}
