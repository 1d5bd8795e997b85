// Pictures other than JPEG whose cost is not bounded by their memory alone:
// text chunks that inflate, run-length and LZW data that paint far more than
// they hold, sizes whose products overflow, and files cut short while they are
// read. Each costs what it really holds; and low-depth pictures larger than the
// toolkit's own limit are still pictures.
#include "core/filerecord.h"
#include "pictures/pictureformats.h"
#include "support/childcost.h"
#include "support/cutdevice.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace RvPictureBytes;

using Hostile = RvHostileFile;
const auto& hostiles = RvHostileFiles::otherFormats;
const auto& texts = RvHostileFiles::textPngs;

using CutDevice = RvCutDevice;

} // namespace

// Test slots that share one temporary folder: initTestCase writes every file there, and each later
// slot reads those files back by name, so it must run first.
class TestHostileFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileFileIsNoPicture_data();
    void hostileFileIsNoPicture();
    void costsWhatTheFileHolds_data();
    void costsWhatTheFileHolds();
    void textChunksAreNeverInflated_data();
    void textChunksAreNeverInflated();
    void tiffCutShortInItsStripTable();
    void lowDepthPicturesAboveTheToolkitLimit_data();
    void lowDepthPicturesAboveTheToolkitLimit();

private:
    // Joins a bare file name onto the temporary folder, so names in the data tables stay short.
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    // The A4 page at 600 dpi the bilevel scans show, and the grey and palette pictures.
    QImage page;
    QImage grey;
    QImage palette;
};

// Writes the hostile and text-chunk files, then the large low-depth pictures; the bilevel TIFF and
// GIF come from the external convert program, which must be on the path and exit with 0.
void TestHostileFormats::initTestCase()
{
    QVERIFY(folder.isValid());
    for (const Hostile& hostile : hostiles)
        QVERIFY2(!write(path(hostile.name), hostile.make()).isEmpty(), hostile.name);
    for (const Hostile& text : texts)
        QVERIFY2(!write(path(text.name), text.make()).isEmpty(), text.name);
    // Both files must stay small on disk, so any large time or memory measured later comes from
    // what they declare or inflate to, not from their size.
    QVERIFY(QFileInfo(path("rle8-8388648x30.bmp")).size() < 3000);
    QVERIFY(QFileInfo(path("ztxt-287k.png")).size() < 300 * 1024);

    page = QImage(4960, 7016, QImage::Format_Mono);
    // Sets every pixel to index 1 as the background before the shapes are drawn in black.
    page.fill(1);
    {
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 9));
        painter.setBrush(Qt::black);
        painter.drawRect(400, 600, 4100, 100);
        painter.drawEllipse(QPoint(2480, 3500), 1200, 900);
        // Forty slanted strokes, 120 pixels apart: stroke 0 runs straight down from (500,1000) to
        // (500,1060), and stroke 39 ends at (4283,5740), still inside the page.
        for (int line = 0; line < 40; ++line)
            painter.drawLine(500, 1000 + 120 * line, 500 + 97 * line, 1060 + 120 * line);
    }
    QVERIFY(QImageWriter(path("scan.pbm")).write(page));
    QVERIFY(QImageWriter(path("scan.png")).write(page));
    // A G4 fax TIFF and a GIF, as scanners write them.
    QCOMPARE(QProcess::execute("convert", {path("scan.pbm"), "-compress", "Group4", path("scan.tif")}), 0);
    // Group 4 keeps the mostly blank page small; the 64 KB bound checks that the scan really was
    // fax-compressed.
    QVERIFY(QFileInfo(path("scan.tif")).size() < 64 * 1024);
    QCOMPARE(QProcess::execute("convert", {path("scan.pbm"), path("scan.gif")}), 0);

    // A 6000x6000 grey picture, 36,000,000 bytes, with a pattern that does not repeat simply: at
    // x=100, y=200 the value is (700 + 2600 + 156) & 255 = 128.
    grey = QImage(6000, 6000, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = uchar((x * 7 + y * 13 + ((x * y) >> 7)) & 255);
    }
    QImageWriter greyWriter(path("grey.tif"));
    // Compression 1 asks the Qt TIFF writer for LZW, so the grey TIFF holds compressed strips
    // rather than raw bytes.
    greyWriter.setCompression(1);
    QVERIFY(greyWriter.write(grey));
    // The same bytes as indices into a colour table.
    palette = QImage(grey.size(), QImage::Format_Indexed8);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(palette.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    QList<QRgb> colours;
    // Entry i maps to (i, 255-i, 7i mod 256); for example, index 40 gives (40, 215, 24).
    for (int i = 0; i < 256; ++i)
        colours << qRgb(i, 255 - i, (i * 7) & 255);
    palette.setColorTable(colours);
    QVERIFY(QImageWriter(path("palette.png")).write(palette));
}

