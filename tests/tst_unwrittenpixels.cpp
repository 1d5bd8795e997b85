// Pictures whose reader leaves pixels unwritten (run-length data that ends
// early, planes the toolkit's reader skips) and writers that store bytes they
// never set: thumbnails, previews and copies must not depend on what the
// memory held, which could be pieces of other pictures.
#include "pictures/pictureformats.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"
#include "support/tiffbytes.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using RvPictureBytes::little;

// A BMP of `colours` palette entries, colour i a shade of red (0 black).
QByteArray paletteBmp(qint32 width, qint32 height, int bits, int compression, int colours, const QByteArray& pixels)
{
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette += little(quint32(i * 16) << 16, 4);
    const quint32 offset = 14 + 40 + quint32(palette.size());
    return QByteArray("BM") + little(offset + quint32(pixels.size()), 4) + little(0, 4) + little(offset, 4)
           + little(40, 4) + little(quint32(width), 4) + little(quint32(height), 4) + little(1, 2)
           + little(quint32(bits), 2) + little(quint32(compression), 4) + little(quint32(pixels.size()), 4)
           + little(2835, 4) + little(2835, 4) + little(quint32(colours), 4) + little(0, 4) + palette + pixels;
}

// 64x32, bottom-up: a black bottom row, then half a row of colour 3, then the
// data ends without its end marker.
QByteArray cutRle8()
{
    return paletteBmp(64, 32, 8, 1, 16, QByteArray("\x40\x00\x00\x00\x20\x03", 6));
}

// 120 bytes: a 5x3 RLE4 picture whose data ends before its first pixel.
QByteArray emptyRle4()
{
    return paletteBmp(5, 3, 4, 2, 16, QByteArray("\x00\x01", 2));
}

// A whole RLE8 picture of 4 colours: nothing is left unwritten.
QByteArray wholeRle8()
{
    QByteArray pixels;
    for (int y = 0; y < 32; ++y)
        pixels += QByteArray(1, '\x40') + char(y % 4) + QByteArray("\x00\x00", 2);
    return paletteBmp(64, 32, 8, 1, 4, pixels + QByteArray("\x00\x01", 2));
}

// 16 bits a sample in planes of their own, which the toolkit's reader reads
// as if they were interleaved: it fills the first third (or quarter) of each
// row and leaves the rest.
QByteArray planarTiff(bool alpha)
{
    RvTiffBytes::Picture layout;
    layout.width = 120;
    layout.height = 40;
    layout.bitsPerSample = 16;
    layout.samples = alpha ? 4 : 3;
    layout.alpha = alpha;
    layout.photometric = 2;
    layout.planar = 2;
    layout.rowsPerStrip = 40;
    for (int plane = 0; plane < layout.samples; ++plane)
        layout.strips.append(QByteArray(120 * 40 * 2, char(0x30 + 0x20 * plane)));
    return RvTiffBytes::picture(layout);
}

// One bit a pixel, rows that end inside a byte and (for BMP) padding bytes:
// the toolkit's writers copy whole bytes of their own buffers.
QByteArray bilevelBmp()
{
    const int width = 1001, height = 24, stride = (width + 31) / 32 * 4;
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < (width + 7) / 8; ++x)
            row[x] = char(x * 7 + y);
        // The file's own last bits and padding: the reader drops them.
        row[(width + 7) / 8 - 1] = char(0x80);
        pixels += row;
    }
    return paletteBmp(width, height, 1, 0, 2, pixels);
}

QByteArray bilevelTiff()
{
    QByteArray pixels;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 126; ++x)
            pixels += char(x == 125 ? 0x80 : x * 5 + y);
    return RvTiffBytes::picture(1001, 24, 1, 0, pixels);
}

// A palette TIFF of 16 colours: the writer stores 256.
QByteArray paletteTiff()
{
    QByteArray pixels;
    for (int i = 0; i < 150 * 20; ++i)
        pixels += char(i * 37);
    return RvTiffBytes::picture(300, 20, 4, 3, pixels);
}

struct Fixture
{
    const char* name;
    QByteArray (*make)();
};

const Fixture fixtures[] = {
    {"cut-rle8.bmp", cutRle8},
    {"empty-rle4.bmp", emptyRle4},
    {"whole-rle8.bmp", wholeRle8},
    {"planar-rgb.tif", [] { return planarTiff(false); }},
    {"planar-rgba.tif", [] { return planarTiff(true); }},
    {"bilevel.bmp", bilevelBmp},
    {"bilevel.tif", bilevelTiff},
    {"palette.tif", paletteTiff},
};

