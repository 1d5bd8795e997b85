/*
 * Packs generated pictures with RvCompactImage and checks that unpacking gives back the same
 * pixels, format, colour table, colour space and resolution, within a size bound. Damaged packed
 * bytes, swapped in through withPackedBytes, must unpack to either a null image or one of the
 * original size and format. Icons made by RvThumbnailIcon::icon from packed pictures are compared
 * with a QIcon built from a plain pixmap of the same picture. The comparison covers pixmaps at
 * many sizes, modes and states, painting, available sizes, null icons and copies. It also checks
 * pixmaps after the pixmap cache is cleared and its limit set to zero. Every picture comes from a
 * seeded generator, so each data row sees the same pixels on every run.
 */
#include "core/thumbnailicon.h"
#include "pictures/compactimage.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

namespace {

// Red ramps with x plus noise, green ramps diagonally, blue is random, and alpha is opaque on the
// left half and banded on the right. The ARGB32 result is then converted to the asked format,
// which may drop alpha or colour.
QImage photoLike(int width, int height, QImage::Format format, quint32 seed)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7 + int(random.bounded(30))) & 255, (y * 5 + x) & 255,
                                       int(random.bounded(256)), x < width / 2 ? 255 : (y * 11) & 255));
    return image.convertToFormat(format);
}

// Every pixel is random with alpha forced opaque, so there is no structure a packer could use.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(99);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// The width of 37 fits no even step. The four-entry table includes one half-transparent colour,
// and the index (x * y + x) % 4 uses every entry.
QImage indexed()
{
    QImage image(37, 23, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgba(9, 9, 9, 100)});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x * y + x) % 4));
    return image;
}

// Pixels and all that an icon made from them would show differently.
void compareImages(const QImage& actual, const QImage& expected)
{
    // Each property is checked on its own, so a failure names the one that differs before the
    // whole-image comparison.
    QCOMPARE(actual.format(), expected.format());
    QCOMPARE(actual.size(), expected.size());
    QCOMPARE(actual.colorTable(), expected.colorTable());
    QCOMPARE(actual.colorSpace(), expected.colorSpace());
    QCOMPARE(actual.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(actual, expected);
}

} // namespace

class TestThumbnailIcon : public QObject
{
    Q_OBJECT
private slots:
    void packingIsLossless_data();
    void packingIsLossless();
    void photoPixelsTakeAFraction();
    void damagedBytesUnpackSafely();
    void iconGivesThePixmapsOfAPlainIcon_data();
    void iconGivesThePixmapsOfAPlainIcon();
    void iconPaintsAsAPlainIcon();
    void sizesAndNullness();
    void pixmapsOutliveTheCache();
};