void TestHostileFormats::hostileFileIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    for (const Hostile& hostile : hostiles)
        QTest::newRow(hostile.name) << QString::fromLatin1(hostile.name);
}

// The format must still be recognised, so the refusal comes from the reader and not from an
// unknown header; reading, thumbnailing and re-encoding must all refuse it.
void TestHostileFormats::hostileFileIsNoPicture()
{
    QFETCH(QString, name);
    QVERIFY(!RvPictureFormats::formatOf(path(name)).isEmpty());
    QVERIFY(RvPictureFormats::read(path(name), QSize(280, 210)).isNull());
    RvFileRecord record(name, folder.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    QFile source(path(name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The target keeps the source's suffix, so the re-encoding is attempted into the same format.
    QCOMPARE(RvPictureFormats::reencode(&source, path("out." + QFileInfo(name).suffix()), 50).status,
             RvPictureFormats::Reencoding::NotAPicture);
}

// Each file is run both as a thumbnail and as a re-encoding; hostile files must fail with exit
// code 3, while text PNGs must succeed with 0.
void TestHostileFormats::costsWhatTheFileHolds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("exitCode");
    for (const Hostile& hostile : hostiles) {
        for (const char* task : {"thumbnail", "reencode"})
            QTest::addRow("%s %s", hostile.name, task) << QString::fromLatin1(hostile.name) << task << 3;
    }
    for (const Hostile& text : texts) {
        for (const char* task : {"thumbnail", "reencode"})
            QTest::addRow("%s %s", text.name, task) << QString::fromLatin1(text.name) << task << 0;
    }
}

void TestHostileFormats::costsWhatTheFileHolds()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    QFETCH(int, exitCode);
    QStringList arguments{task, path(name)};
    if (task == QLatin1String("reencode"))
        arguments << path("reencoded-" + name) << "60";
    // The work runs in a child process, so its time and peak memory are measured apart from the
    // test itself.
    RvChildCost cost = rvRunChild(arguments);
    QCOMPARE(cost.exitCode, exitCode);
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    QVERIFY2(rvWithinSeconds(&cost, 1.0), qPrintable(QString("%1 s").arg(cost.seconds)));
    // 300 << 20 is 314,572,800 bytes; << binds tighter than <, so the shift happens before the
    // comparison.
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
}

void TestHostileFormats::textChunksAreNeverInflated_data()
{
    QTest::addColumn<QString>("name");
    for (const Hostile& text : texts)
        QTest::newRow(text.name) << QString::fromLatin1(text.name);
}

// Each text PNG must read as its plain 64x48 picture, with no text keys taken from its chunks, and
// its copy must stay under 64 KB.
void TestHostileFormats::textChunksAreNeverInflated()
{
    QFETCH(QString, name);
    // The picture itself is read as if the text were not there.
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QImage image = RvPictureFormats::read(&file);
    QCOMPARE(image.size(), QSize(64, 48));
    // At (63,47) the expected blue is 63*47 = 2961, and 2961 & 255 = 145.
    QCOMPARE(image.pixel(63, 47), qRgb(252, 235, (63 * 47) & 255));
    QVERIFY(image.textKeys().isEmpty());
    RvFileRecord record(name, folder.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    // The read consumed the device, so it is rewound before re-encoding from the start.
    QVERIFY(file.seek(0));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&file, path("copy-" + name), 90);
    QCOMPARE(copy.status, RvPictureFormats::Reencoding::Encoded);
    QVERIFY(copy.bytes.size() < 64 * 1024);
}

void TestHostileFormats::tiffCutShortInItsStripTable()
{
    // A strip table far beyond the first bytes, of which the device gives
    // only the start: no byte it did not give may be read.
    const int strips = 4096;
    const quint32 table = 100000;
    auto entry = [](int tag, int type, quint32 count, quint32 value) {
        return little(tag, 2) + little(type, 2) + little(count, 4) + little(value, 4);
    };
    // A little-endian TIFF with six directory entries: width 64, length 4096, one row per strip,
    // and offset and byte-count tables at 100000 and 116384.
    QByteArray bytes = QByteArray("II*\0", 4) + little(8, 4) + little(6, 2) + entry(256, 4, 1, 64)
                       + entry(257, 4, 1, strips) + entry(262, 3, 1, 1) + entry(273, 4, strips, table)
                       + entry(278, 4, 1, 1) + entry(279, 4, strips, table + 4 * strips) + little(0, 4);
    // The header is 8 + 2 + 6*12 + 4 = 86 bytes, so 99,914 zero bytes pad it out to the offset
    // table.
    bytes += QByteArray(int(table) - bytes.size(), '\0');
    for (int i = 0; i < strips; ++i)
        bytes += little(table + 8 * strips + 64 * i, 4);
    for (int i = 0; i < strips; ++i)
        bytes += little(64, 4);
    bytes += QByteArray(64 * strips, '\x55');
    // The first cut gives 10 bytes of the offset table; the second gives the whole offset table
    // and 6 bytes of the byte-count table. Both must be refused without reading past the end.
    for (const qint64 given : {qint64(table) + 10, qint64(table) + 4 * strips + 6}) {
        CutDevice device(bytes, given);
        QVERIFY(!RvPictureFormats::check(&device).isPicture());
        QVERIFY(RvPictureFormats::read(&device).isNull());
    }
    // The whole file is a picture.
    CutDevice whole(bytes, bytes.size());
    QVERIFY(RvPictureFormats::check(&whole).isPicture());
    // Uncut, the same bytes read as 64 pixels wide and one row per strip, 4096 tall.
    QCOMPARE(RvPictureFormats::read(&whole).size(), QSize(64, strips));
}

void TestHostileFormats::lowDepthPicturesAboveTheToolkitLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("source");
    QTest::newRow("bilevel g4 tiff") << "scan.tif" << 0;
    QTest::newRow("bilevel png") << "scan.png" << 0;
    QTest::newRow("pbm") << "scan.pbm" << 0;
    QTest::newRow("bilevel gif") << "scan.gif" << 0;
    QTest::newRow("grey tiff") << "grey.tif" << 1;
    QTest::newRow("palette png") << "palette.png" << 2;
}

