/*
 * Checks file and folder records and the picture format layer they rely on. A file record starts
 * with its thumbnail needed, and createThumbnail moves it to ready or unavailable; the tests drive
 * it with real, misnamed, damaged and turned pictures in temporary folders, and with entries that
 * are not files. RvPictureFormats::read and write are checked for the formats they accept, for
 * never writing over an existing file and for leaving nothing on a full disk. Folder records share
 * one listing between copies and take their parent and file flags from it, while the file records
 * copied out of it are independent values.
 */
#include "core/filerecord.h"
#include "core/folderrecord.h"
#include "pictures/pictureformats.h"
#include "support/faults.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bitwise CRC-32 as PNG chunks carry it: start from all ones, shift right one bit at a time, and
// invert at the end.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the polynomial
        // 0xedb88320 is XORed in only for set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores lengths and sizes: 13 gives 00 00 00 0d.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xff);
    return bytes;
}

// A PNG whose header claims the given size and whose data is a single empty chunk.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The five bytes after width and height complete the 13 bytes of header data; the chunk type
    // is not counted in that length.
    QByteArray header = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Each chunk is length, type, data, then the CRC over type and data, so this CRC covers "IHDR"
    // and the 13 bytes after it.
    png += bigEndian(13) + header + bigEndian(crc32(header));
    const QByteArray data = "IDAT";
    // The data chunk has length zero: the header claims the full size, but no pixel data follow.
    png += bigEndian(0) + data + bigEndian(crc32(data));
    const QByteArray end = "IEND";
    png += bigEndian(0) + end + bigEndian(crc32(end));
    return png;
}

RvFileRecord fileIn(const QTemporaryDir& dir, const QString& name)
{
    return RvFileRecord(name, dir.path(), FileEntry, 0);
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void constructorsSetStates();
    void nonFilesAreNeverLoaded_data();
    void nonFilesAreNeverLoaded();
    void thumbnailIsAlways280x210_data();
    void thumbnailIsAlways280x210();
    void failedAttemptIsNotRepeated();
    void badInputEndsUnavailable_data();
    void badInputEndsUnavailable();
    void turnedPhotoIsReadUpright();
    void onlyTheTenFormatsAreRead();
    void writableFormats();
    void writingOnAFullDiskLeavesNothing();
    void folderRecordSharesItsListing();
    void folderRecordFlags();
    void recordCopiesAreIndependent();
};

void TestRecords::constructorsSetStates()
{
    const RvFileRecord empty;
    QCOMPARE(empty.kind, 0);
    QCOMPARE(empty.thumbnailState, int(ThumbnailUnset));
    // 3 << 30 is 3221225472, above the largest signed 32-bit value 2147483647, so a size kept in a
    // signed 32-bit int would come back negative.
    const qint64 threeGiB = Q_INT64_C(3) << 30;
    const RvFileRecord record("a.jpg", "/p", FileEntry, threeGiB);
    QCOMPARE(record.newName, QStringLiteral("a.jpg"));
    QCOMPARE(record.size, threeGiB); // the full size, not its low 32 bits
    QCOMPARE(record.thumbnailState, int(ThumbnailNeeded));
    // fullPath joins folder and name with a single "/".
    QCOMPARE(record.fullPath(), QStringLiteral("/p/a.jpg"));
}

void TestRecords::nonFilesAreNeverLoaded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << int(DirectoryEntry) << "sub";
    QTest::newRow("parent entry") << int(DirectoryEntry) << "..";
    QTest::newRow("removed") << int(RemovedEntry) << "photo.png";
    QTest::newRow("default kind") << 0 << "photo.png";
}

void TestRecords::nonFilesAreNeverLoaded()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // Both photo.png and sub exist, so the unavailable state comes from the entry's kind, not from
    // a missing file.
    rvWritePicture(dir.filePath("photo.png"), 40, 30);
    QDir(dir.path()).mkdir("sub");
    RvFileRecord record(name, dir.path(), kind, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    QVERIFY(record.thumbnail.isNull());
}

void TestRecords::thumbnailIsAlways280x210_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("small png") << "small.png" << 100 << 100;
    QTest::newRow("large jpeg") << "large.jpg" << 4000 << 3000;
    QTest::newRow("portrait tiff") << "portrait.tif" << 300 << 900;
    QTest::newRow("gif") << "tiny.gif" << 1 << 1;
    QTest::newRow("bmp named txt") << "picture.txt" << 64 << 64;
}

