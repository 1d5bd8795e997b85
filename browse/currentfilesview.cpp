#include "browse/currentfilesview.h"

#include "browse/foldersview.h"

RvCurrentFilesView::RvCurrentFilesView(RvAppContext* context)
    : QGroupBox(nullptr), shownFolder(nullptr), selectedFilesView(nullptr),
      previewArea(nullptr), foldersView(nullptr), context(context)
{
    setTitle(QStringLiteral("Current Folder"));
    setMinimumWidth(230);
}

RvCurrentFilesView::~RvCurrentFilesView() = default;

void RvCurrentFilesView::showFolder(RvFolderRecord* folder, int) { shownFolder = folder; }
void RvCurrentFilesView::refresh() { showFolder(shownFolder, -1); }
void RvCurrentFilesView::refreshItem(int) { refresh(); }
void RvCurrentFilesView::previewRow(int) {}
void RvCurrentFilesView::changeFolder() {}
