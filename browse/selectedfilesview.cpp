#include "browse/selectedfilesview.h"

RvSelectedFilesView::RvSelectedFilesView(RvAppContext* context)
    : QGroupBox(nullptr), copyView(nullptr), currentFilesView(nullptr),
      previewArea(nullptr), context(context)
{
    setTitle(QStringLiteral("Selected Files"));
    setEnabled(false);
    setMinimumWidth(230);
}

RvSelectedFilesView::~RvSelectedFilesView() = default;

void RvSelectedFilesView::rebuild(int) {}
void RvSelectedFilesView::previewRow(int) {}
