#ifndef QUORVIX_PREVIEWAREA_H
#define QUORVIX_PREVIEWAREA_H

#include <QTabWidget>

class QScrollArea;
class RvAppContext;
class RvHelpView;
class RvPreviewFile;
class RvSettingsView;

// The middle pane: the "Preview", "Settings" and "User Manual" tabs. It sits
// with the file lists, which reach the preview panel as its `previewTab`.
class RvPreviewArea : public QTabWidget
{
public:
    explicit RvPreviewArea(RvAppContext* context);
    ~RvPreviewArea() override;

    QScrollArea* helpScrollArea;
    QScrollArea* settingsScrollArea;
    RvPreviewFile* previewTab;
    RvHelpView* helpView;
    RvSettingsView* settingsView;
    RvAppContext* context;
};

#endif
