// JPEG files that cost far more than they hold: scans by the hundred that
// each walk every block of a huge declared picture, arithmetic-coded data that
// ends at once and reads as zeros, and turned photos that must be held whole.
// None may cost more than a moment; real progressive photos still read, and a
// turned photo is re-encoded as it always was.
#include "core/filerecord.h"
#include "pictures/jpegcodec.h"
#include "pictures/pictureformats.h"
#include "support/childcost.h"
#include "support/forgedjpeg.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"
#include "support/twincost.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace RvForgedJpeg;
using RvHostileFiles::detailed;
using RvHostileFiles::emptySegments;
using RvHostileFiles::flat;

namespace {

using Forged = RvHostileFile;
const auto& forged = RvHostileFiles::forgedJpegs;

// A JPEG with the metadata the toolkit keeps: densities that differ, a
// comment, an ICC profile for colour, and an EXIF orientation.
QByteArray withMetadata(QByteArray jpeg, bool colour, int orientation)
{
    // In place of the encoder's JFIF segment (none for CMYK): dots per inch.
    if (jpeg.mid(6, 5) == QByteArray("JFIF", 5))
        jpeg.remove(2, 2 + qFromBigEndian<quint16>(jpeg.constData() + 4));
    QByteArray extra = segment(0xe0, QByteArray("JFIF\0\1\1\1\1\x2c\0\x96\0\0", 14));
    extra += segment(0xfe, "Title: Harbour at dusk");
    if (colour) {
        const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        extra += segment(0xe2, QByteArray("ICC_PROFILE", 12) + char(1) + char(1) + profile);
    }
    jpeg.insert(2, extra);
    return orientation == 1 ? jpeg : RvPhotoFixtures::withOrientation(jpeg, orientation);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString costText(const RvChildCost& cost)
{
    return QString("%1 s, %2 MB").arg(cost.seconds).arg(cost.peakBytes >> 20);
}

// Child tasks of this test: the codec alone, told where the picture's data
// ends, as the header check finds it.
//   codec-thumbnail PATH DATABYTES, codec-reencode PATH DATABYTES
bool codecTask(int argc, char** argv, int* exitCode)
{
    if (argc < 5 || std::strcmp(argv[1], "--child") != 0 || std::strncmp(argv[2], "codec-", 6) != 0)
        return false;
    *exitCode = 3;
    QFile file(QFile::decodeName(argv[3]));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const qint64 dataBytes = QByteArray(argv[4]).toLongLong();
    const qint64 whole = qint64(1) << 30, reduced = qint64(256) << 20;
    if (std::strcmp(argv[2], "codec-thumbnail") == 0) {
        if (!RvJpegCodec::read(&file, QSize(280, 210), {whole, reduced, dataBytes}).isNull())
            *exitCode = 0;
    } else {
        QByteArray bytes;
        if (RvJpegCodec::transcode(&file, 60, {whole, whole, dataBytes}, &bytes) == RvJpegCodec::Transcoded)
            *exitCode = 0;
    }
    return true;
}

// The cost of a child task asserted where it means something: under a
// second and 300 MB.
void verifyCheap(RvChildCost cost)
{
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    QVERIFY2(rvWithinSeconds(&cost, 1.0), qPrintable(costText(cost)));
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(costText(cost)));
}

} // namespace

class TestHostileJpeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void forgedJpegIsNoPicture_data();
    void forgedJpegIsNoPicture();
    void forgedJpegCostsLittle_data();
    void forgedJpegCostsLittle();
    void paddedJpegCostsLittle_data();
    void paddedJpegCostsLittle();
    void manySegmentsStillRead_data();
    void manySegmentsStillRead();
    void blankEndedArithmeticPhotoReads_data();
    void blankEndedArithmeticPhotoReads();
    void progressivePhotoStillReads_data();
    void progressivePhotoStillReads();
    void turnedPhotoReencodesAsBefore_data();
    void turnedPhotoReencodesAsBefore();
    void hugeTurnedPictureIsBounded();
    void fileChangedBetweenBandsIsRefused();
    void turnedCopyCostsAboutItsTwin_data();
    void turnedCopyCostsAboutItsTwin();

private:
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

