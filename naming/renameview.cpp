#include "naming/renameview.h"

RvRenameView::RvRenameView(RvAppContext* context)
    : QWidget(nullptr), resultFlags(0), context(context)
{
}

RvRenameView::~RvRenameView() = default;

void RvRenameView::openDialog() {}
