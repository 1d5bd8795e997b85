#ifndef QUORVIX_RENAMEVIEW_H
#define QUORVIX_RENAMEVIEW_H

#include "naming/renameengine.h"

#include <QString>
#include <QWidget>

class QDialog;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class RvAppContext;
class RvHistoryView;
class RvRenamingOptionsView;

// Owns the modal dialog "Rename All Files in Folder" and the rename engine's
// state; never shown itself. The "Current Folder" list opens the dialog and,
// once it closes, reads `resultFlags` to know what to read again.
class RvRenameView : public QWidget
{
    Q_OBJECT
public:
    explicit RvRenameView(RvAppContext* context);
    ~RvRenameView() override;

    // Files in `path`, or in `path` and all its subfolders; 0 for an empty path.
    int countFiles(const QString& path, bool recursive) const;
    // Shows the folder, counts its files under the wait cursor and updates the status line.
    void updateFolderInfo();

    int errorCount;
    // FolderChangedFlag | SelectionChangedFlag, gathered over every run; never cleared.
    int resultFlags;
    QProgressBar* progressBar;
    QLabel* folderCaption;
    QLabel* folderLabel;
    QPushButton* changeButton;
    QGridLayout* folderLayout;
    QString parentFolder;
    int filesInFolder;
    int filesWithSubfolders;
    QLabel* statusLabel;
    QLabel* spacerLabel;
    QPushButton* renameButton;
    QPushButton* closeButton;
    QGridLayout* buttonLayout;
    QDialog* dialog;
    QStandardItemModel* historyModel;
    QGridLayout* dialogLayout;
    QTabWidget* tabWidget;
    RvRenamingOptionsView* renamingOptionsView;
    RvHistoryView* historyView;
    RvAppContext* context;

public slots:
    // Runs the dialog modally on the folder the "Current Folder" list shows.
    void openDialog();
    void changeDestinationFolder();
    void closeDialog();
    void renameFiles();

private:
    QString currentFolder() const;

    Q_DISABLE_COPY(RvRenameView)
};

#endif