void TestHostileJpeg::initTestCase()
{
    QVERIFY(folder.isValid());
    for (const Forged& file : forged)
        QVERIFY2(write(path(file.name), file.make()), file.name);
    // As small as the files they stand for.
    QVERIFY(QFileInfo(path("scans-499-22000-grey.jpg")).size() < 10 * 1024);
    QVERIFY(QFileInfo(path("arithmetic-65500-grey.jpg")).size() < 200);
    QVERIFY(QFileInfo(path("arithmetic-16000-turned.jpg")).size() < 400);
    QCOMPARE(scans(fileBytes(path("scans-499-8000-grey.jpg"))), 499);
    QCOMPARE(scans(fileBytes(path("scans-501-8000-grey.jpg"))), 501);
    QCOMPARE(scans(fileBytes(path("scans-500-4000-colour.jpg"))), 500);
}

void TestHostileJpeg::forgedJpegIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    for (const Forged& file : forged)
        QTest::newRow(file.name) << QString::fromLatin1(file.name);
}

void TestHostileJpeg::forgedJpegIsNoPicture()
{
    QFETCH(QString, name);
    QCOMPARE(RvPictureFormats::formatOf(path(name)), QByteArray("jpeg"));
    QVERIFY(RvPictureFormats::read(path(name), QSize(280, 210)).isNull());
    QVERIFY(RvPictureFormats::read(path(name)).isNull());
    RvFileRecord record(name, folder.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    QFile source(path(name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    for (const char* target : {"out.jpg", "out.png"}) {
        QVERIFY(source.seek(0));
        QCOMPARE(RvPictureFormats::reencode(&source, path(target), 50).status,
                 RvPictureFormats::Reencoding::NotAPicture);
    }
}

void TestHostileJpeg::forgedJpegCostsLittle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    for (const Forged& file : forged) {
        for (const char* task : {"thumbnail", "reencode"})
            QTest::addRow("%s %s", file.name, task) << QString::fromLatin1(file.name) << task;
    }
}

void TestHostileJpeg::forgedJpegCostsLittle()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    QStringList arguments{task, path(name)};
    if (task == QLatin1String("reencode"))
        arguments << path("reencoded-" + name) << "60";
    const RvChildCost cost = rvRunChild(arguments);
    QCOMPARE(cost.exitCode, 3);
    qInfo("%s %s: %s", qPrintable(name), qPrintable(task), qPrintable(costText(cost)));
    verifyCheap(cost);
}

void TestHostileJpeg::paddedJpegCostsLittle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("task");
    const std::pair<const char*, int> files[] = {
        {"arithmetic-65500-grey.jpg", 262 << 10},
        {"refinement-22000-grey.jpg", 4 << 20},
        {"refinement-5792-grey.jpg", 4 << 20},
        {"refinement-11000-padded.jpg", 4 << 20},
        {"scans-499-8000-grey.jpg", 4 << 20},
    };
    for (const auto& [name, padding] : files) {
        for (const char* task : {"codec-thumbnail", "codec-reencode"})
            QTest::addRow("%s %s", name, task) << QString::fromLatin1(name) << padding << task;
    }
}

void TestHostileJpeg::paddedJpegCostsLittle()
{
    QFETCH(QString, name);
    QFETCH(int, padding);
    QFETCH(QString, task);
    // Bytes after the end of the picture pay for nothing: what the file
    // holds up to there is what it may cost.
    const QByteArray jpeg = fileBytes(path(name));
    const QString padded = path("padded-" + name);
    QVERIFY(write(padded, jpeg + QByteArray(padding, '\0')));
    const RvChildCost cost = rvRunChild({task, padded, QString::number(jpeg.size())});
    QCOMPARE(cost.exitCode, 3);
    qInfo("%s, %d KB after its end, %s: %s", qPrintable(name), padding >> 10, qPrintable(task),
          qPrintable(costText(cost)));
    verifyCheap(cost);
}

void TestHostileJpeg::manySegmentsStillRead_data()
{
    QTest::addColumn<int>("scan");
    QTest::newRow("before the first scan") << 0;
    QTest::newRow("between scans") << 3;
}

