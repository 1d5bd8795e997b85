// The rename engine against a plain C loop of rename(2) over the same files,
// in the same run. Four sides, interleaved in a rotating order, each on a
// fresh folder of camera-named files (IMG_000001.jpg ...) renamed to the number
// index (1.jpg, 2.jpg ...):
//   - a C loop of rename(2), every path prepared before the clock starts;
//   - the engine alone: its status line and progress bar set, the dialog not
//     shown, so nothing is painted;
//   - the engine in the shown dialog, which paints its status line before
//     every file;
//   - the user's path: the Rename button's slot in the shown dialog
//     (confirmation and outcome answered at once), the history view's refresh
//     included.
// Counting (what the dialog does when it opens on a folder) is timed against a
// plain readdir(3) loop over the same folder.
//
//     bench_rename [files ...]    (default 10000 100000; 5 rounds each)

#include "bench/benchtable.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/historyrow.h"
#include "naming/renameengine.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Times renaming a folder of freshly made files four ways, and counting its files two ways, over
// Rounds rounds, each figure set against a plain C loop. benchmark makes a new folder for each
// turn, gives it to the side chosen by (round + turn) % 4, then removes it, so no side sees files
// another side renamed. engineSeconds and userPathSeconds build a ShownView and, once timing
// stops, check the rows it wrote to its history model. printRatio divides each round's time by the
// baseline time from the same round and prints medians. Any failed step ends the process through
// fail.
const int Rounds = 5;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_rename: %s\n", what);
    std::exit(1);
}

std::string sourceName(int i)
{
    char name[32];
    // The six-digit padding keeps names in order: i = 42 gives IMG_000042.jpg.
    std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
    return name;
}

