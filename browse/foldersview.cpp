#include "browse/foldersview.h"

RvFoldersView::RvFoldersView(RvAppContext* context, RvCurrentFilesView* currentFilesView)
    : QGroupBox(nullptr), currentFilesView(currentFilesView), context(context)
{
}

RvFoldersView::~RvFoldersView() = default;

void RvFoldersView::rereadCurrentFolder() {}
void RvFoldersView::setCurrentFolderLabel(const QString&) {}
void RvFoldersView::changeCurrentFolder() {}
void RvFoldersView::changeDestinationFolder() {}
