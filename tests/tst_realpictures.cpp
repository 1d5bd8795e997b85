// Real pictures whose headers look odd but which the toolkit's readers read
// whole: a TIFF strip whose byte count passes the end, a JPEG segment whose
// length is below 2, BigTIFF, a TIFF tag whose value lies past the end, an XBM
// that starts with a comment, JPEG inside TIFF. Each is read and re-encoded as
// the toolkit reads it. And the files whose cost their headers alone cannot
// bound: bytes after a JPEG's end, a JPEG inside a TIFF that no JPEG rule sees.
#include "core/filerecord.h"
#include "pictures/compactimage.h"
#include "pictures/pictureformats.h"
#include "support/childcost.h"
#include "support/cutdevice.h"
#include "support/forgedjpeg.h"
#include "support/hostilefiles.h"
#include "support/picturebytes.h"
#include "support/picturecompare.h"
#include "support/tiffbytes.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace RvTiffBytes;

namespace {

// Each channel is a different mix of x and y masked to 0..255, so neighbouring pixels differ and
// lossy coding or scaling has detail to lose: at (10, 3) red is 70, green 3 * 5 + 10 = 25 and blue
// 10 * 3 / 3 = 10.
QImage detailed(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5 + x) & 255, (x * y / 3) & 255));
    return image;
}

using RvPictureBytes::encoded;

// A JPEG with a segment of `length` (below 2, which libjpeg reads as no
// data) right after its start marker.
QByteArray shortSegmentJpeg(int marker, int length)
{
    const QByteArray jpeg = encoded(detailed(90, 70), "jpeg");
    // Keeps the first two bytes, then inserts 0xff, the marker, a zero high byte and length as the
    // low byte before the rest; only lengths 0 to 255 fit, and marker 0xfe with length 1 inserts
    // ff fe 00 01 with no segment data after it.
    return jpeg.left(2) + char(0xff) + char(marker) + char(0) + char(length) + jpeg.mid(2);
}

QByteArray commentedXbm(const QByteArray& comment)
{
    // A 37 by 23 one-bit page with a pixel set wherever x * y + x is a multiple of 3: the whole
    // first column, and x = 1, y = 2, whose sum is 3.
    QImage page(37, 23, QImage::Format_Mono);
    page.fill(0);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            page.setPixel(x, y, (x * y + x) % 3 == 0);
    // The comment goes in front of the encoded bytes, so the file begins with it instead of the
    // defines.
    return comment + encoded(page, "xbm");
}

QByteArray grey(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(120);
    return encoded(image, "jpeg");
}

// One generated file: name is both its row name and its file name in the temporary folder, and
// make is a capture-less lambda, held as a plain function pointer, that initTestCase calls once.
struct Real
{
    const char* name;
    QByteArray (*make)();
};

// Written by initTestCase and read back one row each in readAsTheToolkitReads, where QImageReader
// must read every entry and the project's reading, thumbnail and re-encoding must agree with it.
const Real reals[] = {
    {"last-strip-past-end.tif", [] { return rgb(detailed(40, 30), 8, {false, true, 100000}); }},
    {"comment-length-0.jpg", [] { return shortSegmentJpeg(0xfe, 0); }},
    {"comment-length-1.jpg", [] { return shortSegmentJpeg(0xfe, 1); }},
    {"app15-length-0.jpg", [] { return shortSegmentJpeg(0xef, 0); }},
    {"bigtiff-little.tif", [] { return rgb(detailed(50, 20), 7, {true, true}); }},
    {"bigtiff-big.tif", [] { return rgb(detailed(50, 20), 7, {true, false}); }},
    {"tag-past-end.tif", [] {
         const QList<Entry> past{{270, 2, {}, "A harbour at dusk, from the pier", 1 << 20},
                                 {33432, 2, {}, "Copyright nobody at all", 1 << 24}};
         return rgb(detailed(30, 30), 16, {}, past);
     }},
    {"comment.xbm", [] { return commentedXbm("/* Drawn by hand, then saved\n   as an X bitmap */\n"); }},
    // Longer than the first bytes that show any other format.
    {"long-comment.xbm", [] {
         return commentedXbm("/*\n * Cursor for the drawing tool, 37 by 23.\n * Copyright holders and licence: none,"
                             " drawn for this test.\n * Every line of this comment comes before the defines.\n */\n");
     }},
    {"jpeg-strips-by-hand.tif", [] {
         QList<QByteArray> strips;
         const QImage picture = detailed(64, 48);
         // Three bands at y = 0, 16 and 32, each encoded as a JPEG of its own, matching the 16
         // rows per strip passed to jpegStrips.
         for (int y = 0; y < 48; y += 16)
             strips << encoded(picture.copy(0, y, 64, 16), "jpeg");
         return jpegStrips(picture.size(), 16, strips);
     }},
};

