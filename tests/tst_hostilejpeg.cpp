// JPEG files that cost far more than they hold: scans by the hundred that
// each walk every block of a huge declared picture, arithmetic-coded data that
// ends at once and reads as zeros, and turned photos that must be held whole.
// None may cost more than a moment; real progressive photos still read, and a
// turned photo is re-encoded as it always was.
#include "core/filerecord.h"
#include "pictures/jpegcodec.h"
#include "pictures/pictureformats.h"
#include "support/forgedjpeg.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace RvForgedJpeg;
using RvHostileFiles::detailed;
using RvHostileFiles::flat;

namespace {

using Forged = RvHostileFile;
const auto& forged = RvHostileFiles::forgedJpegs;

// A JPEG with the metadata the toolkit keeps: densities that differ, a
// comment, an ICC profile for colour, and an EXIF orientation.
QByteArray withMetadata(QByteArray jpeg, bool colour, int orientation)
{
    auto segment = [](int marker, const QByteArray& data) {
        QByteArray bytes("\xff");
        bytes.append(char(marker));
        bytes.append(char((data.size() + 2) >> 8)).append(char((data.size() + 2) & 0xff));
        return bytes + data;
    };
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
    void progressivePhotoStillReads_data();
    void progressivePhotoStillReads();
    void turnedPhotoReencodesAsBefore_data();
    void turnedPhotoReencodesAsBefore();
    void hugeTurnedPictureIsBounded();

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
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    QVERIFY2(cost.seconds < 1.0, qPrintable(costText(cost)));
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(costText(cost)));
}

void TestHostileJpeg::progressivePhotoStillReads_data()
{
    QTest::addColumn<bool>("arithmetic");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("scans");
    QTest::newRow("libjpeg's 10 scans") << false << 0 << 10;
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
    if (bands > 0) {
        const QString rescannedPath = path(QString("rescanned-%1-%2.jpg").arg(arithmetic).arg(bands));
        QVERIFY(write(rescannedPath, rescanned(fileBytes(photo), arithmetic, bandedScans(3, bands))));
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
}

void TestHostileJpeg::turnedPhotoReencodesAsBefore_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    for (const char* kind : {"colour", "grey", "cmyk", "progressive", "arithmetic"}) {
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%s, orientation %d", kind, orientation) << QString::fromLatin1(kind) << orientation;
    }
}

void TestHostileJpeg::turnedPhotoReencodesAsBefore()
{
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    // A turned photo is held once and given to the encoder strip by strip;
    // the file must be the one that decoding it whole, turning a copy and
    // writing that with the toolkit gave, byte for byte.
    const bool grey = kind == QLatin1String("grey");
    const QImage picture = detailed(203, 131, grey);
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
    QCOMPARE(whole.size(), transposed ? QSize(131, 203) : QSize(203, 131));
    QCOMPARE(whole.text("Title"), QStringLiteral("Harbour at dusk"));
    const QByteArray before = RvPictureFormats::encode(whole, "out.jpg", 60);
    QVERIFY(!before.isEmpty());
    QVERIFY(source.seek(0));
    const RvPictureFormats::Reencoding after = RvPictureFormats::reencode(&source, "out.jpg", 60);
    QCOMPARE(int(after.status), int(RvPictureFormats::Reencoding::Encoded));
    QCOMPARE(after.bytes.size(), before.size());
    QVERIFY(after.bytes == before);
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
        QVERIFY2(cost.peakBytes < qint64(1) << 30, qPrintable(costText(cost)));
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

RV_TEST_MAIN_WITH_CHILD_TASKS(TestHostileJpeg)

#include "tst_hostilejpeg.moc"
