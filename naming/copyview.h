#ifndef QUORVIX_COPYVIEW_H
#define QUORVIX_COPYVIEW_H

#include <QWidget>

class QDialog;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class RvAppContext;
class RvCopyingOptionsView;
class RvHistoryView;

// Owns the modal "Copy Selected Files" dialog, its copying options and history,
// and runs the copy of the selected files; never shown itself.
class RvCopyView : public QWidget
{
    Q_OBJECT
public:
    explicit RvCopyView(RvAppContext* context);
    ~RvCopyView() override;

    // The FileEntry records of the selection; removed entries and the placeholder do not count.
    int selectedFileCount();

    QProgressBar* progressBar;
    QLabel* destinationCaption;
    QLabel* destinationLabel;
    QPushButton* chooseButton;
    QGridLayout* destinationLayout;
    int fileCount;
    int historyRowCount;
    QLabel* statusLabel;
    QLabel* spacerLabel;
    QPushButton* copyButton;
    QPushButton* closeButton;
    QGridLayout* buttonLayout;
    QDialog* dialog;
    QStandardItemModel* historyModel;
    QGridLayout* dialogLayout;
    QTabWidget* tabWidget;
    RvCopyingOptionsView* copyingOptionsView;
    RvHistoryView* historyView;
    RvAppContext* context;

public slots:
    void openDialog();

private slots:
    void changeDestinationFolder();
    void copySelectedFiles();
    void closeDialog();
};

#endif