const char* const realByTools[] = {"jpeg-strips.tif", "jpeg-tiles.tif"};

using RvHostileFiles::paddedArithmetic;
// Each costly file runs twice in costsWhatThePictureHolds, once for a thumbnail and once for a
// re-encoding.
const auto& costly = RvHostileFiles::costlyStrips;

// JPEG inside TIFF that libjpeg would hold whole or that cannot be checked.
QByteArray colourStrip(bool arithmetic, const RvForgedJpeg::Script& script)
{
    // A single 64 by 16 band encoded with the given scan script, arithmetic or not, becomes the
    // only strip of a 64 by 16 TIFF.
    const QByteArray strip = RvForgedJpeg::encode(detailed(64, 16), arithmetic, script);
    return jpegStrips(QSize(64, 16), 16, {strip});
}

// Each file here must be recognised as TIFF yet reported unsound, and reading and re-encoding must
// both refuse it.
const Real unchecked[] = {
    {"progressive-strip.tif", [] { return colourStrip(false, RvForgedJpeg::bandedScans(3, 2)); }},
    {"arithmetic-strip.tif", [] { return colourStrip(true, {}); }},
    {"one-component-a-scan.tif", [] {
         RvForgedJpeg::Script script(3);
         // jpeg_scan_info is libjpeg's scan description: one component, index c, coefficients 0 to
         // 63 and no successive approximation, so the three components come in three scans instead
         // of one interleaved scan.
         for (int c = 0; c < 3; ++c)
             script[size_t(c)] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
         return colourStrip(false, script);
     }},
    {"strip-taller-than-its-rows.tif", [] {
         // One JPEG of all 64 rows stands as the first strip while the strip height passed is 16.
         return jpegStrips(QSize(64, 64), 16, {encoded(detailed(64, 64), "jpeg")});
     }},
    {"strip-cut-short.tif", [] {
         // 8192 blocks, which take a kilobyte at least: a few hundred bytes are left.
         QImage flat(8192, 64, QImage::Format_Grayscale8);
         flat.fill(77);
         const QByteArray strip = encoded(flat, "jpeg").left(600);
         return jpegStrips(QSize(8192, 64), 64, {strip}, {{258, 3, {8}}, {262, 3, {1}}, {277, 3, {1}}, {530, 3, {1, 1}}});
     }},
    {"strip-without-its-bytes.tif", [] {
         const QByteArray strip = encoded(detailed(64, 16), "jpeg");
         // A 64 by 32 picture in two 16-row strips: the first a whole JPEG, the second only the
         // first 300 bytes of that same JPEG.
         return jpegStrips(QSize(64, 32), 16, {strip, strip.left(300)});
     }},
    {"old-style-without-stream.tif", [] {
         return jpegStrips(QSize(64, 16), 16, {encoded(detailed(64, 16), "jpeg")}, {{259, 3, {6}}});
     }},
    {"old-style-progressive.tif", [] {
         const QByteArray strip = RvForgedJpeg::encode(detailed(64, 16), false, RvForgedJpeg::bandedScans(3, 2));
         // The stream starts where the strip does, right after the header.
         return jpegStrips(QSize(64, 16), 16, {strip}, {{259, 3, {6}}, {513, 4, {8}}, {514, 4, {quint64(strip.size())}}});
     }},
};

// Qt's own reader with stored orientation applied; the default QSize is invalid, so without a size
// the picture is read whole, and a failed read gives a null QImage.
QImage toolkitRead(const QString& path, const QSize& size = QSize())
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read();
}

} // namespace

// QtTest runs initTestCase before the other slots, so every test reads the files it wrote into
// folder, which QTemporaryDir removes when the object is destroyed.
class TestRealPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatOfTheFirstBytes_data();
    void formatOfTheFirstBytes();
    void readAsTheToolkitReads_data();
    void readAsTheToolkitReads();
    void uncheckableJpegInTiffIsNoPicture_data();
    void uncheckableJpegInTiffIsNoPicture();
    void costsWhatThePictureHolds_data();
    void costsWhatThePictureHolds();
    void jpegDataEndAtItsEnd_data();
    void jpegDataEndAtItsEnd();

