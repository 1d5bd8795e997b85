#ifndef QUORVIX_CURRENTFILESVIEW_H
#define QUORVIX_CURRENTFILESVIEW_H

#include "core/folderrecord.h"

#include <QGroupBox>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QVector>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QIcon;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class RvAppContext;
class RvFileRecord;
class RvFoldersView;
class RvIconView;
class RvPreviewArea;
class RvPreviewFile;
class RvRenameView;
class RvSelectedFilesView;
class RvTreeItemDelegate;

// The "Current Folder" list: the entries of one folder listing, with a ".."
// row on top, numbered files, select marks, icons or thumbnails and sizes.
class RvCurrentFilesView : public QGroupBox
{
    Q_OBJECT
public:
    explicit RvCurrentFilesView(RvAppContext* context);
    ~RvCurrentFilesView() override;

    // Fills the table from a listing; null empties it. `row` is not used.
    void showFolder(RvFolderRecord* folder, int row);
    // Shows a listing that is in no cache, keeping it alive while it is shown.
    void showListing(const RvFolderRecord& folder);
    void refresh();
    void refreshItem(int row);
    void previewRow(int row);
    // The context menu for a point of the table's viewport; null on empty space.
    QMenu* createContextMenu(const QPoint& position);

    QPushButton* loadSessionButton;
    RvIconView* upperSeparator;
    RvIconView* lowerSeparator;
    QPushButton* selectAllButton;
    QPushButton* recursiveSelectButton;
    QTreeView* treeView;
    QPushButton* renameAllButton;
    int viewMode;
    QLabel* modeLabel;
    QComboBox* viewModeCombo;
    QCheckBox* subfoldersCheckBox;
    RvFolderRecord* shownFolder;
    QStandardItemModel* model;
    QVector<int> rowToRecord;
    bool showSubfolders;
    RvFileRecord* currentRecord;
    RvFileRecord* previewRecord;
    QAction* previewFileAction;
    QAction* selectFileAction;
    QAction* subfoldersAction;
    QAction* listModeAction;
    QAction* smallThumbnailsModeAction;
    QAction* largeThumbnailsModeAction;
    QAction* selectAllOpenedAction;
    QAction* selectAllThisAction;
    QAction* recursiveThisAction;
    QAction* recursiveOpenedAction;
    QAction* renameAllAction;
    QAction* openSubfolderAction;
    QAction* upFolderAction;
    RvTreeItemDelegate* delegate;
    QGridLayout* modeLayout;
    QLabel* thumbnailLabel;
    QProgressBar* progressBar;
    QLabel* folderCaption;
    QLabel* folderLabel;
    QPushButton* changeButton;
    QGridLayout* folderLayout;
    QGridLayout* gridLayout;
    RvSelectedFilesView* selectedFilesView;
    RvPreviewArea* previewArea;
    RvFoldersView* foldersView;
    RvRenameView* renameView;
    RvAppContext* context;

public slots:
    void changeFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void openRenameDialog();
    void showContextMenu(QPoint position);
    void previewFile();
    void previewAction();
    void selectAction();
    void showFoldersAction();
    void viewListAction();
    void viewSmallThumbnailsAction();
    void viewLargeThumbnailsAction();
    void selectAllAction();
    void openFolderAction();
    void goUpAction();
    void selectFile();
    void selectAllFiles();
    void showFolders(int state);
    void setViewMode(int index);
    void selectModelItem(QModelIndex index);
    void setCurrentModelItem(QModelIndex index);

private:
    void createThumbnails();
    void createWidgets();
    void createActions();
    void createConnections();
    void createLayout();
    void applyColumnWidths();
    void fillRows(const QVector<RvFileRecord>& files);
    void finishFill(int scrollPosition, bool newRows);
    // The records shown on each row, ".." rows first; returns their number.
    int mapRows(const QVector<RvFileRecord>& files, QVector<int>& rows) const;
    const QIcon& nameIcon(const RvFileRecord& record) const;
    QStandardItem* newSelectMark() const;
    // Brings the rows of the last fill up to date; false when only a fill can.
    bool updateInPlace();
    RvFileRecord* recordAt(const QModelIndex& index);
    RvPreviewFile* previewPanel() const;
    // The preview's select status, then the "Selected Files" list.
    void updateAfterSelection();
    // Shows the current folder after a move: from the cache, or listed anew.
    void showMovedFolder(int parentRule);

    // The shown listing when no cache holds it, and the listing that
    // `currentRecord` and `previewRecord` point into: both stay alive as long
    // as something points at them, and no longer.
    std::unique_ptr<RvFolderRecord> listedFolder;
    RvFolderRecord currentRecordFolder;
    QPersistentModelIndex otherButtonPressed;

    // What the last fill showed, row by row, to bring it up to date in place:
    // the selection key of a file row (empty for folders), the name, the
    // name's icon and the select mark.
    RvFolderRecord* filledFolder = nullptr;
    int filledMode = 0;
    bool filledSubfolders = true;
    qsizetype filledRecords = 0;
    int parentRows = 0;
    QVector<QString> rowKeys;
    QVector<QString> rowNames;
    QVector<qint64> rowIcons;
    QVector<bool> rowMarks;
};

#endif
