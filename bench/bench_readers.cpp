// What real pictures cost the reader processes against their allowance: each
// file's thumbnail and re-encoding, one at a time on one reader, its
// processor time as the system counts it, over the allowance the program
// gives it from its declared pixels. A real picture should stay under a
// quarter of its allowance.
// Arguments: files or folders (read whole, below too).
#include "pictures/picturereaders.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

struct Worst
{
    double ratio = 0;
    QString name;
};

double spentOn(const std::function<void()>& read)
{
    const double before = RvPictureReaders::accounts().seconds;
    read();
    return RvPictureReaders::accounts().seconds - before;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList files;
    for (const QString& argument : application.arguments().mid(1)) {
        if (QFileInfo(argument).isDir()) {
            QDirIterator found(argument, QDir::Files, QDirIterator::Subdirectories);
            while (found.hasNext())
                files << found.next();
        } else {
            files << argument;
        }
    }
    files.sort();
    if (files.isEmpty()) {
        // Run with pictures to measure, e.g. the corpora or the benchmarks' photos.
        std::printf("bench_readers FILE_OR_FOLDER...: each picture's processor time against its allowance\n");
        return 0;
    }
    Worst worst[2];
    std::printf("%-48s %12s %9s %9s %7s %9s %9s %7s\n", "file", "pixels", "thumb s", "allowed", "ratio",
                "reenc s", "allowed", "ratio");
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const RvPictureFormats::Checked checked = RvPictureReaders::check(&file);
        if (!checked.isPicture())
            continue;
        const qint64 pixels = checked.header.pixels();
        const double thumbnail = spentOn([&] { RvPictureReaders::thumbnail(path, QSize(280, 210)); });
        const QString target = QStringLiteral("copy.") + (checked.format == "gif" ? QStringLiteral("png")
                                                                                   : QFileInfo(path).suffix());
        const double reencoding = spentOn([&] { RvPictureReaders::reencode(&file, target, 75); });
        const double allowed[2] = {RvPictureReaders::allowance(false, pixels), RvPictureReaders::allowance(true, pixels)};
        const double spent[2] = {thumbnail, reencoding};
        for (int kind = 0; kind < 2; ++kind) {
            if (spent[kind] / allowed[kind] > worst[kind].ratio)
                worst[kind] = {spent[kind] / allowed[kind], path};
        }
        std::printf("%-48s %12lld %9.3f %9.1f %7.4f %9.3f %9.1f %7.4f\n",
                    qPrintable(QFileInfo(path).fileName().left(48)), pixels, thumbnail, allowed[0],
                    thumbnail / allowed[0], reencoding, allowed[1], reencoding / allowed[1]);
    }
    std::printf("worst thumbnail: %.4f of its allowance (%s)\n", worst[0].ratio, qPrintable(worst[0].name));
    std::printf("worst re-encoding: %.4f of its allowance (%s)\n", worst[1].ratio, qPrintable(worst[1].name));
    const RvPictureReaders::Accounts accounts = RvPictureReaders::accounts();
    std::printf("readers: %d started, %d lost, peak %lld MB\n", accounts.started, accounts.lost,
                accounts.peakBytes >> 20);
    return 0;
}