void makeFolder(const std::string& folder, int count)
{
    if (::mkdir(folder.c_str(), 0755) != 0)
        fail("cannot make a folder");
    for (int i = 0; i < count; ++i) {
        // O_EXCL makes a file left over under the same name stop the run instead of being reused.
        const int fd = ::open((folder + '/' + sourceName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            fail("cannot make a file");
        ::close(fd);
    }
}

void removeFolder(const std::string& folder)
{
    // Names are collected first and unlinked only after closedir, so the folder is not changed
    // while readdir walks it. A folder that cannot be opened is left in place.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        ::unlink((folder + '/' + name).c_str());
    ::rmdir(folder.c_str());
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

double cLoopSeconds(const std::string& folder, int count)
{
    // Every path is built before timer.start, so only the rename(2) calls are timed. The target is
    // i + 1, matching an index that starts at 1: IMG_000000.jpg becomes 1.jpg.
    std::vector<std::string> from, to;
    for (int i = 0; i < count; ++i) {
        from.push_back(folder + '/' + sourceName(i));
        to.push_back(folder + '/' + std::to_string(i + 1) + ".jpg");
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (::rename(from[i].c_str(), to[i].c_str()) != 0)
            fail("rename(2) failed");
    }
    return seconds(timer);
}

double readdirLoopSeconds(const std::string& folder)
{
    QElapsedTimer timer;
    timer.start();
    int files = 0;
    DIR* dir = ::opendir(folder.c_str());
    // If opendir failed, the condition yields nullptr and the loop never runs, so files stays 0
    // and the run stops below.
    while (dirent* entry = dir ? ::readdir(dir) : nullptr)
        files += entry->d_name[0] != '.';
    if (dir)
        ::closedir(dir);
    const double s = seconds(timer);
    if (files == 0)
        fail("readdir found nothing");
    return s;
}

// A rename view on `folder` with only the number index on, its dialog shown.
struct ShownView
{
    ShownView(const QString& folder, bool shown)
    {
        context.currentDir = new QDir(folder);
        view.reset(new RvRenameView(&context));
        // With only the number index on and original names off, each new name is just the file's
        // number.
        view->renamingOptionsView->fileIndexBox->setChecked(true);
        view->renamingOptionsView->originalNamesBox->setChecked(false);
        if (shown)
            view->dialog->show();
        // These event rounds let the dialog lay out and paint before any clock starts, so that
        // first paint is not timed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    ~ShownView() { view->dialog->hide(); }

    void check(int count) const
    {
        QStandardItemModel* history = view->historyModel;
        if (history->rowCount() != count)
            fail("the engine wrote a different number of rows");
        // About 100 rows are sampled. For count 10000 the step is 100, giving rows 0, 100, ...
        // 9900. Below 100 files the step is 1, so every row is checked.
        for (int row = 0; row < count; row += std::max(1, count / 100)) {
            if (history->item(row, CodeColumn)->text() != QLatin1String("ok"))
                fail("the engine failed on a file");
        }
    }

    RvAppContext context;
    std::unique_ptr<RvRenameView> view;
};

double engineSeconds(const QString& folder, int count, bool dialogShown)
{
    ShownView shown(folder, dialogShown);
    RvRenameView& view = *shown.view;
    const int total = view.renamingOptionsView->filesToRename();
    // This is checked before timing, so a wrong count never yields a figure.
    if (total != count)
        fail("the count differs from the files made");
    // The range is set to total so the bar the engine drives runs from 0 to the file count.
    view.progressBar->setRange(0, total);
    RvRenameEngine engine(&shown.context, view.renamingOptionsView, view.historyModel);
    engine.showProgressIn(view.statusLabel, view.progressBar);
    QElapsedTimer timer;
    timer.start();
    engine.run(folder, total);
    const double s = seconds(timer);
    shown.check(count);
    return s;
}

double userPathSeconds(const QString& folder, int count)
{
    ShownView shown(folder, true);
    // Every message box is answered Yes at once, so the confirmation and outcome boxes never wait
    // for input. The answerer is cleared after timing.
    RvDialogs::setBoxAnswerer([](QMessageBox&) { return int(QMessageBox::Yes); });
    QElapsedTimer timer;
    timer.start();
    shown.view->renameFiles();
    const double s = seconds(timer);
    RvDialogs::setBoxAnswerer({});
    shown.check(count);
    return s;
}

double countSeconds(const QString& folder, int count)
{
    QElapsedTimer timer;
    timer.start();
    const int counted = RvRenameEngine::countFiles(folder, true);
    const double s = seconds(timer);
    if (counted != count)
        fail("the count differs from the files made");
    return s;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An odd count takes the middle value. An even count averages the two middle values: {1, 2, 3,
    // 4} gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string withCommas(int n)
{
    std::string digits = std::to_string(n);
    // Commas are inserted from the right. For 1234567, a comma goes in at 4 ("1234,567"), then at
    // 1 ("1,234,567"). The loop stops at 0.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

void printRatio(const std::string& name, const std::vector<double>& measured,
                const std::vector<double>& baseline, int count, const char* baselineName,
                const char* target)
{
    std::vector<double> ratios;
    // Each side runs once per round, so measured[i] and baseline[i] come from the same round and
    // the vectors hold Rounds entries each.
    for (size_t i = 0; i < measured.size(); ++i)
        ratios.push_back(measured[i] / baseline[i]);
    std::printf("%s: median of %zu round ratios %.3f (min %.3f, max %.3f)\n", name.c_str(),
                ratios.size(), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    // Median seconds are turned into microseconds per file: 0.5 s over 10000 files is 50 us/file.
    rvPrintFigure(name.c_str(), median(measured) / count * 1e6, median(baseline) / count * 1e6,
                  "us/file", baselineName, target);
}

void benchmark(const QString& work, int count)
{
    std::vector<double> loop, engine, painting, user, counting, readdirLoop;
    int folderNumber = 0;
    auto fresh = [&] {
        const std::string folder =
            QFile::encodeName(work).toStdString() + "/run" + std::to_string(++folderNumber);
        makeFolder(folder, count);
        return folder;
    };
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 4; ++turn) {
            const std::string folder = fresh();
            const QString path = QFile::decodeName(folder.c_str());
            // The order rotates: round 0 runs cases 0, 1, 2, 3, and round 1 runs 1, 2, 3, 0. Each
            // case still runs once per round.
            switch ((round + turn) % 4) {
            case 0:
                // Counting runs before renaming, while the folder still holds exactly the count
                // files just made. The same holds for case 1.
                readdirLoop.push_back(readdirLoopSeconds(folder));
                loop.push_back(cLoopSeconds(folder, count));
                break;
            case 1:
                counting.push_back(countSeconds(path, count));
                engine.push_back(engineSeconds(path, count, false));
                break;
            case 2:
                painting.push_back(engineSeconds(path, count, true));
                break;
            default:
                user.push_back(userPathSeconds(path, count));
                break;
            }
            removeFolder(folder);
        }
    }
    const std::string files = withCommas(count) + " files";
    std::printf("files: %d, rounds: %d\n", count, Rounds);
    printRatio("rename engine, " + files, engine, loop, count, "C loop of rename(2)", "<= 2.5");
    printRatio("rename engine, dialog shown, " + files, painting, loop, count,
               "C loop of rename(2)", "none");
    printRatio("rename, user's path, " + files, user, loop, count, "C loop of rename(2)", "none");
    printRatio("count files, " + files, counting, readdirLoop, count, "C loop of readdir(3)",
               "none");
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used only when none is set, so dialogs can be shown without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 100000};

    // QTemporaryDir removes its folder, and anything left in it, when it goes out of scope at the
    // end of main.
    QTemporaryDir temp;
    if (!temp.isValid())
        fail("no temporary folder");
    for (int count : counts)
        benchmark(temp.path(), count);
    return 0;
}
