#ifndef QUORVIX_SELECTEDFILESVIEW_H
#define QUORVIX_SELECTEDFILESVIEW_H

#include <QGroupBox>

class RvAppContext;
class RvCopyView;
class RvCurrentFilesView;
class RvPreviewArea;

// The "Selected Files" list.
class RvSelectedFilesView : public QGroupBox
{
    Q_OBJECT
public:
    explicit RvSelectedFilesView(RvAppContext* context);
    ~RvSelectedFilesView() override;

    void rebuild(int rowToShow);
    void previewRow(int row);

    RvCopyView* copyView;
    RvCurrentFilesView* currentFilesView;
    RvPreviewArea* previewArea;
    RvAppContext* context;
};

#endif
