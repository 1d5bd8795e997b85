/*
 * Adds to the shared name-options page the hierarchical-mode box and two parent-path options,
 * places them among the page's rows and keeps their enabled states consistent. The path options
 * are enabled only while both the parent-folder box and the hierarchical box are checked, and
 * skipping the first parent only while all parents are added as well. Each slot recomputes this
 * and refreshes both examples. The hierarchical box also picks which of the two file counts a run
 * uses, and applyStatusRule turns that count into the dialog's status line and Rename button.
 */
#include "naming/renamingoptionsview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

RvNameOptionsPage::Texts RvRenamingOptionsView::pageTexts()
{
    return {tr("Add orignal file names to the file names"),
            tr("     Note: If you uncheck this box, Quorvix will take only a file extension from "
               "the file names and file index will be added automatically. \n"
               "     In case if the program can not determine the extension, it will treat whole "
               "file name as file name extension, for example:\n"
               "\tOriginal Name:\toriginal_file_name_without_extension\n"
               "\tNew Name:\tnew name.original_file_name_without_extension"),
            tr("     Note: \"note\" string is limited in the example only to fit in the dialog "
               "width."),
            tr("Set More Renaming Options"), tr("Go Back to Previous Renaming Options")};
}

RvRenamingOptionsView::RvRenamingOptionsView(int filesInFolder, int filesWithSubfolders,
                                             QLabel* statusLabel, QPushButton* renameButton)
    : RvNameOptionsPage(pageTexts()), filesInFolder(filesInFolder),
      filesWithSubfolders(filesWithSubfolders), statusLabel(statusLabel), renameButton(renameButton)
{
    hierarchicalBox = new QCheckBox;
    subfolderNoteLabel = noteLabel(
        tr("     Note: Quorvix will not modify subfolder names. It works with files only."));

    allParentsBox = new QCheckBox(tr("Add all parent folder names in the hierarchical path to the "
                                     "file names (hierarchical mode only)."));
    skipFirstParentBox = new QCheckBox(tr("Do not add first parent folder name in the hierarchical "
                                          "path to the file names (hierarchical mode only)."));
    pathExampleLabel = noteLabel(QString());
    // Both path boxes start checked but disabled, since the hierarchical box starts unchecked.
    allParentsBox->setChecked(true);
    skipFirstParentBox->setChecked(true);
    disablePathOptions();
    pathOptionsLayout = new QGridLayout;
    pathOptionsLayout->addWidget(allParentsBox, 1, 1);
    pathOptionsLayout->addWidget(skipFirstParentBox, 2, 1);
    pathOptionsLayout->addWidget(pathExampleLabel, 3, 1);
    pathOptionsLayout->setColumnStretch(0, 1);
    pathOptionsLayout->setColumnStretch(3, 2);

    gridLayout = new QGridLayout;
    gridLayout->addWidget(hierarchicalBox, 1, 0, 1, 3);
    gridLayout->addWidget(subfolderNoteLabel, 2, 0, 1, 3);
    // The page's own rows are 1, 2, 7 and 8; the base page's helpers place theirs around them.
    placeIndexAndNoteRows(gridLayout);
    gridLayout->addWidget(parentFolderBox, 7, 0, 1, 3);
    gridLayout->addLayout(pathOptionsLayout, 8, 0, 1, 3);
    placeDateAndNameRows(gridLayout);
    placePageSwitch(18);
    setLayout(gridLayout);

    hideSecondPage();

    connect(hierarchicalBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalMode()));
    connectExampleUpdates({parentFolderBox, skipFirstParentBox});
    connect(allParentsBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalModePathOption()));
    // The parent-folder box refreshes the examples and, through setHierarchicalModeOptions, also
    // enables or disables the path options.
    connect(parentFolderBox, SIGNAL(stateChanged(int)), this, SLOT(setHierarchicalModeOptions()));

    updateNameExample();
}

void RvRenamingOptionsView::setFileCounts(int inFolder, int withSubfolders)
{
    filesInFolder = inFolder;
    filesWithSubfolders = withSubfolders;
    // Names only the extra files: for example, 10 in the folder and 25 with subfolders gives "(15
    // additional files)".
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
    // Enabled first and disabled again only for zero files, so a button left disabled by an empty
    // folder comes back once a count is positive. The repaint shows the change even while the
    // event loop is busy.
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
    RvNameOptions options = RvNameOptionsPage::nameOptions();
    // Checked and enabled states travel apart, so a path box that stays checked while disabled
    // outside hierarchical mode can be told from one in use.
    options.allParentsChecked = isOn(allParentsBox);
    options.allParentsEnabled = allParentsBox->isEnabled();
    options.skipFirstParentChecked = isOn(skipFirstParentBox);
    options.skipFirstParentEnabled = skipFirstParentBox->isEnabled();
    return options;
}

bool RvRenamingOptionsView::keepsOriginalNames() const
{
    const RvNameOptions options = nameOptions();
    // A note adds text only when checked and non-empty. For example, with only the original-names
    // box checked this returns true and the dialog refuses to run.
    const bool noteAddsNothing = !options.note || options.noteText.isEmpty();
    return !options.parentFolder && !options.creationDate && noteAddsNothing && !options.fileIndex
           && !options.modifiedNames && options.originalNames;
}

void RvRenamingOptionsView::uncheckAddOriginalName()
{
    // With original names on and the index off, it checks the index box and calls addFileIndex for
    // it; the example is refreshed in every case.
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

// isHidden, not isVisible: the page may itself be hidden (another tab).
bool RvRenamingOptionsView::showsFirstPage() const
{
    // originalNamesBox sits only in the second page's list, so its being hidden marks the first
    // page as shown.
    return originalNamesBox->isHidden();
}

void RvRenamingOptionsView::enablePathOptions()
{
    allParentsBox->setEnabled(true);
    pathExampleLabel->setEnabled(true);
    // The skip box stays disabled unless all parents are added.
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
    // Also requires the all-parents box to be enabled, so checking it outside hierarchical mode
    // leaves the skip box disabled.
    skipFirstParentBox->setEnabled(allParentsBox->isEnabled() && isOn(allParentsBox));
    updateNameExample();
}

void RvRenamingOptionsView::setHierarchicalModeOptions()
{
    // With the parent-folder box on but hierarchical mode off, nothing changes, since the path
    // options are already disabled.
    if (!isOn(parentFolderBox))
        disablePathOptions();
    else if (isOn(hierarchicalBox))
        enablePathOptions();
    updateNameExample();
}

void RvRenamingOptionsView::setHierarchicalMode()
{
    // The box changes which count filesToRename returns, so the status line and the button are
    // updated first.
    applyStatusRule();
    if (!isOn(hierarchicalBox))
        disablePathOptions();
    else if (isOn(parentFolderBox))
        enablePathOptions();
    updateNameExample();
}

void RvRenamingOptionsView::updateNameExample()
{
    // Both examples come from the same name parts, so every option change shows in both.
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
