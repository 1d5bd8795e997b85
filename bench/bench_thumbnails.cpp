// Time per thumbnail of createThumbnail against the literal form (full decode
// into a pixmap, then a fast scale to 280x210), and vipsthumbnail when present.
#include "bench/benchtable.h"
#include "core/filerecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void makePhotos(const QString& folder, int count, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        for (int k = 0; k < 400; ++k) {
            painter.setBrush(QColor::fromRgb(random.generate()));
            painter.drawEllipse(random.bounded(width), random.bounded(height), 40 + random.bounded(300),
                                40 + random.bounded(300));
        }
        painter.end();
        image.save(QString("%1/photo%2.jpg").arg(folder).arg(i, 3, 10, QChar('0')), "JPEG", 90);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 40;
    // A folder of one's own photos may be given instead of the made ones.
    QTemporaryDir made;
    QDir dir(made.path());
    if (argc > 2) {
        dir.setPath(QString::fromLocal8Bit(argv[2]));
    } else {
        std::printf("Making %d JPEGs of 4000x3000 in %s ...\n", count, qPrintable(made.path()));
        std::fflush(stdout);
        makePhotos(made.path(), count, 4000, 3000);
    }
    const QStringList names = dir.entryList({"*.jpg"}, QDir::Files, QDir::Name);

    QElapsedTimer clock;
    clock.start();
    for (const QString& name : names) {
        RvFileRecord record(name, dir.path(), FileEntry, 0);
        record.createThumbnail();
        if (record.thumbnailState != ThumbnailReady)
            std::printf("failed: %s\n", qPrintable(name));
    }
    const double ours = double(clock.nsecsElapsed()) / 1e6 / names.size();

    clock.restart();
    for (const QString& name : names) {
        QPixmap pixmap;
        pixmap.load(dir.path() + "/" + name);
        const QIcon icon(pixmap.scaled(280, 210, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        if (icon.isNull())
            std::printf("literal failed: %s\n", qPrintable(name));
    }
    const double literal = double(clock.nsecsElapsed()) / 1e6 / names.size();

    rvPrintFigure("thumbnail of a 12 MP JPEG", ours, literal, "ms/file", "full decode + scale", "<= 0.25");

    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (!vips.isEmpty()) {
        QTemporaryDir out;
        QStringList arguments = {"-s", "280x210", "-o", out.path() + "/%s.jpg"};
        for (const QString& name : names)
            arguments << dir.path() + "/" + name;
        clock.restart();
        QProcess::execute(vips, arguments);
        const double vipsTime = double(clock.nsecsElapsed()) / 1e6 / names.size();
        rvPrintFigure("thumbnail of a 12 MP JPEG (vs vips)", ours, vipsTime, "ms/file", "vipsthumbnail",
                      "for reference");
    } else {
        std::printf("vipsthumbnail not installed (Debian libvips-tools): no comparison\n");
    }
    return 0;
}
