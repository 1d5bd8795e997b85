#ifndef QUORVIX_MAINWINDOW_H
#define QUORVIX_MAINWINDOW_H

#include <QWidget>

class QCloseEvent;
class QGridLayout;
class QPushButton;
class RvAppContext;
class RvCopyView;
class RvCurrentFilesView;
class RvFoldersView;
class RvInstallView;
class RvPreviewArea;
class RvSelectedFilesView;

// The program's one window: "Current Folder" list, tab area and "Selected Files"
// list side by side, with Exit below. Every way out asks first.
class RvMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RvMainWindow(RvAppContext* context);
    ~RvMainWindow() override;

    QPushButton* exitButton;
    RvInstallView* installView;
    RvCurrentFilesView* currentFilesView;
    RvSelectedFilesView* selectedFilesView;
    RvFoldersView* foldersView;
    RvCopyView* copyView;
    RvPreviewArea* previewArea;
    QGridLayout* mainLayout;
    RvAppContext* context;

public slots:
    void closeProduct();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void createWidgets();
    void createLayout();
    // True when the user answered Yes; the process then ends inside.
    bool askExitQuestion();
};

#endif
