#include "browse/thumbnailpass.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

bool RvThumbnailPass::run(QVector<RvFileRecord>& records, QWidget* list, QLabel* label, QProgressBar* bar)
{
    int needed = 0;
    for (const RvFileRecord& record : std::as_const(records)) {
        if ((record.kind & FileEntry) && (record.thumbnailState & ThumbnailNeeded))
            ++needed;
    }
    if (needed == 0)
        return false;

    bar->setRange(0, needed);
    label->show();
    bar->show();
    list->repaint();

    int done = 0;
    for (RvFileRecord& record : records) {
        if (!(record.kind & FileEntry))
            continue;
        // The value is set before the picture is read, so the bar shows work begun.
        if (record.thumbnailState & ThumbnailNeeded)
            bar->setValue(done++);
        record.createThumbnail();
    }
    bar->setValue(done);
    label->hide();
    bar->hide();
    return true;
}