void TestHostileFormats::lowDepthPicturesAboveTheToolkitLimit()
{
    QFETCH(QString, name);
    QFETCH(int, source);
    // The source column picks the reference picture drawn in initTestCase: 0 is the page, 1 the
    // grey picture and 2 the palette picture.
    const QImage& expected = source == 0 ? page : source == 1 ? grey : palette;
    RvFileRecord record(name, folder.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    QCOMPARE(record.thumbnail.pixmap(QSize(280, 210)).size(), QSize(280, 210));

    // Re-encoded as the copy engine does, sized first, in a child process.
    // GIF is only read: its copy is a PNG.
    const QString target = path("reencoded-" + QString(name).replace(".gif", ".png"));
    QCOMPARE(rvRunChild({"reencode", path(name), target, "90"}).exitCode, 0);
    QImage copy = RvPictureFormats::read(target);
    QCOMPARE(copy.size(), expected.size());
    // Palette pictures are compared as RGB32, since the copy need not keep the same colour table;
    // the other pictures are compared in their own format.
    const QImage::Format compared = source == 2 ? QImage::Format_RGB32 : expected.format();
    copy = copy.convertToFormat(compared);
    // Any colour space the read attached is dropped, so only the pixels and the format decide the
    // comparison.
    copy.setColorSpace(QColorSpace());
    QVERIFY(copy == expected.convertToFormat(compared));
}

RV_TEST_MAIN_WITH_CHILD_TASKS(TestHostileFormats)

#include "tst_hostileformats.moc"