void TestHostileJpeg::manySegmentsStillRead()
{
    QFETCH(int, scan);
    // Thousands of segments, far more than any camera writes, and the title
    // the toolkit keeps among them.
    const QByteArray photo = withMetadata(encode(detailed(203, 131), false, bandedScans(3, 2)), true, 6);
    const QByteArray jpeg = inserted(photo, emptySegments(3000, {0xe3, 0xfe, 0xe1, 0xed}) + segment(0xfe, "Place: Pier"), scan);
    QBuffer source;
    source.setData(jpeg);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const qint64 all = qint64(1) << 30;
    const QImage image = RvJpegCodec::read(&source, QSize(), {all, all});
    QCOMPARE(image.size(), QSize(131, 203));
    // Segments after the first scan are read past, as ever.
    QCOMPARE(image.text("Title"), QStringLiteral("Harbour at dusk"));
    QCOMPARE(image.text("Place"), QString(scan == 0 ? "Pier" : ""));
    QVERIFY(source.seek(0));
    QByteArray copy;
    QCOMPARE(int(RvJpegCodec::transcode(&source, 60, {all, all}, &copy)), int(RvJpegCodec::Transcoded));
    QCOMPARE(QImage::fromData(copy).size(), QSize(131, 203));
    QVERIFY(copy.contains("Title: Harbour at dusk"));
    QCOMPARE(copy.contains("Place: Pier"), scan == 0);
}

void TestHostileJpeg::blankEndedArithmeticPhotoReads_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::newRow("one scan") << false;
    QTest::newRow("libjpeg's scans") << true;
}

void TestHostileJpeg::blankEndedArithmeticPhotoReads()
{
    QFETCH(bool, progressive);
    // Detail on top, white below: the encoder drops the zero bytes that end
    // the data, and the decoder reads three quarters of every scan past it.
    QImage picture = detailed(3000, 2000);
    QPainter(&picture).fillRect(0, 500, 3000, 1500, Qt::white);
    const QString photo = path(QString("blank-ended-%1.jpg").arg(progressive));
    QVERIFY(write(photo, encode(picture, true, progressive ? libjpegScript(3) : Script())));
    const QImage thumbnail = RvPictureFormats::read(photo, QSize(280, 210));
    QCOMPARE(thumbnail.size(), QSize(280, 210));
    QCOMPARE(thumbnail.pixel(140, 200), qRgb(255, 255, 255));
    QFile source(photo);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, path("blank-ended-copy.jpg"), 70);
    QCOMPARE(int(copy.status), int(RvPictureFormats::Reencoding::Encoded));
    QCOMPARE(QImage::fromData(copy.bytes).size(), QSize(3000, 2000));
}

void TestHostileJpeg::progressivePhotoStillReads_data()
{
    QTest::addColumn<bool>("arithmetic");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("scans");
    QTest::newRow("libjpeg's 10 scans") << false << 0 << 10;
    QTest::newRow("libjpeg's 10 scans, arithmetic") << true << -1 << 10;
    QTest::newRow("20 scans") << false << 3 << 20;
    QTest::newRow("arithmetic, 20 scans") << true << 3 << 20;
}

void TestHostileJpeg::progressivePhotoStillReads()
{
    QFETCH(bool, arithmetic);
    QFETCH(int, bands);
    QFETCH(int, scans);
    // A 24 MP camera photo, progressive as encoders write it: thumbnail and
    // re-encoding as for any photo.
    QString photo = RvPhotoFixtures::photo(6000, 4000, true);
    QVERIFY(!photo.isEmpty());
    if (bands != 0) {
        const QString rescannedPath = path(QString("rescanned-%1-%2.jpg").arg(arithmetic).arg(bands));
        const Script script = bands > 0 ? bandedScans(3, bands) : libjpegScript(3);
        QVERIFY(write(rescannedPath, rescanned(fileBytes(photo), arithmetic, script)));
        photo = rescannedPath;
    }
    QCOMPARE(RvForgedJpeg::scans(fileBytes(photo)), scans);
    const RvChildCost thumbnail = rvRunChild({"thumbnail", photo});
    QCOMPARE(thumbnail.exitCode, 0);
    const QString target = path("reencoded-photo.jpg");
    const RvChildCost reencoding = rvRunChild({"reencode", photo, target, "70"});
    QCOMPARE(reencoding.exitCode, 0);
    qInfo("thumbnail %s, re-encoding %s", qPrintable(costText(thumbnail)), qPrintable(costText(reencoding)));
    QCOMPARE(QImageReader(target).size(), QSize(6000, 4000));
    // Bytes after its end change nothing, counted or not.
    const QByteArray jpeg = fileBytes(photo);
    const QString padded = path("padded-photo.jpg");
    QVERIFY(write(padded, jpeg + QByteArray(1 << 20, '\xff')));
    for (qint64 dataBytes : {qint64(0), jpeg.size()})
        QCOMPARE(rvRunChild({"codec-thumbnail", padded, QString::number(dataBytes)}).exitCode, 0);
}