// Sources of every aspect, down to a 1 by 1 GIF, must give exactly 280 by 210;
// availableSizes().value(0) is an invalid size for an empty icon, so that case fails the
// comparison.
void TestRecords::thumbnailIsAlways280x210()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    // The reader goes by content: a BMP named .txt is still a picture.
    if (name.endsWith(".gif"))
        rvWriteFile(dir.filePath(name), rvTinyGif());
    else
        rvWritePicture(dir.filePath(name), width, height, name.endsWith(".txt") ? "bmp" : nullptr);
    RvFileRecord record = fileIn(dir, name);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    QCOMPARE(record.thumbnail.availableSizes().value(0), QSize(280, 210));
}

void TestRecords::failedAttemptIsNotRepeated()
{
    QTemporaryDir dir;
    RvFileRecord record = fileIn(dir, "later.png");
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    rvWritePicture(dir.filePath("later.png"), 20, 20);
    // The file now exists, yet the record stays unavailable: a failed attempt is not tried again.
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
}

void TestRecords::badInputEndsUnavailable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QByteArray jpeg;
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The buffer writes into jpeg and ends with the enclosing braces, before the bytes are
        // used in the rows below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    QTest::newRow("zero bytes") << QByteArray() << "empty.jpg";
    QTest::newRow("text named jpg") << QByteArray("just some words\n") << "photo.jpg";
    QTest::newRow("truncated jpeg") << jpeg.left(40) << "cut.jpg";
    // Twenty real JPEG bytes followed by 2000 bytes of 0x55, so the start looks like a JPEG and
    // the rest is filler.
    QTest::newRow("corrupt jpeg") << (jpeg.left(20) + QByteArray(2000, '\x55')) << "bad.jpg";
    // A header claiming 100000 by 100000 pixels with an empty data chunk.
    QTest::newRow("png claiming 100000x100000") << pngClaiming(100000, 100000) << "huge.png";
}

void TestRecords::badInputEndsUnavailable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QTemporaryDir dir;
    rvWriteFile(dir.filePath(name), bytes);
    RvFileRecord record = fileIn(dir, name);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    QVERIFY(record.thumbnail.isNull());
}

