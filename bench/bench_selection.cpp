// One selection by double-click in a folder of 100,000 files, through the
// list's own slot, until both lists are up to date and painted; beside it, in
// the same rounds, a full refill of the same table, which every selection
// used to cost.
// Run with QT_QPA_PLATFORM=offscreen; an optional argument sets the file count.
//
//     bench_selection [files]    (default 100000)
#include "bench/benchfolder.h"
#include "bench/benchtable.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "browse/previewarea.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QWidget>

#include <cstdio>

namespace {

const int Rounds = 9;

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int fileCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString folder = rvBenchFolder(fileCount);
    if (folder.isEmpty())
        return 1;

    // The views wired as the main window wires them, made before any folder is current.
    RvAppContext context;
    RvPreviewArea previewArea(&context);
    RvCurrentFilesView list(&context);
    RvSelectedFilesView selected(&context);
    list.selectedFilesView = &selected;
    list.previewArea = &previewArea;
    selected.currentFilesView = &list;
    selected.previewArea = &previewArea;
    list.resize(400, 700);
    selected.resize(400, 700);
    list.show();
    selected.show();
    context.currentDir = new QDir(folder);
    const RvFolderRecord listing(folder, RvFoldersView::listFolder(*context.currentDir, ParentEntryAlways));
    list.showListing(listing);
    QCoreApplication::processEvents();

    std::vector<double> selections, refills;
    for (int round = 0; round < Rounds; ++round) {
        const QModelIndex index = list.model->index(1 + round * 1009, 0);
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(&list, "selectModelItem", Q_ARG(QModelIndex, index));
        QCoreApplication::processEvents();
        selections.push_back(timer.nsecsElapsed() / 1e6);

        // The same table filled anew: a listing record the list has not shown.
        timer.restart();
        list.showListing(listing);
        QCoreApplication::processEvents();
        refills.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (selected.rowCount != Rounds)
        std::fprintf(stderr, "the selected list shows %d rows\n", selected.rowCount);

    std::printf("%d files, medians of %d interleaved rounds\n", fileCount, Rounds);
    rvPrintFigure("one selection by double-click", rvMedian(selections), rvMedian(refills), "ms",
                  "full refill of the table", "<= 20 ms");
    return 0;
}