// Dirties the small blocks the allocator hands out from its thread cache,
// which its own perturbation never fills.
void dirtySmallBlocks(int byte)
{
    std::vector<void*> blocks;
    for (size_t size = 8; size <= 1100; size += 8) {
        for (int i = 0; i < 8; ++i) {
            void* block = std::malloc(size);
            std::memset(block, byte, size);
            blocks.push_back(block);
        }
    }
    for (void* block : blocks)
        std::free(block);
}

// perturbed BYTE thumbnail|read PATH OUT: the picture's pixels to OUT as PNG;
// perturbed BYTE reencode PATH TARGET: the re-encoded copy to TARGET. New
// memory is filled with BYTE first, as a long-running program's would hold
// whatever came before.
bool perturbedChild(int argc, char** argv, int* exitCode)
{
    if (argc < 7 || std::strcmp(argv[1], "--child") != 0 || std::strcmp(argv[2], "perturbed") != 0)
        return false;
    const int byte = std::atoi(argv[3]);
    ::mallopt(M_PERTURB, byte);
    dirtySmallBlocks(byte);
    QCoreApplication application(argc, argv);
    const QString task = QString::fromLatin1(argv[4]);
    const QString path = QFile::decodeName(argv[5]);
    const QString out = QFile::decodeName(argv[6]);
    *exitCode = 3;
    if (task == QLatin1String("reencode")) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            return true;
        const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, out, 60);
        QFile target(out);
        if (copy.status == RvPictureFormats::Reencoding::Encoded && target.open(QIODevice::WriteOnly)
            && target.write(copy.bytes) == copy.bytes.size())
            *exitCode = 0;
    } else {
        const QImage image = RvPictureFormats::read(path, task == QLatin1String("thumbnail") ? QSize(280, 210) : QSize());
        // The pixels alone, in one format: the PNG writer stores every byte it is given.
        if (!image.isNull() && image.convertToFormat(QImage::Format_RGBA64).save(out, "png"))
            *exitCode = 0;
    }
    return true;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUnwrittenPixels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameEveryTime_data();
    void sameEveryTime();
    void unwrittenPixelsAreWhiteOrTransparent_data();
    void unwrittenPixelsAreWhiteOrTransparent();
    void wholePalettePictureKeepsItsPalette();
    void corpusPicturesAreTheSameEveryTime_data();
    void corpusPicturesAreTheSameEveryTime();

private:
    QString path(const QString& name) const { return folder.filePath(name); }
    QTemporaryDir folder;
};

void TestUnwrittenPixels::initTestCase()
{
    QVERIFY(folder.isValid());
    for (const Fixture& fixture : fixtures)
        QVERIFY2(!RvPictureBytes::write(path(fixture.name), fixture.make()).isEmpty(), fixture.name);
    QCOMPARE(QFileInfo(path("empty-rle4.bmp")).size(), 120);
}

void TestUnwrittenPixels::sameEveryTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    for (const Fixture& fixture : fixtures) {
        for (const char* task : {"thumbnail", "read", "reencode"})
            QTest::addRow("%s %s", fixture.name, task) << QString::fromLatin1(fixture.name) << task;
    }
}

void TestUnwrittenPixels::sameEveryTime()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    // Two children whose allocators fill new memory with different bytes.
    QByteArrayList outputs;
    for (const char* byte : {"90", "165"}) {
        const QString out = path(QString("%1-%2-%3.%4").arg(task, byte, QFileInfo(name).completeBaseName(),
                                                             task == "reencode" ? QFileInfo(name).suffix() : "png"));
        const RvChildCost cost = rvRunChild({"perturbed", byte, task, path(name), out});
        QCOMPARE(cost.exitCode, 0);
        outputs.append(contents(out));
        QVERIFY(!outputs.last().isEmpty());
    }
    QVERIFY2(outputs[0] == outputs[1], "the output shows what the memory held");
}

