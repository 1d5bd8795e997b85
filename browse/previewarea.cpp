/*
 * Builds the three tabs in the order Preview, Settings, User Manual. The Settings and User Manual
 * pages sit inside scroll areas so that they scroll rather than shrink.
 */
#include "browse/previewarea.h"

#include "browse/helpview.h"
#include "browse/previewfile.h"
#include "browse/settingsview.h"

#include <QScrollArea>

RvPreviewArea::RvPreviewArea(RvAppContext* context)
    : QTabWidget(nullptr), helpScrollArea(nullptr), settingsScrollArea(nullptr),
      previewTab(nullptr), helpView(nullptr), settingsView(nullptr), context(context)
{
    previewTab = new RvPreviewFile(context);
    addTab(previewTab, tr("Preview"));

    settingsScrollArea = new QScrollArea;
    settingsView = new RvSettingsView(context);
    // setWidget makes the scroll area the page's parent, which is why the destructor deletes the
    // pages before the scroll areas.
    settingsScrollArea->setWidget(settingsView);
    addTab(settingsScrollArea, tr("Settings"));

    helpView = new RvHelpView(context);
    helpScrollArea = new QScrollArea;
    helpScrollArea->setWidget(helpView);
    addTab(helpScrollArea, tr("User Manual"));
}

RvPreviewArea::~RvPreviewArea()
{
    // The pages go before the scroll areas that hold them.
    delete previewTab;
    delete helpView;
    delete settingsView;
    delete helpScrollArea;
    delete settingsScrollArea;
}
