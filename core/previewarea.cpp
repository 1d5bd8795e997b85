/*
 * Builds a tab widget whose one tab is a preview page made from the context. The help and settings
 * members stay null, and the destructor deletes the preview page.
 */
#include "core/previewarea.h"

#include "browse/previewfile.h"

#include <QScrollArea>

RvPreviewArea::RvPreviewArea(RvAppContext* context)
    : QTabWidget(nullptr), helpScrollArea(nullptr), settingsScrollArea(nullptr),
      previewTab(nullptr), helpView(nullptr), settingsView(nullptr), context(context)
{
    previewTab = new RvPreviewFile(context);
    addTab(previewTab, tr("Preview"));
}

RvPreviewArea::~RvPreviewArea()
{
    delete previewTab;
}
