#ifndef QUORVIX_SELECTEDFILESVIEW_H
#define QUORVIX_SELECTEDFILESVIEW_H

#include <QGroupBox>
#include <QModelIndex>
#include <QPoint>
#include <QVector>

class QAction;
class QComboBox;
class QGridLayout;
class QIcon;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class RvAppContext;
class RvFileRecord;
class RvCopyView;
class RvCurrentFilesView;
class RvIconView;
class RvPreviewArea;
class RvPreviewFile;
class RvTreeItemDelegate;

// The "Selected Files" list: every file the user collected, from any folder,
// in the order of selection, with its totals. Rebuilt from the context after
// every change of the selection.
class RvSelectedFilesView : public QGroupBox
{
    Q_OBJECT
public:
    explicit RvSelectedFilesView(RvAppContext* context);
    ~RvSelectedFilesView() override;

    // Refills the list; keeps the previewed row, else `rowToShow`, else the
    // last row in view.
    void rebuild(int rowToShow);
    // Makes the row current and previews its file (the preview's Back and Next).
    void previewRow(int row);
    // Makes the row current without previewing it.
    void setCurrentRow(int row);

    int rowCount;
    // Index into the context's selectedFiles; -1 when no row is current.
    int currentRecordIndex;
    RvIconView* separator;
    QAction* previewFileAction;
    QAction* unselectFileAction;
    QAction* listModeAction;
    QAction* smallThumbnailsModeAction;
    QAction* largeThumbnailsModeAction;
    QAction* unselectAllAction;
    // For each model row, the index of its record in selectedFiles.
    QVector<int> rowToRecord;
    int viewMode;
    QLabel* totalsLabel;
    RvTreeItemDelegate* delegate;
    QTreeView* treeView;
    QStandardItemModel* model;
    QPushButton* deselectAllButton;
    QPushButton* copyButton;
    QComboBox* viewModeCombo;
    QGridLayout* modeLayout;
    QLabel* thumbnailLabel;
    QProgressBar* progressBar;
    QGridLayout* gridLayout;
    RvCopyView* copyView;
    RvCurrentFilesView* currentFilesView;
    RvPreviewArea* previewArea;
    RvAppContext* context;

public slots:
    void unselectFile();

private slots:
    void openCopyDialog();
    void unselectCurrentModelItem(QModelIndex index);
    void previewAction();
    void unselectAllFiles();
    void setCurrentModelItem(QModelIndex index);
    void viewListAction();
    void viewSmallThumbnailsAction();
    void viewLargeThumbnailsAction();
    void unselectAction();
    void unselectAllFilesAction();
    void showContextMenu(QPoint position);
    void setViewMode(int index);
    void previewFile();
    void pressModelItem(QModelIndex index);

private:
    RvPreviewFile* preview() const;
    void setHeaders();
    void updateTotals();
    void createThumbnails();
    void refreshCurrentFolder();
    // The indexes of the entries that get rows: the files, in selection order.
    QVector<int> fileRecords() const;
    const QIcon* nameIcon(const RvFileRecord& record) const;
    QStandardItem* newNameItem(const RvFileRecord& record) const;
    void appendRows(const QVector<int>& indexes);
    // Brings the rows up to date without a rebuild; false when only one can.
    bool updateInPlace();

    // What each row shows, to bring the rows up to date in place; the mode
    // of the last rebuild (0 before the first).
    QVector<QString> shownNames;
    QVector<qint64> shownSizes;
    QVector<qint64> shownIcons;
    int filledMode = 0;
    void chooseViewMode(int index);
};

#endif
