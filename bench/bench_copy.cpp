// Copying through the real engine (the copy dialog's copy button) against the
// shell's tools on the same files, in the same run:
//   100 files of 8 MB into an empty folder against cp followed by sync (the
//   engine puts every file on disk before it names it, so the shell must too);
//   20 JPEGs of 4000x3000 re-encoded at quality 80 against djpeg | cjpeg, then sync.
// Usage: bench_copy [folder to work in [copy|reencode]]; by default both parts
// in a temporary folder.
#include "bench/benchtable.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "core/pictureformats.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

const int Rounds = 3;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_copy: %s\n", what);
    std::exit(1);
}

// Seconds the engine takes to copy every file of `sources` into `destination`.
double engineSeconds(const QString& sources, const QString& destination, bool reduce, int quality)
{
    RvAppContext context;
    RvCopyView view(&context);
    for (const QFileInfo& file : QDir(sources).entryInfoList(QDir::Files, QDir::Name))
        context.selectRecord(RvFileRecord(file.fileName(), file.path(), FileEntry, file.size()));
    context.destinationDir = new QDir(destination);
    if (reduce) {
        view.copyingOptionsView->reduceQualityBox->click();
        view.copyingOptionsView->qualitySlider->setValue(quality);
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

// Median over alternating rounds, each into an empty destination: the engine
// (re-encoding at quality 80 when `reduce`) against a shell script that gets
// the sources and the destination as $0 and $1.
void compare(const char* name, const char* baselineName, const char* target, const QString& sources,
             const QString& work, bool reduce, const QString& script)
{
    ::sync(); // the sources are on disk before anything is measured
    std::vector<double> engineTimes, shellTimes;
    const QString destination = work + QStringLiteral("/destination");
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            emptyFolder(destination);
            if ((turn == 0) == (round % 2 == 0))
                engineTimes.push_back(engineSeconds(sources, destination, reduce, 80));
            else
                shellTimes.push_back(shellSeconds(script, sources, destination));
        }
    }
    std::sort(engineTimes.begin(), engineTimes.end());
    std::sort(shellTimes.begin(), shellTimes.end());
    rvPrintFigure(name, engineTimes[Rounds / 2], shellTimes[Rounds / 2], "s", baselineName, target);
    QDir(destination).removeRecursively();
    QDir(sources).removeRecursively();
}

void makePlainFiles(const QString& folder)
{
    QDir().mkpath(folder);
    QByteArray block(8 << 20, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (int i = 0; i < 100; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        QFile file(folder + QStringLiteral("/file%1.bin").arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            fail("cannot write the files to copy");
    }
}

void makePhotos(const QString& folder)
{
    QDir().mkpath(folder);
    // Smooth shapes with some grain, so that the photos compress like photos.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator generator(11);
    for (int i = 0; i < 20; ++i) {
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 180) % 360, 200, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        for (int shape = 0; shape < 60; ++shape) {
            painter.setBrush(QColor::fromRgb(generator.generate()));
            painter.drawEllipse(generator.bounded(4000), generator.bounded(3000), generator.bounded(900),
                                generator.bounded(900));
        }
        painter.end();
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(generator.bounded(16)) - 8;
                const QRgb p = line[x];
                line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                               qBound(0, qBlue(p) + grain, 255));
            }
        }
        if (!RvPictureFormats::write(image, folder + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')), 92))
            fail("cannot write the photos");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    RvDialogs::setBoxAnswerer([](QMessageBox&) { return int(QMessageBox::Ok); });

    QTemporaryDir temporary(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench_copy-XXXXXX")
                                     : QString());
    if (!temporary.isValid())
        fail("cannot make a folder to work in");
    const QString work = temporary.path();
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    if (only.isEmpty() || only == QLatin1String("copy")) {
        makePlainFiles(work + QStringLiteral("/files"));
        compare("copy 100 files of 8 MB", "cp + sync", "<= 1.25", work + QStringLiteral("/files"), work,
                false, QStringLiteral("cp -- \"$0\"/* \"$1\"/ && sync"));
    }
    if (only.isEmpty() || only == QLatin1String("reencode")) {
        makePhotos(work + QStringLiteral("/photos"));
        compare("re-encode 20 JPEGs 4000x3000 at 80", "djpeg | cjpeg + sync", "<= 1.3",
                work + QStringLiteral("/photos"), work, true,
                QStringLiteral("for f in \"$0\"/*.jpg; do "
                               "djpeg \"$f\" | cjpeg -quality 80 > \"$1/${f##*/}\" || exit 1; done && sync"));
    }
    return 0;
}
