#ifndef QUORVIX_PREVIEWFILE_H
#define QUORVIX_PREVIEWFILE_H

#include <QWidget>

class RvAppContext;
class RvFileRecord;
class RvCurrentFilesView;
class RvSelectedFilesView;

enum RvPreviewSource {
    NoSource = 0,
    CurrentFolderSource = 1,
    SelectedFilesSource = 2
};

// The "Preview" tab: the picture of one file, Back and Next, Select and the
// rename by hand.
class RvPreviewFile : public QWidget
{
    Q_OBJECT
public:
    explicit RvPreviewFile(RvAppContext* context);
    ~RvPreviewFile() override;

    void showFile(RvFileRecord* record);
    void setSource(int source);
    void setBackEnabled(bool enabled);
    void setNextEnabled(bool enabled);
    void resetControls(bool enabled, int forSource);
    void clearPreview();
    void updateSelectStatus();
    RvFileRecord* currentRecord();

    int source;
    RvCurrentFilesView* currentFilesView;
    RvSelectedFilesView* selectedFilesView;
    RvAppContext* context;
};

#endif
