// The first show of a folder of 100,000 files in the "Current Folder" list
// (ListMode, listing included, painted), beside a bare QDir::entryInfoList of
// the same folder and beside a bare readdir with a stat per entry (the sizes
// need one; entryInfoList reads none); then a refresh after one selection beside that first show;
// then the peak memory per row, measured in child processes.
// Run with QT_QPA_PLATFORM=offscreen; an optional argument sets the file count.
//
//     bench_listing [files]          (default 100000)
//     bench_listing --peak FOLDER    (child: shows FOLDER once, prints its peak)
#include "bench/benchfolder.h"
#include "bench/benchtable.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "core/appcontext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const int Rounds = 7;

// The view as the main window has it, shown. The main window makes it before
// any folder is current (its rename view would count the folder's files).
std::unique_ptr<RvCurrentFilesView> newList(RvAppContext& context)
{
    QDir* current = context.currentDir;
    context.currentDir = nullptr;
    std::unique_ptr<RvCurrentFilesView> list(new RvCurrentFilesView(&context));
    context.currentDir = current;
    list->resize(400, 700);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

void showFolder(RvAppContext& context, RvCurrentFilesView& list, const QString& path)
{
    list.showListing(RvFolderRecord(path, RvFoldersView::listFolder(*context.currentDir, ParentEntryAlways)));
    QCoreApplication::processEvents();
}

// The least any listing with sizes does: read the names and stat each one.
int readAndStat(const QString& folder)
{
    DIR* stream = opendir(QFile::encodeName(folder).constData());
    if (!stream)
        return 0;
    int count = 0;
    struct stat status;
    while (const dirent* entry = readdir(stream))
        count += fstatat(dirfd(stream), entry->d_name, &status, 0) == 0;
    closedir(stream);
    return count;
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The peak of a child that shows `folder` once, or shows nothing when it is empty.
long childPeakKiB(const QString& program, const QString& folder)
{
    QProcess child;
    child.start(program, { QStringLiteral("--peak"), folder });
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) {
        RvAppContext context;
        const QString folder = QString::fromLocal8Bit(argv[2]);
        context.currentDir = new QDir(folder == QLatin1String("-") ? QDir::tempPath() : folder);
        std::unique_ptr<RvCurrentFilesView> list = newList(context);
        if (folder != QLatin1String("-"))
            showFolder(context, *list, folder);
        std::printf("%ld\n", peakKiB());
        return 0;
    }

    const int fileCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString folder = rvBenchFolder(fileCount);
    if (folder.isEmpty())
        return 1;

    RvAppContext context;
    context.currentDir = new QDir(folder);
    std::vector<double> bare, floor, firstShow, refresh;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::NoFilter, QDir::Name | QDir::DirsFirst);
        bare.push_back(timer.nsecsElapsed() / 1e6);
        if (entries.size() < fileCount)
            std::fprintf(stderr, "short listing\n");

        timer.restart();
        if (readAndStat(folder) < fileCount)
            std::fprintf(stderr, "short listing\n");
        floor.push_back(timer.nsecsElapsed() / 1e6);

        std::unique_ptr<RvCurrentFilesView> list = newList(context);
        timer.restart();
        showFolder(context, *list, folder);
        firstShow.push_back(timer.nsecsElapsed() / 1e6);

        context.selectRecord(list->shownFolder->files()[1 + round * 97]);
        timer.restart();
        list->refresh();
        QCoreApplication::processEvents();
        refresh.push_back(timer.nsecsElapsed() / 1e6);
    }

    const QString program = QCoreApplication::applicationFilePath();
    const long empty = childPeakKiB(program, QStringLiteral("-"));
    const long shown = childPeakKiB(program, folder);
    const double perRow = (shown - empty) * 1024.0 / (fileCount + 1);

    std::printf("%d files, medians of %d interleaved rounds\n", fileCount, Rounds);
    rvPrintFigure("first show of a folder (ListMode)", rvMedian(firstShow), rvMedian(bare), "ms",
                  "bare entryInfoList", "<= 1.3");
    rvPrintFigure("first show of a folder (ListMode) ", rvMedian(firstShow), rvMedian(floor), "ms",
                  "bare readdir and stat", "for reference");
    rvPrintFigure("refresh after one selection", rvMedian(refresh), rvMedian(firstShow), "ms",
                  "first show", "for reference");
    rvPrintFigure("peak memory per row, first show", perRow, 1536, "bytes", "budget 1.5 KiB", "<= 1");
    return 0;
}
