#include "naming/copyview.h"

#include "core/appcontext.h"

RvCopyView::RvCopyView(RvAppContext* context)
    : QWidget(nullptr), context(context)
{
}

RvCopyView::~RvCopyView() = default;

int RvCopyView::selectedFileCount()
{
    int count = 0;
    for (const RvFileRecord& record : context->selectedFiles)
        if (record.kind & FileEntry)
            ++count;
    return count;
}

void RvCopyView::openDialog() {}