private:
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

void TestRealPictures::initTestCase()
{
    QVERIFY(folder.isValid());
    for (const Real& real : reals)
        QVERIFY2(!RvPictureBytes::write(path(real.name), real.make()).isEmpty(), real.name);
    for (const RvHostileFile& file : costly)
        QVERIFY2(!RvPictureBytes::write(path(file.name), file.make()).isEmpty(), file.name);
    for (const Real& file : unchecked)
        QVERIFY2(!RvPictureBytes::write(path(file.name), file.make()).isEmpty(), file.name);
    // progressive-strip-8000.tif is named by neither reals nor unchecked, so it comes from the
    // costly files; it must stay below 4096 bytes.
    QVERIFY(QFileInfo(path("progressive-strip-8000.tif")).size() < 4096);
    // JPEG inside TIFF as ImageMagick (through the TIFF library) writes it:
    // tables apart, each strip or tile a JPEG of its own.
    const QString source = path("source.png");
    QVERIFY(detailed(150, 100).save(source));
    // QProcess::execute returns -2 when the program cannot start and -1 when it crashes, so
    // without the converter these comparisons fail.
    QCOMPARE(QProcess::execute("convert", {source, "-compress", "JPEG", "-quality", "85", path("jpeg-strips.tif")}), 0);
    // A 64 by 64 tile grid over the 150 by 100 source gives three tiles across and two down, the
    // last column and row only partly filled.
    QCOMPARE(QProcess::execute("convert", {source, "-compress", "JPEG", "-define", "tiff:tile-geometry=64x64",
                                           path("jpeg-tiles.tif")}),
             0);
}

// Each row pairs a file's first bytes with the format formatOfHead must return, an empty array
// meaning none; heads holding zero bytes use the constructor with a length so they are not cut at
// the first zero.
void TestRealPictures::formatOfTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bigtiff, little-endian") << QByteArray("II+\0\x08\0\0\0\x10\0\0\0", 12) << QByteArray("tiff");
    QTest::newRow("bigtiff, big-endian") << QByteArray("MM\0+\0\x08\0\0\0\0\0\0", 12) << QByteArray("tiff");
    QTest::newRow("bigtiff of 4-byte offsets") << QByteArray("II+\0\x04\0\0\0", 8) << QByteArray();
    QTest::newRow("xbm") << QByteArray("#define a_width 8\n") << QByteArray("xbm");
    QTest::newRow("xbm after a comment") << QByteArray("/* a\n  b */\n#define a_width 8\n") << QByteArray("xbm");
    QTest::newRow("xbm after a blank line") << QByteArray("\n\n#define a_width 8") << QByteArray("xbm");
    // A leading comment followed by an #include line is not XBM even though a width define
    // follows, and in the next row, define-like text without "#define" is not either.
    QTest::newRow("c file") << QByteArray("/* a */\n#include <x.h>\n#define a_width 8\n") << QByteArray();
    QTest::newRow("text") << QByteArray("a_width 8\na_height 8\n") << QByteArray();
    QTest::newRow("xpm") << QByteArray("/* XPM */\nstatic char* a[] = {") << QByteArray("xpm");
}

void TestRealPictures::formatOfTheFirstBytes()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, format);
    QCOMPARE(RvPictureFormats::formatOfHead(head), format);
}