void TestThumbnailIcon::packingIsLossless_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("opaque photo") << photoLike(280, 210, QImage::Format_RGB32, 1);
    QTest::newRow("photo with alpha") << photoLike(280, 210, QImage::Format_ARGB32, 2);
    QTest::newRow("premultiplied") << photoLike(101, 77, QImage::Format_ARGB32_Premultiplied, 3);
    QTest::newRow("RGB888") << photoLike(33, 17, QImage::Format_RGB888, 4);
    QTest::newRow("grey") << photoLike(280, 210, QImage::Format_Grayscale8, 5);
    QTest::newRow("grey 16 bits") << photoLike(19, 13, QImage::Format_Grayscale16, 6);
    QTest::newRow("64 bits") << photoLike(19, 13, QImage::Format_RGBA64, 7);
    QTest::newRow("mono") << photoLike(45, 31, QImage::Format_Mono, 8);
    QTest::newRow("palette") << indexed();
    // Random pixels check that the byte bound in packingIsLossless still holds when packing cannot
    // shrink anything.
    QTest::newRow("noise (packs to nothing less)") << noise(280, 210);
    QImage flat(280, 210, QImage::Format_RGB32);
    flat.fill(qRgb(12, 34, 56));
    QTest::newRow("one colour") << flat;
    // Single pixels, columns and rows test packing at the smallest dimensions.
    QTest::newRow("one pixel") << photoLike(1, 1, QImage::Format_RGB32, 9);
    QTest::newRow("one column") << photoLike(1, 50, QImage::Format_ARGB32, 10);
    QTest::newRow("one row") << photoLike(50, 1, QImage::Format_RGB32, 11);
    // The colour space and dots per metre must survive packing; compareImages checks both.
    QImage described = photoLike(64, 48, QImage::Format_RGB32, 12);
    described.setColorSpace(QColorSpace::AdobeRgb);
    described.setDotsPerMeterX(3000);
    described.setDotsPerMeterY(4000);
    QTest::newRow("colour space and resolution") << described;
    // Extremes of every residual: black and white alternating.
    QImage checks(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 0, 255) : qRgb(0, 255, 0));
    QTest::newRow("checks") << checks;
    // Runs of every length, some to the end of a line and of the picture,
    // beside noise, in a width no multiple of the coder's steps.
    QImage runs(37, 41, QImage::Format_RGB32);
    QRandomGenerator random(13);
    for (int y = 0; y < runs.height(); ++y) {
        int x = 0;
        // Run lengths follow 1 + (length * 7) % 40. For row 0 they go 1, 8, 17, 40, 1…, so lengths
        // range from 1 to 40 and a 40-long run is cut by the 37-pixel width.
        for (int length = 1 + y % 23; x < runs.width(); length = 1 + (length * 7) % 40) {
            // Every fifth row gives each run a random red; rows with y % 3 == 1 replace runs with
            // per-pixel noise.
            const QRgb colour = y % 5 == 4 ? qRgb(int(random.bounded(256)), 9, 9) : qRgb(length * 6, 40, 200);
            for (int end = std::min(runs.width(), x + length); x < end; ++x)
                runs.setPixel(x, y, y % 3 == 1 ? qRgb(int(random.bounded(256)), 0, 0) : colour);
        }
    }
    QTest::newRow("runs") << runs;
    // A small picture enlarged, as a tiny file's thumbnail is.
    QTest::newRow("enlarged") << photoLike(64, 48, QImage::Format_RGB32, 14).scaled(280, 210, Qt::IgnoreAspectRatio,
                                                                                 Qt::SmoothTransformation);
}

void TestThumbnailIcon::packingIsLossless()
{
    QFETCH(QImage, image);
    const RvCompactImage packed = RvCompactImage::pack(image);
    QVERIFY(!packed.isNull());
    QCOMPARE(packed.size(), image.size());
    compareImages(packed.unpack(), image);
    // Never much more than the pixels themselves.
    QVERIFY(packed.byteCount() <= image.sizeInBytes() + 64);
    // A null image packs to a null RvCompactImage, and a default RvCompactImage unpacks to a null
    // image.
    QVERIFY(RvCompactImage::pack(QImage()).isNull());
    QVERIFY(RvCompactImage().unpack().isNull());
}

void TestThumbnailIcon::photoPixelsTakeAFraction()
{
    // Smooth colours with a little noise, as a thumbnail of a photo has.
    QImage image(280, 210, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < 210; ++y)
        for (int x = 0; x < 280; ++x)
            image.setPixel(x, y, qRgb((x + int(random.bounded(8))) & 255, (y + x / 2 + int(random.bounded(8))) & 255,
                                      (200 - y / 2 + int(random.bounded(8))) & 255));
    const RvCompactImage packed = RvCompactImage::pack(image);
    // The threshold is half the raw 280 × 210 × 4 bytes; on failure the message reports the packed
    // byte count.
    QVERIFY2(packed.byteCount() < image.sizeInBytes() / 2, qPrintable(QString::number(packed.byteCount())));
}