void TestRecords::turnedPhotoIsReadUpright()
{
    QTemporaryDir dir;
    // Stored landscape with its red quarter top left, tagged "turn 90 degrees clockwise".
    QImage stored(80, 40, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    QImageWriter writer(dir.filePath("turned.jpg"), "jpeg");
    // The picture is written as drawn; the rotation goes in as transformation metadata, which the
    // JPEG format can hold.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(stored));

    // Upright it is 40 by 80. A clockwise quarter turn moves stored (x, y) to (39 - y, x), so red
    // covers x 20 to 39 and y 0 to 39, and (30, 10) comes from stored (10, 9), which is red.
    const QImage upright = RvPictureFormats::read(dir.filePath("turned.jpg"));
    QCOMPARE(upright.size(), QSize(40, 80));
    QVERIFY(qRed(upright.pixel(30, 10)) > 200 && qGreen(upright.pixel(30, 10)) < 60);

    RvFileRecord record = fileIn(dir, "turned.jpg");
    record.createThumbnail();
    // The thumbnail stretches 40 by 80 to 280 by 210, 7 times across and 2.625 down, so red spans
    // x 140 to 279 and y 0 to about 105; (250, 20) is inside it and (20, 20) is white, green 255.
    const QImage thumbnail = record.thumbnail.pixmap(QSize(280, 210)).toImage();
    QCOMPARE(thumbnail.size(), QSize(280, 210));
    // Upright, the red quarter is top right.
    QVERIFY(qRed(thumbnail.pixel(250, 20)) > 200 && qGreen(thumbnail.pixel(250, 20)) < 60);
    QVERIFY(qGreen(thumbnail.pixel(20, 20)) > 200);
}

void TestRecords::onlyTheTenFormatsAreRead()
{
    QTemporaryDir dir;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // Formats Debian's Qt can read through other plugins count as no picture.
    for (const char* format : {"webp", "tga", "icns", "ico", "wbmp"}) {
        const QString path = dir.filePath(QString("other.%1").arg(format));
        // A format this Qt build cannot write is skipped, so only formats actually present are
        // checked as refused.
        if (!image.save(path, format))
            continue;
        QVERIFY2(RvPictureFormats::read(path).isNull(), format);
        RvFileRecord record = fileIn(dir, QFileInfo(path).fileName());
        record.createThumbnail();
        QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    }
    // Nine formats must be written and read back; gif, checked below only as readable, makes the
    // tenth.
    for (const char* format : {"jpeg", "tiff", "png", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm"}) {
        const QString path = dir.filePath(QString("ours.%1").arg(format));
        QVERIFY2(image.save(path, format), format);
        QVERIFY2(!RvPictureFormats::read(path).isNull(), format);
    }
    QVERIFY(RvPictureFormats::isReadable("gif"));
}

void TestRecords::writableFormats()
{
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(RvPictureFormats::write(image, dir.filePath("a.jpg"), 80));
    // An upper-case ".TIF" suffix is accepted too.
    QVERIFY(RvPictureFormats::write(image, dir.filePath("a.TIF"), 80));
    QVERIFY(RvPictureFormats::write(image, dir.filePath("a.png"), 80));
    // A refused write leaves no file behind.
    QVERIFY(!RvPictureFormats::write(image, dir.filePath("a.gif"), 80));
    QVERIFY(!QFile::exists(dir.filePath("a.gif")));
    QVERIFY(!RvPictureFormats::write(image, dir.filePath("a.webp"), 80));
    QVERIFY(!RvPictureFormats::write(image, dir.filePath("noextension"), 80));
    // Never over an existing file.
    QVERIFY(!RvPictureFormats::write(image, dir.filePath("a.png"), 80));
}

void TestRecords::writingOnAFullDiskLeavesNothing()
{
    QTemporaryDir dir;
    RvSmallDisk disk(dir.filePath("small"), 64 * 1024);
    QVERIFY2(disk.mounted(), "a small disk could not be mounted");
    // A million varied pixels written at quality 100 to a disk of 64 * 1024 = 65536 bytes must
    // fail, and the partial file must be gone.
    QImage image(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const QString path = dir.filePath("small/big.tif");
    QVERIFY(!RvPictureFormats::write(image, path, 100));
    QVERIFY(!QFile::exists(path));
}

void TestRecords::folderRecordSharesItsListing()
{
    RvFolderRecord folder("/f", {RvFileRecord("a.jpg", "/f", FileEntry, 1)});
    RvFolderRecord copy = folder;
    RvFolderRecord assigned;
    assigned = copy;
    copy.files()[0].name = "b.jpg";
    // The change made through copy shows in the original and in the assigned record, so all three
    // share one listing.
    QCOMPARE(folder.files()[0].name, QStringLiteral("b.jpg"));
    QCOMPARE(assigned.files()[0].name, QStringLiteral("b.jpg"));
    const RvFolderRecord none;
    // A default folder record has an empty listing.
    QVERIFY(none.files().isEmpty());
}

void TestRecords::folderRecordFlags()
{
    const RvFolderRecord onlyParent("/f", {RvFileRecord("..", "", DirectoryEntry, 0)});
    // The ".." entry sets hasParent but is not a file, so hasFiles stays false.
    QVERIFY(onlyParent.hasParent);
    QVERIFY(!onlyParent.hasFiles);
    QVERIFY(!onlyParent.thumbnailsDone);
    const RvFolderRecord empty("/f", {});
    QVERIFY(!empty.hasParent && !empty.hasFiles);
    const RvFolderRecord removedOnly("/f", {RvFileRecord("x", "/f", RemovedEntry, 0)});
    // A removed entry does not count as a file either.
    QVERIFY(!removedOnly.hasFiles);
}

void TestRecords::recordCopiesAreIndependent()
{
    RvFolderRecord folder("/f", {RvFileRecord("a.jpg", "/f", FileEntry, 1)});
    QVector<RvFileRecord> selected;
    // Appending copies the record out of the shared listing, so the name and row changed on the
    // copy leave the folder's record as it was, row still 0.
    selected.append(folder.files()[0]);
    selected[0].name = "changed.jpg";
    selected[0].row = 7;
    QCOMPARE(folder.files()[0].name, QStringLiteral("a.jpg"));
    QCOMPARE(folder.files()[0].row, 0);
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
