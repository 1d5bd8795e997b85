// Copying through the real engine (the copy dialog's copy button) against the
// shell's tools on the same files, in the same run, rounds interleaved:
//   1,000 files of 4 KB and 100 files of 8 MB into an empty folder, against cp
//   followed by sync (the engine puts every file on disk before it names it,
//   so the shell must too);
//   20 camera-like JPEGs of 4000x3000 re-encoded at quality 80, against
//   djpeg | cjpeg run on every core by xargs -P, then sync; once with the
//   engine's workers on every core and once with one worker.
// Usage: bench_copy [folder to work in [small|large|reencode|reencode-engine] [rounds]]; by
// default everything in a temporary folder, 5 rounds. The photos are made
// once with ImageMagick (plasma with grain) and kept in /tmp for later runs.
#include "bench/benchtable.h"
#include "browse/thumbnailpool.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"
#include "pictures/picturereaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

int rounds = 5;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_copy: %s\n", what);
    std::exit(1);
}

// Seconds the engine takes to copy every file of `sources` into `destination`.
double engineSeconds(const QString& sources, const QString& destination, bool reduce, int workers)
{
    RvCopyEngine::settings().workers = workers;
    RvAppContext context;
    RvCopyView view(&context);
    for (const QFileInfo& file : QDir(sources).entryInfoList(QDir::Files, QDir::Name))
        context.selectRecord(RvFileRecord(file.fileName(), file.path(), FileEntry, file.size()));
    context.destinationDir = new QDir(destination);
    if (reduce) {
        view.copyingOptionsView->reduceQualityBox->click();
        view.copyingOptionsView->qualitySlider->setValue(80);
    }
    double seconds = 0;
    QTimer::singleShot(0, &view, [&] {
        QElapsedTimer timer;
        timer.start();
        view.copyButton->click();
        seconds = timer.nsecsElapsed() / 1e9;
        view.closeButton->click();
    });
    view.openDialog();
    if (view.historyModel->rowCount() != context.selectedFiles.size())
        fail("the engine copied a different number of files");
    for (int row = 0; row < view.historyModel->rowCount(); ++row)
        if (view.historyModel->item(row, CodeColumn)->text() != QLatin1String("ok"))
            fail("the engine failed on a file");
    return seconds;
}

// Seconds a shell script takes; its arguments are the two folders, never part of the script.
double shellSeconds(const QString& script, const QString& sources, const QString& destination)
{
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script, sources, destination}) != 0)
        fail("the shell's copy failed");
    return timer.nsecsElapsed() / 1e9;
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ::sync(); // the removal's write-back must not fall into the next measurement
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Contender
{
    std::function<double(const QString& destination)> run;
    std::vector<double> times;
};

// Rounds in which every contender runs once into an empty destination, the
// order turning from round to round; the medians of each.
void interleave(std::vector<Contender>& contenders, const QString& work)
{
    ::sync(); // the sources are on disk before anything is measured
    const QString destination = work + QStringLiteral("/destination");
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            Contender& contender = contenders[(turn + size_t(round)) % contenders.size()];
            emptyFolder(destination);
            contender.times.push_back(contender.run(destination));
        }
    }
    QDir(destination).removeRecursively();
}

void makePlainFiles(const QString& folder, int count, int size)
{
    QDir().mkpath(folder);
    QByteArray block(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (int i = 0; i < count; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        QFile file(folder + QStringLiteral("/file%1.bin").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            fail("cannot write the files to copy");
    }
}

void comparePlainCopies(const char* name, const char* target, const QString& work, int count, int size)
{
    const QString sources = work + QStringLiteral("/files");
    makePlainFiles(sources, count, size);
    std::vector<Contender> contenders{
        {[&](const QString& destination) { return engineSeconds(sources, destination, false, 0); }, {}},
        {[&](const QString& destination) {
             return shellSeconds(QStringLiteral("cp -- \"$0\"/* \"$1\"/ && sync"), sources, destination);
         },
         {}}};
    interleave(contenders, work);
    rvPrintFigure(name, median(contenders[0].times), median(contenders[1].times), "s", "cp + sync", target);
    QDir(sources).removeRecursively();
}

// Photos with real detail: fractal plasma with grain, at a camera's quality.
// Made once and kept, keyed by the command that makes them.
QString cameraLikePhotos()
{
    const int count = 20;
    const QString command = QStringLiteral(
        "convert -size 4000x3000 -seed \"$1\" plasma:fractal -attenuate 0.25 +noise Gaussian "
        "-quality 92 \"$0/photo$1.jpg\"");
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash((command + QString::number(count)).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12));
    const QString folder = QDir::tempPath() + QStringLiteral("/quorvix-bench-photos-") + key;
    if (QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size() == count)
        return folder;
    std::printf("making %d photos with ImageMagick (once)...\n", count);
    std::fflush(stdout);
    const QString making = folder + QStringLiteral(".making");
    QDir(making).removeRecursively();
    QDir().mkpath(making);
    const QString script = QStringLiteral("seq -w 1 %1 | xargs -P %2 -n 1 sh -c '%3' \"$0\"")
                               .arg(count)
                               .arg(QThread::idealThreadCount())
                               .arg(command);
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script, making}) != 0)
        fail("cannot make the photos (ImageMagick's convert)");
    QDir(folder).removeRecursively();
    if (!QDir().rename(making, folder))
        fail("cannot keep the photos");
    return folder;
}

