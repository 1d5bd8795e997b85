#include "browse/thumbnailpass.h"

#include "browse/thumbnailpool.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

bool RvThumbnailPass::run(QVector<RvFileRecord>& records, QWidget* list, QLabel* label, QProgressBar* bar)
{
    int needed = 0;
    QStringList paths;
    for (const RvFileRecord& record : std::as_const(records)) {
        if ((record.kind & FileEntry) && (record.thumbnailState & ThumbnailNeeded))
            ++needed;
        if (record.wantsThumbnail())
            paths.append(record.fullPath());
    }
    if (needed == 0)
        return false;

    bar->setRange(0, needed);
    label->show();
    bar->show();
    list->repaint();

    // The files are read on the workers ahead of the walk; the walk itself,
    // with the bar and the records, stays here and keeps the list's order.
    RvThumbnailPool pool(paths);
    int done = 0;
    int taken = 0;
    for (RvFileRecord& record : records) {
        if (!(record.kind & FileEntry))
            continue;
        // The value is set before the picture is taken, so the bar shows work begun.
        if (record.thumbnailState & ThumbnailNeeded)
            bar->setValue(done++);
        if (record.wantsThumbnail())
            record.takeThumbnail(pool.take(taken++));
    }
    bar->setValue(done);
    label->hide();
    bar->hide();
    return true;
}