void TestThumbnailIcon::damagedBytesUnpackSafely()
{
    // A Rice-coded plane whose every line says "not as above" and then codes
    // the longest run there is: the lengths must neither run past the line
    // nor overflow the coder's running sum.
    const QImage grey = photoLike(200, 150, QImage::Format_Grayscale8, 3);
    const RvCompactImage packed = RvCompactImage::pack(grey);
    // The bit pattern is first written as text, one character per bit, for 150 lines.
    QByteArray bits(56, '1');
    for (int y = 1; y < grey.height(); ++y)
        bits += '0' + QByteArray(56, '1');
    // Rounding up to whole bytes, bit i is set at mask 0x80 >> (i % 8) of byte i / 8; for example,
    // bit 9 sets 0x40 in byte 1.
    QByteArray stream((bits.size() + 7) / 8, '\0');
    for (qsizetype i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            stream[i / 8] = char(stream[i / 8] | (0x80 >> (i % 8)));
    QByteArray length(4, '\0');
    // The stream's length, as 4 big-endian bytes.
    qToBigEndian(quint32(stream.size()), length.data());
    // A one-byte prefix of value 1, the length and the stream replace the packed bytes. Only size
    // and format are checked, because the resulting pixels are whatever the damaged data decodes
    // to.
    const QImage runs = packed.withPackedBytes(QByteArray(1, '\1') + length + stream).unpack();
    QCOMPARE(runs.size(), grey.size());
    QCOMPARE(runs.format(), grey.format());

    // Bytes damaged at random, in every plane of a colour picture.
    const QImage colour = photoLike(120, 90, QImage::Format_ARGB32, 4);
    const RvCompactImage colourPacked = RvCompactImage::pack(colour);
    QRandomGenerator random(11);
    // There are 200 rounds, each overwriting 1 to 8 bytes (1 + round % 8) at random positions.
    // Every third round writes 0xff, and the others write random bytes.
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = colourPacked.packedBytes();
        for (int k = 0; k < 1 + round % 8; ++k)
            damaged[random.bounded(int(damaged.size()))] = char(round % 3 ? random.bounded(256) : 0xff);
        const QImage unpacked = colourPacked.withPackedBytes(damaged).unpack();
        // Damage may make unpacking fail, but it must never produce a picture of another size or
        // format.
        QVERIFY(unpacked.isNull() || (unpacked.size() == colour.size() && unpacked.format() == colour.format()));
    }
}

// Eight sizes × four modes × two rows gives 64 rows, plus grey and palette. The sizes include ones
// larger than the picture, ones of another aspect, and 1×1.
void TestThumbnailIcon::iconGivesThePixmapsOfAPlainIcon_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    const QImage opaque = photoLike(280, 210, QImage::Format_RGB32, 21);
    const QImage alpha = photoLike(280, 210, QImage::Format_ARGB32, 22);
    const QList<QSize> sizes = {QSize(28, 21), QSize(100, 75), QSize(260, 260), QSize(280, 210),
                                QSize(400, 400), QSize(16, 16), QSize(32, 32), QSize(1, 1)};
    for (const QSize& size : sizes) {
        for (int mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            const QByteArray name = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height())
                                    + " mode " + QByteArray::number(mode);
            QTest::newRow(name + " opaque") << opaque << size << mode << int(QIcon::Off);
            QTest::newRow(name + " alpha, on") << alpha << size << mode << int(QIcon::On);
        }
    }
    QTest::newRow("grey") << photoLike(280, 210, QImage::Format_Grayscale8, 23) << QSize(28, 21)
                          << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("palette") << indexed() << QSize(28, 21) << int(QIcon::Selected) << int(QIcon::Off);
}

void TestThumbnailIcon::iconGivesThePixmapsOfAPlainIcon()
{
    QFETCH(QImage, image);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, state);
    // A QIcon built from a plain pixmap is the reference for every answer.
    const QIcon plain(QPixmap::fromImage(image));
    const QIcon packed = RvThumbnailIcon::icon(RvCompactImage::pack(image));
    const auto iconMode = QIcon::Mode(mode);
    const auto iconState = QIcon::State(state);
    // Twice: once made, once from the cache.
    for (int round = 0; round < 2; ++round) {
        const QPixmap expected = plain.pixmap(size, iconMode, iconState);
        const QPixmap actual = packed.pixmap(size, iconMode, iconState);
        QCOMPARE(actual.isNull(), expected.isNull());
        // A differing device pixel ratio would draw the same pixels at a different size, so it is
        // checked apart from the pixels.
        QCOMPARE(actual.devicePixelRatio(), expected.devicePixelRatio());
        compareImages(actual.toImage(), expected.toImage());
        // actualSize must match too, since layouts use it without drawing.
        QCOMPARE(packed.actualSize(size, iconMode, iconState), plain.actualSize(size, iconMode, iconState));
    }
}

