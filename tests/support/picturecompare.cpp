/*
 * Strips pictures down to plain 32-bit ARGB pixels and scores how much two pictures differ.
 * rvMeanDifference passes both sides through rvPicturePixels, so colour spaces, text and
 * resolution never add to the score.
 */
#include "support/picturecompare.h"

#include <QColorSpace>

#include <cstdlib>
#include <cstring>

QImage rvPicturePixels(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    pixels.setColorSpace(QColorSpace());
    // A fresh picture carries no text, dots per metre or offset.
    QImage bare(pixels.size(), QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(bare.scanLine(y), pixels.constScanLine(y), size_t(pixels.width()) * 4);
    return bare;
}

double rvMeanDifference(const QImage& a, const QImage& b)
{
    // Null pictures also score 255, which keeps the division at the end from dividing by zero.
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage left = rvPicturePixels(a), right = rvPicturePixels(b);
    qint64 sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const QRgb* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const QRgb* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            sum += std::abs(qRed(l[x]) - qRed(r[x])) + std::abs(qGreen(l[x]) - qGreen(r[x]))
                   + std::abs(qBlue(l[x]) - qBlue(r[x])) + std::abs(qAlpha(l[x]) - qAlpha(r[x]));
        }
    }
    // The summed channel differences are divided by four per pixel: two 2x1 pictures that differ
    // by 255 in one red value score 255 / 8 = 31.875.
    return double(sum) / (4.0 * left.width() * left.height());
}
