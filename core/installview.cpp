/*
 * Keeps the given context pointer and builds no child widgets.
 */
#include "core/installview.h"

RvInstallView::RvInstallView(RvAppContext* context)
    : QWidget(nullptr), context(context)
{
}

RvInstallView::~RvInstallView() = default;