// Both icons paint in the Selected mode onto identical grey 320×320 canvases, which are compared
// whole. Placement, scaling and blending must therefore match for each rectangle, including one
// larger than the picture and one narrow, tall one.
void TestThumbnailIcon::iconPaintsAsAPlainIcon()
{
    const QImage image = photoLike(280, 210, QImage::Format_ARGB32, 31);
    const QIcon plain(QPixmap::fromImage(image));
    const QIcon packed = RvThumbnailIcon::icon(RvCompactImage::pack(image));
    for (const QRect& rect : {QRect(0, 0, 28, 21), QRect(3, 4, 100, 75), QRect(0, 0, 300, 300), QRect(5, 0, 40, 90)}) {
        for (Qt::Alignment alignment : {Qt::Alignment(Qt::AlignCenter), Qt::AlignLeft | Qt::AlignTop}) {
            QImage expected(320, 320, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::gray);
            // The copy is taken before any painting, so both canvases start with the same grey;
            // each painter then works on its own image.
            QImage actual = expected;
            QPainter onExpected(&expected);
            plain.paint(&onExpected, rect, alignment, QIcon::Selected);
            onExpected.end();
            QPainter onActual(&actual);
            packed.paint(&onActual, rect, alignment, QIcon::Selected);
            onActual.end();
            QCOMPARE(actual, expected);
        }
    }
}

void TestThumbnailIcon::sizesAndNullness()
{
    const QImage image = photoLike(280, 210, QImage::Format_RGB32, 41);
    const QIcon plain(QPixmap::fromImage(image));
    const QIcon packed = RvThumbnailIcon::icon(RvCompactImage::pack(image));
    QVERIFY(!packed.isNull());
    // Available sizes must match those of the plain icon for every mode and state pair tried.
    for (int mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
        for (int state : {QIcon::Off, QIcon::On})
            QCOMPARE(packed.availableSizes(QIcon::Mode(mode), QIcon::State(state)),
                     plain.availableSizes(QIcon::Mode(mode), QIcon::State(state)));
    // An icon made from an empty RvCompactImage is null.
    QVERIFY(RvThumbnailIcon::icon(RvCompactImage()).isNull());
    // A copy is the same icon; pixmaps of a copy are the same pixels.
    const QIcon copy = packed;
    // A copy of the icon keeps its cache key, so pixmap caches keyed on it treat both as one icon.
    QCOMPARE(copy.cacheKey(), packed.cacheKey());
    QCOMPARE(copy.pixmap(QSize(100, 75)).toImage(), plain.pixmap(QSize(100, 75)).toImage());
}

// The pixmap kept from before the cache is cleared must still hold its pixels. With the limit at
// zero, the second request cannot come from the cache and must be made again. The old limit is
// restored afterwards.
void TestThumbnailIcon::pixmapsOutliveTheCache()
{
    const QImage image = photoLike(280, 210, QImage::Format_RGB32, 51);
    const QIcon plain(QPixmap::fromImage(image));
    const QIcon packed = RvThumbnailIcon::icon(RvCompactImage::pack(image));
    const QPixmap kept = packed.pixmap(QSize(100, 75));
    QPixmapCache::clear();
    const int limit = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(0);
    QCOMPARE(packed.pixmap(QSize(100, 75)).toImage(), plain.pixmap(QSize(100, 75)).toImage());
    QCOMPARE(kept.toImage(), plain.pixmap(QSize(100, 75)).toImage());
    QPixmapCache::setCacheLimit(limit);
}

QTEST_MAIN(TestThumbnailIcon)
#include "tst_thumbnailicon.moc"
