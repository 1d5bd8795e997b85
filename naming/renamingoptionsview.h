#ifndef QUORVIX_RENAMINGOPTIONSVIEW_H
#define QUORVIX_RENAMINGOPTIONSVIEW_H

#include "naming/nameoptionspage.h"

// The "Set Renaming Options" tab of the rename dialog: every option of the
// renaming composition on two pages, with a live name example and a live
// hierarchical-path example. It also keeps the dialog's status line and Rename
// button in step with the hierarchical-mode box. The rename engine reads the
// controls below and composes through this page's name parts.
class RvRenamingOptionsView : public RvNameOptionsPage
{
    Q_OBJECT
public:
    RvRenamingOptionsView(int filesInFolder, int filesWithSubfolders, QLabel* statusLabel,
                          QPushButton* renameButton);

    void setFileCounts(int filesInFolder, int filesWithSubfolders);
    // The dialog's status line and Rename button for the count that the
    // hierarchical box selects: the same rule for the page and the dialog.
    void applyStatusRule();
    // The files a run will rename: with or without the subfolders' files.
    int filesToRename() const;

    // With the hierarchical path options, which count only when enabled.
    RvNameOptions nameOptions() const override;
    // True when every new name would be the original base name and extension alone.
    bool keepsOriginalNames() const;

    int filesInFolder;
    int filesWithSubfolders;
    QLabel* statusLabel;
    QPushButton* renameButton;
    QCheckBox* allParentsBox;
    QCheckBox* skipFirstParentBox;
    QLabel* pathExampleLabel;
    QGridLayout* pathOptionsLayout;
    QCheckBox* hierarchicalBox;
    QLabel* subfolderNoteLabel;

protected:
    QList<QWidget*> firstPageWidgets() const override;
    QList<QWidget*> secondPageWidgets() const override;
    bool showsFirstPage() const override;
    void updateNameExample() override;

private slots:
    void uncheckAddOriginalName();
    void setHierarchicalModePathOption();
    void setHierarchicalModeOptions();
    void setHierarchicalMode();

private:
    static Texts pageTexts();
    void enablePathOptions();
    void disablePathOptions();
};

#endif
