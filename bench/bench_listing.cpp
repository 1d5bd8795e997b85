// Time to list a folder of 20,000 files bare, to list and show it in the
// "Current Folder" list, and to refill the list after one selection.
// Run with QT_QPA_PLATFORM=offscreen; an optional argument sets the file count.
#include "bench/benchtable.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "core/appcontext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int Rounds = 7;

double medianMilliseconds(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int fileCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    for (int i = 0; i < fileCount; ++i) {
        QFile file(folder.path() + QStringLiteral("/picture %1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the files\n");
            return 1;
        }
        file.write("x");
    }

    RvAppContext context;
    context.currentDir = new QDir(folder.path());
    RvCurrentFilesView view(&context);
    view.resize(400, 600);
    view.show();
    QCoreApplication::processEvents();

    const double bare = medianMilliseconds([&] {
        const QDir dir(folder.path());
        const QFileInfoList entries = dir.entryInfoList(QDir::NoFilter, QDir::Name | QDir::DirsFirst);
        if (entries.size() < fileCount)
            std::fprintf(stderr, "short listing\n");
    });
    const double listAndShow = medianMilliseconds([&] {
        view.showListing(RvFolderRecord(folder.path(), RvFoldersView::listFolder(*context.currentDir,
                                                                                 ParentEntryAlways)));
    });
    int selected = 0;
    const double refill = medianMilliseconds([&] {
        context.selectRecord(view.shownFolder->files()[++selected]);
        view.refresh();
    });

    std::printf("%d files, median of %d rounds\n", fileCount, Rounds);
    rvPrintFigure("list and show a folder (ListMode)", listAndShow, bare, "ms", "bare entryInfoList",
                  "for reference");
    rvPrintFigure("refill after one selection", refill, bare, "ms", "bare entryInfoList", "<= 3");
    return 0;
}