void TestHostileJpeg::turnedPhotoReencodesAsBefore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    // The larger one is turned in several strips of tiles, none of them
    // whole; the narrowest held in bands has a first band whose crop is the
    // whole width.
    for (const QSize& size : {QSize(72, 40), QSize(203, 131), QSize(700, 300)}) {
        for (const char* kind : {"colour", "grey", "cmyk", "progressive", "arithmetic"}) {
            for (int orientation = 1; orientation <= 8; ++orientation)
                QTest::addRow("%dx%d %s, orientation %d", size.width(), size.height(), kind, orientation)
                    << QString::fromLatin1(kind) << orientation << size;
        }
    }
}

void TestHostileJpeg::turnedPhotoReencodesAsBefore()
{
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    // A turned photo is held once and given to the encoder strip by strip;
    // the file must be the one that decoding it whole, turning a copy and
    // writing that with the toolkit gave, byte for byte.
    const bool grey = kind == QLatin1String("grey");
    const QImage picture = detailed(size.width(), size.height(), grey);
    const Script script = kind == QLatin1String("progressive") ? bandedScans(3, 2) : Script();
    const QByteArray jpeg = withMetadata(
        encode(picture, kind == QLatin1String("arithmetic"), script, kind == QLatin1String("cmyk")), !grey, orientation);
    QVERIFY(!jpeg.isEmpty());
    QBuffer source;
    source.setData(jpeg);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const qint64 all = qint64(1) << 30;
    const QImage whole = RvJpegCodec::read(&source, QSize(), {all, all});
    const bool transposed = orientation >= 5;
    QCOMPARE(whole.size(), transposed ? size.transposed() : size);
    QCOMPARE(whole.text("Title"), QStringLiteral("Harbour at dusk"));
    const QByteArray before = RvPictureFormats::encode(whole, "out.jpg", 60);
    QVERIFY(!before.isEmpty());
    QVERIFY(source.seek(0));
    const RvPictureFormats::Reencoding after = RvPictureFormats::reencode(&source, "out.jpg", 60);
    QCOMPARE(int(after.status), int(RvPictureFormats::Reencoding::Encoded));
    QCOMPARE(after.bytes.size(), before.size());
    QVERIFY(after.bytes == before);
    // Held a band of columns at a time, as a huge one is, each band made
    // from the coefficients kept or from the file decoded again, from the
    // start or once the coefficients no longer fit: the same file.
    for (const qint64 kept : {all, qint64(-1), qint64(1)}) {
        QVERIFY(source.seek(0));
        QByteArray inBands;
        QCOMPARE(int(RvJpegCodec::transcode(&source, 60, {all, all, 0, 1, kept}, &inBands)),
                 int(RvJpegCodec::Transcoded));
        QCOMPARE(inBands.size(), before.size());
        QVERIFY(inBands == before);
    }
}

void TestHostileJpeg::hugeTurnedPictureIsBounded()
{
    if (rvSanitized())
        QSKIP("a 256 MP picture takes minutes in the sanitizer build");
    // 16000x16000 with little detail, turned: 768 MB at three bytes a pixel.
    const QString turned = path("huge-turned.jpg");
    const QByteArray jpeg = encodeRows(16000, 16000, 3, false, {}, [](int y, uchar* row) {
        for (int x = 0; x < 16000; ++x) {
            row[3 * x] = uchar(x / 64);
            row[3 * x + 1] = uchar(y / 64);
            row[3 * x + 2] = 128;
        }
    });
    QVERIFY(write(turned, RvPhotoFixtures::withOrientation(jpeg, 6)));
    const QString target = path("huge-upright.jpg");
    const RvChildCost cost = rvRunChild({"reencode", turned, target, "70"});
    qInfo("%lld KB: exit %d, %s", QFileInfo(turned).size() >> 10, cost.exitCode, qPrintable(costText(cost)));
    if (cost.exitCode == 0) {
        // Held a few bands at a time, each a quarter of the picture or less.
        QVERIFY2(cost.peakBytes < qint64(512) << 20, qPrintable(costText(cost)));
        // Turned a quarter clockwise: the left column, from the bottom up,
        // became the top row.
        const QImage small = RvPictureFormats::read(target, QSize(250, 250));
        QVERIFY(qGreen(small.pixel(2, 2)) > 200 && qRed(small.pixel(2, 2)) < 20);
        QVERIFY(qRed(small.pixel(2, 247)) > 200);
    } else {
        QCOMPARE(cost.exitCode, 3);
        QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(costText(cost)));
    }
}

