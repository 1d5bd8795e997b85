#ifndef QUORVIX_CURRENTFILESVIEW_H
#define QUORVIX_CURRENTFILESVIEW_H

#include <QGroupBox>

class RvAppContext;
class RvFolderRecord;
class RvFoldersView;
class RvPreviewArea;
class RvSelectedFilesView;

// The "Current Folder" list.
class RvCurrentFilesView : public QGroupBox
{
    Q_OBJECT
public:
    explicit RvCurrentFilesView(RvAppContext* context);
    ~RvCurrentFilesView() override;

    void showFolder(RvFolderRecord* folder, int row);
    void refresh();
    void refreshItem(int row);
    void previewRow(int row);

    RvFolderRecord* shownFolder;
    RvSelectedFilesView* selectedFilesView;
    RvPreviewArea* previewArea;
    RvFoldersView* foldersView;
    RvAppContext* context;

public slots:
    void changeFolder();
};

#endif
