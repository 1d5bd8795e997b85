#ifndef QUORVIX_RENAMINGOPTIONSVIEW_H
#define QUORVIX_RENAMINGOPTIONSVIEW_H

#include "naming/nameparts.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QFileInfo;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Set Renaming Options" tab of the rename dialog: every option of the
// renaming composition on two pages, with a live name example and a live
// hierarchical-path example. It also keeps the dialog's status line and Rename
// button in step with the hierarchical-mode box. The rename engine reads the
// controls below and composes through this page's name parts.
class RvRenamingOptionsView : public QWidget
{
    Q_OBJECT
public:
    RvRenamingOptionsView(int filesInFolder, int filesWithSubfolders, QLabel* statusLabel,
                          QPushButton* renameButton);
    ~RvRenamingOptionsView() override;

    void setFileCounts(int filesInFolder, int filesWithSubfolders);
    // The dialog's status line and Rename button for the count that the
    // hierarchical box selects: the same rule for the page and the dialog.
    void applyStatusRule();
    // The files a run will rename: with or without the subfolders' files.
    int filesToRename() const;

    // The option states of the controls right now (a box counts when fully checked).
    RvNameOptions nameOptions() const;
    RvNameParts nameParts() const { return RvNameParts(nameOptions()); }
    // True when every new name would be the original base name and extension alone.
    bool keepsOriginalNames() const;

    QString delimiter() const;
    QString letter(int k) const;
    QString numberToLetters(int n) const;
    QString lettersForDigits(const QFileInfo& file) const;
    QString creationDateText(const QFileInfo& file, const QString& delimiter) const;
    QString fileIndexText(int index, const QString& delimiter) const;

    QButtonGroup* indexFormGroup;
    QCheckBox* fileIndexBox;
    QRadioButton* numbersRadio;
    QRadioButton* lettersRadio;
    QRadioButton* bothVariantsRadio;
    QGridLayout* indexFormLayout;
    QCheckBox* modifiedNamesBox;
    QLabel* spacerLabel;
    QLabel* lettersNoteLabel;
    QLabel* pageLabel;
    QPushButton* moreOptionsButton;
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
    QLabel* originalNamesNoteLabel;
    QLabel* noteLimitLabel;
    QLabel* nameExampleLabel;
    QGroupBox* delimiterGroup;
    QRadioButton* spaceRadio;
    QRadioButton* underscoreRadio;
    QRadioButton* dashRadio;
    QRadioButton* dotRadio;
    QHBoxLayout* delimiterLayout;
    QCheckBox* creationDateBox;
    QLineEdit* noteEdit;
    QCheckBox* noteBox;
    QCheckBox* parentFolderBox;
    QCheckBox* originalNamesBox;
    QGridLayout* gridLayout;

private slots:
    void addFileIndex();
    void uncheckAddOriginalName();
    void setMoreOptions();
    void setHierarchicalModePathOption();
    void setHierarchicalModeOptions();
    void setHierarchicalMode();
    void updateNameExample();

private:
    QList<QWidget*> firstPageWidgets() const;
    QList<QWidget*> secondPageWidgets() const;
    void enablePathOptions();
    void disablePathOptions();

    Q_DISABLE_COPY(RvRenamingOptionsView)
};

#endif
