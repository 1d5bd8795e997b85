/*
 * Fills a new RGB32 picture with colours from a generator seeded by `seed`, so the same seed and
 * size give the same pixels, then saves it.
 */
#include "support/noisepicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

void rvWriteNoisePicture(const QString& path, int width, int height, quint32 seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator generator(seed);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each pixel takes a full 32-bit value with its top byte forced to 0xff, so only the
        // colour is random.
        for (int x = 0; x < width; ++x)
            line[x] = generator.generate() | 0xff000000u;
    }
    if (!image.save(path))
        QFAIL(qPrintable(QStringLiteral("cannot write picture ") + path));
}
