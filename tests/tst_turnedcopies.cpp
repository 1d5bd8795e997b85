// Copies of photos turned by their EXIF orientation: a portrait photo keeps
// its colour profile and every other kept segment, as a landscape one does.
#include "pictures/jpegcodec.h"
#include "pictures/pictureformats.h"
#include "support/forgedjpeg.h"
#include "support/photofixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

using namespace RvForgedJpeg;

namespace {

// A landscape picture of smooth colour ramps.
QImage landscape()
{
    // 96 by 64, so any quarter turn shows as swapped sides; the channels stay within a byte: red
    // up to 190, green up to 189, blue from 255 down to 160.
    QImage picture(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, 255 - x));
    }
    return picture;
}

// The profile a JPEG carries, its chunks joined in order.
QByteArray profileOf(const QByteArray& jpeg)
{
    // Keyed by each chunk's sequence number, so chunks join in that order whatever their order in
    // the file; a repeated number keeps the last chunk inserted.
    QMap<int, QByteArray> chunks;
    // Starts past the two-byte start-of-image marker and walks segment headers, stopping at
    // start-of-scan, where the marker-and-length layout ends.
    for (qsizetype pos = 2; pos + 4 <= jpeg.size();) {
        const uchar marker = uchar(jpeg[pos + 1]);
        if (marker == 0xda)
            break;
        // The big-endian length counts its own two bytes, so a length of 16 gives 14 data bytes
        // and moves pos on by 18.
        const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + pos + 2);
        const QByteArray data = jpeg.mid(pos + 4, length - 2);
        // The twelve-byte tag includes its terminating zero; byte 12 is the chunk's sequence
        // number, byte 13 the chunk count, and profile bytes start at 14.
        if (marker == 0xe2 && data.startsWith(QByteArray("ICC_PROFILE", 12)) && data.size() > 14)
            chunks.insert(uchar(data[12]), data.mid(14));
        pos += 2 + length;
    }
    QByteArray profile;
    for (const QByteArray& chunk : std::as_const(chunks))
        profile += chunk;
    return profile;
}

} // namespace

class TestTurnedCopies : public QObject
{
    Q_OBJECT

private slots:
    void copiesKeepTheProfile_data();
    void copiesKeepTheProfile();
    void turnedTiffCopiesKeepTheProfile_data();
    void turnedTiffCopiesKeepTheProfile();
};

// Sixteen rows: every EXIF orientation from 1 to 8, once with a JPEG copy and once with a PNG
// copy.
void TestTurnedCopies::copiesKeepTheProfile_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("target");
    for (const char* target : {"copy.jpg", "copy.png"}) {
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%s, orientation %d", target, orientation) << orientation << QString::fromLatin1(target);
    }
}

void TestTurnedCopies::copiesKeepTheProfile()
{
    QFETCH(int, orientation);
    QFETCH(QString, target);
    // A wide-gamut photo: its colours are the profile's.
    QImage picture = landscape();
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QVERIFY(!profile.isEmpty());
    // One ICC chunk, numbered 1 of 1, and a comment segment go into the encoded JPEG before its
    // orientation is set.
    const QByteArray photo = RvPhotoFixtures::withOrientation(
        inserted(encode(picture, false), segment(0xe2, QByteArray("ICC_PROFILE", 12) + char(1) + char(1) + profile)
                                             + segment(0xfe, "Title: Dunes")),
        orientation);
    // Checks the input itself, so a later mismatch points at the copy rather than the fixture.
    QCOMPARE(profileOf(photo), profile);
    QBuffer source;
    source.setData(photo);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, target, 80);
    QCOMPARE(int(copy.status), int(RvPictureFormats::Reencoding::Encoded));
    const QImage upright = QImage::fromData(copy.bytes);
    // EXIF orientations 5 to 8 swap rows and columns, so those copies come out 64 wide and 96
    // high.
    QCOMPARE(upright.size(), orientation >= 5 ? QSize(64, 96) : QSize(96, 64));
    QCOMPARE(upright.colorSpace().iccProfile(), profile);
    // The comment segment's text comes back under the key before its colon, for PNG copies too.
    QCOMPARE(upright.text("Title"), QStringLiteral("Dunes"));
    // profileOf parses only JPEG segments; for PNG the decoded colour space above is the whole
    // check.
    if (target.endsWith(QLatin1String(".jpg")))
        QCOMPARE(profileOf(copy.bytes), profile);
}

void TestTurnedCopies::turnedTiffCopiesKeepTheProfile_data()
{
    QTest::addColumn<int>("turn");
    QTest::addColumn<QString>("target");
    for (const char* target : {"copy.tif", "copy.png"}) {
        // A quarter and three quarters swap the sides; no turn leaves the picture 96 by 64.
        QTest::addRow("%s, upright", target) << int(QImageIOHandler::TransformationNone) << QString(target);
        QTest::addRow("%s, a quarter", target) << int(QImageIOHandler::TransformationRotate90) << QString(target);
        QTest::addRow("%s, three quarters", target) << int(QImageIOHandler::TransformationRotate270) << QString(target);
    }
}

// Pictures the toolkit reads are turned by the program too.
void TestTurnedCopies::turnedTiffCopiesKeepTheProfile()
{
    QFETCH(int, turn);
    QFETCH(QString, target);
    QImage picture = landscape();
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QBuffer source;
    QVERIFY(source.open(QIODevice::WriteOnly));
    QImageWriter writer(&source, "tiff");
    writer.setTransformation(QImageIOHandler::Transformations(turn));
    QVERIFY(writer.write(picture));
    // Closing and reopening read-only rewinds the buffer to its start while it keeps the written
    // bytes.
    source.close();
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, target, 80);
    QCOMPARE(int(copy.status), int(RvPictureFormats::Reencoding::Encoded));
    const QImage upright = QImage::fromData(copy.bytes);
    QCOMPARE(upright.size(), turn == QImageIOHandler::TransformationNone ? QSize(96, 64) : QSize(64, 96));
    // Compared with the profile the source's colour space yields, since that is what the TIFF
    // writer was given.
    QCOMPARE(upright.colorSpace().iccProfile(), picture.colorSpace().iccProfile());
}

QTEST_GUILESS_MAIN(TestTurnedCopies)

#include "tst_turnedcopies.moc"