void TestUnwrittenPixels::unwrittenPixelsAreWhiteOrTransparent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("written");
    QTest::addColumn<QRgb>("writtenColour");
    QTest::addColumn<QPoint>("unwritten");
    QTest::addColumn<QRgb>("unwrittenColour");
    const QRgb white = qRgb(255, 255, 255);
    QTest::newRow("rle8 that ends early") << "cut-rle8.bmp" << QPoint(63, 31) << qRgb(0, 0, 0) << QPoint(40, 20) << white;
    QTest::newRow("rle8, the half row") << "cut-rle8.bmp" << QPoint(31, 30) << qRgb(48, 0, 0) << QPoint(0, 0) << white;
    QTest::newRow("rle4 without a pixel") << "empty-rle4.bmp" << QPoint(-1, -1) << QRgb(0) << QPoint(4, 2) << white;
    QTest::newRow("planar rgb") << "planar-rgb.tif" << QPoint(0, 39) << qRgb(0x30, 0x30, 0x30) << QPoint(119, 0) << white;
    QTest::newRow("planar rgba") << "planar-rgba.tif" << QPoint(0, 0) << qRgba(0x30, 0x30, 0x30, 0x30) << QPoint(60, 20)
                                 << qRgba(0, 0, 0, 0);
}

void TestUnwrittenPixels::unwrittenPixelsAreWhiteOrTransparent()
{
    QFETCH(QString, name);
    QFETCH(QPoint, written);
    QFETCH(QRgb, writtenColour);
    QFETCH(QPoint, unwritten);
    QFETCH(QRgb, unwrittenColour);
    const QImage whole = RvPictureFormats::read(path(name));
    QVERIFY(!whole.isNull());
    if (written.x() >= 0)
        QCOMPARE(QColor(whole.pixelColor(written)).rgba(), writtenColour);
    QCOMPARE(QColor(whole.pixelColor(unwritten)).rgba(), unwrittenColour);
    // And the thumbnail there, away from what was written.
    const QImage thumbnail = RvPictureFormats::read(path(name), QSize(280, 210));
    QVERIFY(!thumbnail.isNull());
    const QPoint corner(unwritten.x() * 279 / qMax(1, whole.width() - 1), unwritten.y() * 209 / qMax(1, whole.height() - 1));
    QCOMPARE(thumbnail.pixelColor(corner).rgba(), unwrittenColour);
}

void TestUnwrittenPixels::wholePalettePictureKeepsItsPalette()
{
    // Only a picture with unwritten pixels gets the white entry.
    const QImage whole = RvPictureFormats::read(path("whole-rle8.bmp"));
    QCOMPARE(whole.format(), QImage::Format_Indexed8);
    QCOMPARE(whole.colorCount(), 4);
    QImageReader reader(path("whole-rle8.bmp"));
    QCOMPARE(whole, reader.read());
    const QImage cut = RvPictureFormats::read(path("cut-rle8.bmp"));
    QCOMPARE(cut.colorCount(), 256);
    QCOMPARE(cut.color(3), qRgb(48, 0, 0));
}

void TestUnwrittenPixels::corpusPicturesAreTheSameEveryTime_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("task");
    for (const char* file : {"bmpsuite/badrle.bmp", "bmpsuite/badrle4.bmp", "bmpsuite/pal8rlecut.bmp",
                             "bmpsuite/pal8badindex.bmp", "pillow/tiff_strip_planar_16bit_RGB.tiff",
                             "pillow/tiff_strip_planar_16bit_RGBa.tiff"}) {
        for (const char* task : {"thumbnail", "reencode"})
            QTest::addRow("%s %s", file, task) << QString::fromLatin1(file) << task;
    }
}

void TestUnwrittenPixels::corpusPicturesAreTheSameEveryTime()
{
    QFETCH(QString, file);
    QFETCH(QString, task);
    const QString corpus = rvCorpusFolder();
    if (corpus.isEmpty())
        QSKIP("no picture corpus beside the source tree (QUORVIX_CORPUS_DIR names its folder)");
    const QString source = corpus + QLatin1Char('/') + file;
    QVERIFY2(QFileInfo::exists(source), qPrintable(source));
    QByteArrayList outputs;
    for (const char* byte : {"90", "165"}) {
        const QString out =
            path(QString("corpus-%1-%2.%3").arg(task, byte, task == "reencode" ? QFileInfo(file).suffix() : "png"));
        QCOMPARE(rvRunChild({"perturbed", byte, task, source, out}).exitCode, 0);
        outputs.append(contents(out));
    }
    QVERIFY2(outputs[0] == outputs[1], "the output shows what the memory held");
}

RV_TEST_MAIN_WITH_OWN_CHILD_TASKS(TestUnwrittenPixels, perturbedChild)

#include "tst_unwrittenpixels.moc"