namespace {

// A file that another program rewrites while it is read: from its first
// seek on, it holds other bytes.
class ChangingFile : public QBuffer
{
public:
    QByteArray later;

    bool seek(qint64 position) override
    {
        if (!later.isEmpty()) {
            buffer() = later;
            later.clear();
        }
        return QBuffer::seek(position);
    }
};

} // namespace

void TestHostileJpeg::fileChangedBetweenBandsIsRefused()
{
    // A turned picture held a band at a time reads the file once for each
    // band: one read again as a shorter picture would never give the rows
    // the first one had, a larger one not fit what was made for it.
    ChangingFile file;
    file.setData(withMetadata(encode(detailed(300, 200, false), false), true, 6));
    file.later = withMetadata(encode(detailed(300, 120, false), false), true, 6);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 all = qint64(1) << 30;
    QByteArray bytes;
    QCOMPARE(int(RvJpegCodec::transcode(&file, 60, {all, all, 0, 1, -1}, &bytes)), int(RvJpegCodec::NotAPicture));
    QVERIFY(bytes.isEmpty());
}

void TestHostileJpeg::turnedCopyCostsAboutItsTwin_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("components");
    QTest::addColumn<bool>("arithmetic");
    QTest::addColumn<double>("times");
    // Huge pictures of little detail, where the turn and the held picture
    // weigh most against the decoding and encoding: 768 MB of colour in
    // 4 MB, 1 GB of grey in 90 KB. Each is decoded once, its coefficients
    // kept packed, and made a wide band of columns at a time, the band
    // turned. On this machine, alone or beside a few other programs, about
    // 1.3 to 1.5 times the twin for colour, most of it the turn of
    // three-byte pixels, and 1.2 to 1.35 for grey. Beside the whole suite,
    // the turned copies, which move far more memory than their twins, slow
    // most: 1.6 for both, the grey one's twin, all arithmetic decoding,
    // hardly at all. The bounds keep what the suite's own load shows.
    QTest::newRow("colour 16384") << 16384 << 3 << false << 1.6;
    QTest::newRow("grey 32768, arithmetic") << 32768 << 1 << true << 1.7;
}

void TestHostileJpeg::turnedCopyCostsAboutItsTwin()
{
    QFETCH(int, side);
    QFETCH(int, components);
    QFETCH(bool, arithmetic);
    QFETCH(double, times);
    if (rvSanitized())
        QSKIP("pictures this large take minutes in the sanitizer build");
    const QByteArray jpeg = encodeRows(side, side, components, arithmetic, {}, [&](int y, uchar* row) {
        for (int x = 0; x < side; ++x) {
            if (components == 1) {
                row[x] = uchar(x / 2048 * 8 + y / 2048);
            } else {
                row[3 * x] = uchar(x / 64);
                row[3 * x + 1] = uchar(y / 64);
                row[3 * x + 2] = 128;
            }
        }
    });
    const QString twin = path(QString("twin-%1.jpg").arg(side)), turned = path(QString("turned-%1.jpg").arg(side));
    QVERIFY(write(twin, jpeg));
    QVERIFY(write(turned, RvPhotoFixtures::withOrientation(jpeg, 6)));
    const RvTwinCost cost = rvTwinCost(twin, turned, folder.path(), times);
    QFile::remove(twin);
    QFile::remove(turned);
    QVERIFY(cost.copied);
    qInfo("%s, peak %lld MB", qPrintable(cost.text()), cost.turnedPeakBytes >> 20);
    QVERIFY2(cost.aboutItsTwin(times), qPrintable(cost.text()));
}

RV_TEST_MAIN_WITH_OWN_CHILD_TASKS(TestHostileJpeg, codecTask)

#include "tst_hostilejpeg.moc"
