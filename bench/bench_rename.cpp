// Renames a folder of many files through the real rename dialog and engine
// (offscreen, the dialog shown, the confirmation answered by the dialog seam)
// and, in the same run, as many files with a plain loop of renames; prints the
// time per file of both and their ratio.
//
//     bench_rename [files]    (default 10000)

#include "core/appcontext.h"
#include "core/dialogs.h"
#include "bench/benchtable.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

bool makeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

double engineSeconds(const QString& folder, int count)
{
    RvAppContext context;
    context.currentDir = new QDir(folder);
    RvRenameView view(&context);
    view.renamingOptionsView->fileIndexBox->setChecked(true);
    RvDialogs::setBoxAnswerer([](QMessageBox&) { return int(QMessageBox::Yes); });

    double seconds = -1;
    QTimer::singleShot(0, &view, [&] {
        QElapsedTimer timer;
        timer.start();
        view.renameButton->click();
        seconds = timer.nsecsElapsed() / 1e9;
        view.closeDialog();
    });
    view.openDialog();
    RvDialogs::setBoxAnswerer({});
    if (view.errorCount != 0 || QDir(folder).entryList(QDir::Files).size() != count)
        std::fprintf(stderr, "engine run had %d errors\n", view.errorCount);
    return seconds;
}

double plainLoopSeconds(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    int index = 0;
    for (const QString& name : names)
        QFile::rename(folder + QLatin1Char('/') + name,
                      folder + QLatin1Char('/') + QString::number(++index) + QLatin1Char('-') + name);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    QTemporaryDir temp;
    const QString engineFolder = temp.path() + QStringLiteral("/engine");
    const QString loopFolder = temp.path() + QStringLiteral("/loop");
    if (!temp.isValid() || !makeFiles(engineFolder, count) || !makeFiles(loopFolder, count)) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }

    const double loop = plainLoopSeconds(loopFolder);
    const double engine = engineSeconds(engineFolder, count);
    std::printf("files: %d\n", count);
    rvPrintFigure("rename 10,000 files", engine / count * 1e6, loop / count * 1e6, "us/file",
                  "plain loop of renames", "profile if > 5");
    return 0;
}