void TestRealPictures::readAsTheToolkitReads_data()
{
    QTest::addColumn<QString>("name");
    for (const Real& real : reals)
        QTest::newRow(real.name) << QString::fromLatin1(real.name);
    for (const char* name : realByTools)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The toolkit's reading is the reference: the full read must match it pixel for pixel, the 280 by
// 210 thumbnail must stay close to a scale of it that ignores aspect, and a re-encoding must
// decode to the same pixels.
void TestRealPictures::readAsTheToolkitReads()
{
    QFETCH(QString, name);
    const QImage expected = toolkitRead(path(name));
    QVERIFY2(!expected.isNull(), "the toolkit reads it");
    QVERIFY(!RvPictureFormats::formatOf(path(name)).isEmpty());

    QCOMPARE(rvPicturePixels(RvPictureFormats::read(path(name))), rvPicturePixels(expected));
    const QImage thumbnail = RvFileRecord::readThumbnail(path(name)).unpack();
    QCOMPARE(thumbnail.size(), QSize(280, 210));
    // The tolerance of 12 allows for a different scaling filter between thumbnail and reference.
    const double off = rvMeanDifference(thumbnail, expected.scaled(280, 210, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY2(off < 12, qPrintable(QString::number(off)));

    QFile source(path(name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, path("copy.png"), 90);
    QCOMPARE(copy.status, RvPictureFormats::Reencoding::Encoded);
    QCOMPARE(rvPicturePixels(QImage::fromData(copy.bytes)), rvPicturePixels(expected));
}

void TestRealPictures::uncheckableJpegInTiffIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    for (const Real& file : unchecked)
        QTest::newRow(file.name) << QString::fromLatin1(file.name);
}

void TestRealPictures::uncheckableJpegInTiffIsNoPicture()
{
    QFETCH(QString, name);
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // check leaves the device at its start, as jpegDataEndAtItsEnd requires, so the same QFile
    // goes on to reencode.
    const RvPictureFormats::Checked checked = RvPictureFormats::check(&file);
    QCOMPARE(checked.format, QByteArray("tiff"));
    QVERIFY(!checked.header.sound);
    QVERIFY(RvPictureFormats::read(path(name), QSize(280, 210)).isNull());
    QCOMPARE(RvPictureFormats::reencode(&file, path("copy.png"), 90).status, RvPictureFormats::Reencoding::NotAPicture);
}

void TestRealPictures::costsWhatThePictureHolds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    for (const RvHostileFile& file : costly) {
        for (const char* task : {"thumbnail", "reencode"})
            QTest::addRow("%s %s", file.name, task) << QString::fromLatin1(file.name) << task;
    }
}

void TestRealPictures::costsWhatThePictureHolds()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    RvChildCost cost = rvRunPictureTask(task, path(name), path("reencoded-" + name));
    // The cost is logged before the checks, so it appears even when a check fails.
    qInfo("%s %s: %s", qPrintable(name), qPrintable(task), qPrintable(rvCostText(cost)));
    QCOMPARE(cost.exitCode, 3);
    QVERIFY2(rvCheap(&cost), qPrintable(rvCostText(cost)));
}

void TestRealPictures::jpegDataEndAtItsEnd_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("dataBytes");
    QTest::addColumn<bool>("sound");
    const QByteArray padded = paddedArithmetic();
    const int all = padded.size();
    // Everything up to and including the first end marker 0xff 0xd9: the coded picture without the
    // padding after it.
    const QByteArray arithmetic = padded.left(padded.indexOf(QByteArray("\xff\xd9", 2)) + 2);
    // The data end at the end marker, not at the file's end, and the trailing zeros make the file
    // unsound.
    QTest::newRow("zeros after the end") << padded << all << int(arithmetic.size()) << false;
    // The end marker is replaced by a start-marker sequence and the whole padded file, so the data
    // must end where the inserted bytes begin, arithmetic.size() - 2.
    const QByteArray restarted = arithmetic.left(arithmetic.size() - 2) + QByteArray("\xff\xd8\xff\xe0", 4) + padded;
    QTest::newRow("a start marker in the data") << restarted << all << int(arithmetic.size() - 2) << false;
    // The coded data without their end, then bytes the device never gives.
    const int cut = int(arithmetic.size()) - 2;
    QTest::newRow("cut while it is read") << padded << cut << cut << false;
    const QByteArray photo = encoded(detailed(640, 480), "jpeg");
    QTest::newRow("a photo") << photo << all << int(photo.size()) << true;
    // Cut at 20000 bytes, the photo stays sound and its data length is those 20000 bytes.
    QTest::newRow("a photo cut short") << photo.left(20000) << all << 20000 << true;
    const QByteArray tiny = grey(8, 8);
    QTest::newRow("a tiny picture") << tiny << all << int(tiny.size()) << true;
}

void TestRealPictures::jpegDataEndAtItsEnd()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, given);
    QFETCH(int, dataBytes);
    QFETCH(bool, sound);
    // The device serves the bytes up to the given limit; afterwards the format, soundness and data
    // length must match and the device must be back at position 0.
    RvCutDevice device(jpeg, given);
    const RvPictureFormats::Checked checked = RvPictureFormats::check(&device);
    QCOMPARE(checked.format, QByteArray("jpeg"));
    QCOMPARE(checked.header.sound, sound);
    QCOMPARE(checked.header.dataBytes, qint64(dataBytes));
    QCOMPARE(device.pos(), qint64(0));
}

RV_TEST_MAIN_WITH_CHILD_TASKS(TestRealPictures)

#include "tst_realpictures.moc"