// The files a user copies were selected with their thumbnails shown (the
// "Selected Files" list shows small ones): the readers that read those are up
// when the copy starts.
void showThumbnails(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths.append(folder + QLatin1Char('/') + name);
    RvThumbnailPool pool(paths);
    for (int i = 0; i < paths.size(); ++i)
        pool.take(i);
}

void compareReencoding(const QString& work)
{
    const QString photos = cameraLikePhotos();
    showThumbnails(photos);
    const QString script = QStringLiteral(
        "ls \"$0\"/*.jpg | DESTINATION=\"$1\" xargs -P %1 -n 1 "
        "sh -c 'djpeg \"$0\" | cjpeg -quality 80 > \"$DESTINATION/${0##*/}\"' && sync")
                               .arg(QThread::idealThreadCount());
    std::vector<Contender> contenders{
        {[&](const QString& destination) { return engineSeconds(photos, destination, true, 0); }, {}},
        {[&](const QString& destination) { return shellSeconds(script, photos, destination); }, {}},
        {[&](const QString& destination) { return engineSeconds(photos, destination, true, 1); }, {}}};
    interleave(contenders, work);
    const QByteArray baseline =
        QStringLiteral("xargs -P %1 djpeg|cjpeg + sync").arg(QThread::idealThreadCount()).toLatin1();
    rvPrintFigure("re-encode 20 JPEGs 4000x3000 at 80", median(contenders[0].times),
                  median(contenders[1].times), "s", baseline.constData(), "<= 1.0");
    rvPrintFigure("re-encode 20 JPEGs, one worker", median(contenders[2].times), median(contenders[1].times),
                  "s", baseline.constData(), "(for scale)");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program does while its window opens: the readers load on their
    // own thread while the benchmark sets up, before anything is timed. A
    // user's first copy comes seconds after the window: the first reader has
    // loaded by then.
    RvPictureReaders::prepare();
    QThread::msleep(1000);
    RvDialogs::setBoxAnswerer([](QMessageBox&) { return int(QMessageBox::Ok); });

    QTemporaryDir temporary(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench_copy-XXXXXX")
                                     : QString());
    if (!temporary.isValid())
        fail("cannot make a folder to work in");
    const QString work = temporary.path();
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc > 3)
        rounds = qMax(1, QString::fromLocal8Bit(argv[3]).toInt());

    if (only.isEmpty() || only == QLatin1String("small"))
        comparePlainCopies("copy 1,000 files of 4 KB", "<= 2.0", work, 1000, 4096);
    if (only.isEmpty() || only == QLatin1String("large"))
        comparePlainCopies("copy 100 files of 8 MB", "<= 1.15", work, 100, 8 << 20);
    if (only.isEmpty() || only == QLatin1String("reencode"))
        compareReencoding(work);
    // The engine's re-encoding alone, for a run timed from outside.
    if (only == QLatin1String("reencode-engine")) {
        const QString photos = cameraLikePhotos();
        showThumbnails(photos);
        for (int round = 0; round < rounds; ++round) {
            const QString destination = work + QStringLiteral("/out%1").arg(round);
            QDir().mkpath(destination);
            std::printf("re-encode 20 photos: %.2f s\n", engineSeconds(photos, destination, true, 0));
        }
    }
    // The readers are ended and waited for: their processor time counts too.
    RvPictureReaders::endReaders();
    return 0;
}
