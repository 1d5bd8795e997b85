// Photos of today's cameras and phones, 24 to 200 megapixels: each gets its
// thumbnail and is re-encoded, upright, without holding more than it must.
#include "core/filerecord.h"
#include "naming/copyingoptionsview.h"
#include "naming/historyrow.h"
#include "pictures/pictureformats.h"
#include "pictures/pictureheader.h"
#include "support/copyfixture.h"
#include "support/photofixtures.h"
#include "support/statustexts.h"
#include "support/twincost.h"

#include <QApplication>
#include <QCheckBox>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// One generated test photo: its size in pixels, whether it is progressive, and its EXIF
// orientation, where 1 is upright as stored and 6 is stored on its side.
struct Photo
{
    const char* name;
    int width, height;
    bool progressive;
    int orientation;
};

// Each entry becomes a data row of thumbnailAndReencoding, named by its text; each turned entry
// repeats the size of an upright one, so the two can be compared.
const Photo photos[] = {
    {"24 MP", 6000, 4000, false, 1},
    {"45 MP", 8256, 5504, false, 1},
    {"45 MP progressive", 8256, 5504, true, 1},
    {"45 MP turned", 8256, 5504, false, 6},
    {"61 MP", 9504, 6336, false, 1},
    {"108 MP", 12000, 9000, false, 1},
    {"200 MP", 16320, 12240, false, 1},
    {"200 MP turned", 16320, 12240, false, 6},
};

// Loose thresholds, so the red marker corner is still recognised after JPEG loss and scaling.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Sizes are compared as "WxH" strings, so a failing QCOMPARE prints both of them readably.
QString size(const QSize& s)
{
    return QString("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

class TestLargePhotos : public QObject
{
    Q_OBJECT

private slots:
    void thumbnailAndReencoding_data();
    void thumbnailAndReencoding();
    void turnedPhotoCostsAboutItsTwin();
    void readsAsTheToolkitReads_data();
    void readsAsTheToolkitReads();
    void readsAgreeOnEveryThread();
    void largeTiffBeyondTheToolkitLimit();
    void copyRowsOfCameraPhotos();

private:
    // Holds the re-encoded and converted files of every test, and is removed with the test object.
    QTemporaryDir output;
};

void TestLargePhotos::thumbnailAndReencoding_data()
{
    // A row carries only the index into photos, so the test reads every field from the table.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(photos)); ++i)
        QTest::newRow(photos[i].name) << i;
}

void TestLargePhotos::thumbnailAndReencoding()
{
    QFETCH(int, index);
    const Photo& photo = photos[index];
    // In a sanitizer build 61 MP (9504x6336, 60,217,344 pixels) still runs, while 108 MP and 200
    // MP are skipped.
    if (rvSanitized() && qint64(photo.width) * photo.height > 70'000'000)
        QSKIP("above 70 MP the sanitizer build takes minutes per photo");
    const QString path = RvPhotoFixtures::photo(photo.width, photo.height, photo.progressive, photo.orientation);
    QVERIFY(!path.isEmpty());
    // The red corner is top left, or top right once turned upright.
    const bool turned = photo.orientation == 6;
    // x = 4 and x = 275 each leave four pixels between them and their own edge of the 280-pixel
    // row.
    const int red = turned ? 275 : 4, other = turned ? 4 : 275;

    RvFileRecord record(QFileInfo(path).fileName(), QFileInfo(path).path(), FileEntry, 0);
    record.createThumbnail();
    // The state is read right after createThumbnail, so the thumbnail must be finished by the time
    // the call returns.
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    const QImage thumbnail = record.thumbnail.pixmap(QSize(280, 210)).toImage();
    QCOMPARE(thumbnail.size(), QSize(280, 210));
    QVERIFY(isRed(thumbnail.pixel(red, 4)));
    QVERIFY(!isRed(thumbnail.pixel(other, 4)));

    const QString target = output.filePath(QString("%1.jpg").arg(index));
    // In a child of its own, so that its peak memory is the re-encoding's.
    const RvChildCost cost = rvRunChild({"reencode", path, target, "70"});
    QCOMPARE(cost.exitCode, 0);
    qInfo("%s: re-encoded in %.1f s, peak %lld MB, %lld MB -> %lld MB", photo.name, cost.seconds,
          cost.peakBytes >> 20, QFileInfo(path).size() >> 20, QFileInfo(target).size() >> 20);
    QImageReader reader(target);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QSize upright = turned ? QSize(photo.height, photo.width) : QSize(photo.width, photo.height);
    // The reader reports the stored size, so a turned photo must already be stored upright:
    // 8256x5504 becomes 5504x8256.
    QCOMPARE(size(reader.size()), size(upright));
    // Baseline, 4:2:0, at a lower quality than the source's.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the first 4096 bytes are searched, so both the JFIF header and the frame header must
    // lie within them.
    const QByteArray head = file.read(4096);
    QVERIFY(head.contains("JFIF"));
    // \xff\xc0 is the JPEG baseline frame marker; a progressive encoding uses another marker and
    // fails here.
    const qsizetype frame = head.indexOf("\xff\xc0");
    QVERIFY(frame > 0);
    // Eleven bytes past the marker skip the marker, length, precision, height, width, component
    // count and first component id, landing on that component's sampling factors; 0x22 is two by
    // two, the 4:2:0 named above.
    QCOMPARE(int(head[frame + 11]), 0x22);
    // The lower quality must show in the size: the re-encoded file is smaller than its source.
    QVERIFY(QFileInfo(target).size() < QFileInfo(path).size());
    // Read back at thumbnail size, the red corner must sit where it sits in the upright thumbnail.
    const QImage small = RvPictureFormats::read(target, QSize(280, 210));
    QVERIFY(isRed(small.pixel(red, 4)));
    QVERIFY(!isRed(small.pixel(other, 4)));
    if (!rvSanitized()) {
        // Rows stream from decoder to encoder: the decoded picture, at four
        // bytes a pixel, is never held whole. A turned one is held once, at
        // three bytes a pixel, within the budget of a whole read.
        const qint64 picture = qint64(photo.width) * photo.height * 4;
        // For 45 MP the picture is 181,764,096 bytes, so the bound is about 87 + 150 = 237 MB; for
        // 200 MP it is 799,027,200 bytes, giving about 381 + 150 = 531 MB. A turned 200 MP photo
        // held at three bytes a pixel is about 571 MB, under the fixed 1 GiB.
        const qint64 bound = turned ? qint64(1) << 30 : picture / 2 + (qint64(150) << 20);
        QVERIFY2(cost.peakBytes < bound, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
    }
}

void TestLargePhotos::turnedPhotoCostsAboutItsTwin()
{
    if (rvSanitized())
        QSKIP("the sanitizer's own time would be measured");
    // A camera's portrait photo: held whole, turned, encoded from the held
    // picture.
    const RvTwinCost cost = rvTwinCost(RvPhotoFixtures::photo(8256, 5504), RvPhotoFixtures::photo(8256, 5504, false, 6),
                                       output.path(), 1.5);
    QVERIFY(cost.copied);
    qInfo("45 MP: %s", qPrintable(cost.text()));
    QVERIFY2(cost.aboutItsTwin(), qPrintable(cost.text()));
}

void TestLargePhotos::readsAsTheToolkitReads_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << QString() << orientation;
    // Each further row applies convert options to an upright photo; they are split on spaces,
    // which is why the comment text uses an underscore instead of a space.
    QTest::newRow("progressive") << "-interlace Plane" << 1;
    QTest::newRow("grey") << "-colorspace Gray" << 1;
    QTest::newRow("cmyk") << "-colorspace CMYK" << 1;
    QTest::newRow("4:4:4") << "-sampling-factor 1x1" << 1;
    QTest::newRow("comment") << "-set comment Holiday:_beach" << 1;
}

void TestLargePhotos::readsAsTheToolkitReads()
{
    QFETCH(QString, variant);
    QFETCH(int, orientation);
    // JPEG is decoded and encoded through libjpeg itself; what comes out must
    // be what the toolkit's reader and writer gave, pixel for pixel and byte
    // for byte.
    QString path = RvPhotoFixtures::photo(1500, 1000, false, orientation);
    QVERIFY(!path.isEmpty());
    if (!variant.isEmpty()) {
        // The data tag, with its spaces replaced, names the converted file, so each row writes its
        // own.
        const QString made = output.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".jpg");
        QCOMPARE(QProcess::execute("convert", QStringList{path} + variant.split(' ') + QStringList{"-quality", "85", made}), 0);
        path = made;
    }
    // Four requests: the thumbnail size, an invalid size meaning full size, a tall one and a wide
    // one.
    for (const QSize& asked : {QSize(280, 210), QSize(), QSize(100, 300), QSize(1200, 300)}) {
        QImageReader reader(path, "jpeg");
        reader.setAutoTransform(true);
        if (asked.isValid()) {
            QSize decoded = asked;
            // The reader scales before it turns, so a turned photo is decoded at the transposed
            // size: asking 100x300 of orientation 6 decodes 300x100, which the turn makes 100x300.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                decoded.transpose();
            reader.setScaledSize(decoded);
        }
        const QImage toolkit = reader.read();
        QVERIFY(!toolkit.isNull());
        // Given the untransposed size, RvPictureFormats::read must do the transposition itself to
        // match.
        const QImage ours = RvPictureFormats::read(path, asked);
        QCOMPARE(ours.format(), toolkit.format());
        QVERIFY2(ours == toolkit, qPrintable(size(asked)));
        // Re-encoding is checked at full size only: its bytes must equal the toolkit's full image
        // encoded under the same name and quality.
        if (!asked.isValid()) {
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            const RvPictureFormats::Reencoding result = RvPictureFormats::reencode(&source, "out.jpg", 60);
            QCOMPARE(int(result.status), int(RvPictureFormats::Reencoding::Encoded));
            QVERIFY(result.bytes == RvPictureFormats::encode(toolkit, "out.jpg", 60));
        }
    }
}

void TestLargePhotos::readsAgreeOnEveryThread()
{
    // Reads and re-encodings run on worker threads: eight at once must give
    // what one alone gives.
    const QStringList paths{RvPhotoFixtures::photo(1500, 1000), RvPhotoFixtures::photo(1500, 1000, true, 6)};
    QVector<QImage> thumbnails;
    QVector<QByteArray> encodings;
    // Reference results are made first, on this thread alone.
    for (const QString& path : paths) {
        thumbnails.append(RvPictureFormats::read(path, QSize(280, 210)));
        QFile source(path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        encodings.append(RvPictureFormats::reencode(&source, "out.jpg", 70).bytes);
        QVERIFY(!encodings.last().isEmpty());
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop variable changes while the threads start.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // (t + round) % 2 puts four threads on each photo in every round and moves each
                // thread to the other photo in the next.
                const int i = (t + round) % 2;
                // No test macro runs inside the threads; each difference, and each failed open, is
                // counted in the atomic and checked after every thread has joined.
                if (RvPictureFormats::read(paths[i], QSize(280, 210)) != thumbnails[i])
                    ++mismatches;
                QFile source(paths[i]);
                if (!source.open(QIODevice::ReadOnly)
                    || RvPictureFormats::reencode(&source, "out.jpg", 70).bytes != encodings[i])
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

void TestLargePhotos::largeTiffBeyondTheToolkitLimit()
{
    // 45 MP in 32-bit pixels is above the toolkit's allocation limit of 128 MB.
    const QString path = output.filePath("large.tif");
    {
        // Decoded and written inside a block, so the 181,764,096-byte image is freed before the
        // record reads the file.
        const QImage photo = RvPictureFormats::read(RvPhotoFixtures::photo(8256, 5504));
        QCOMPARE(photo.size(), QSize(8256, 5504));
        QImageWriter writer(path, "tiff");
        QVERIFY(writer.write(photo));
    }
    RvFileRecord record("large.tif", output.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailReady));
    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding result = RvPictureFormats::reencode(&source, output.filePath("x.tif"), 50);
    QCOMPARE(int(result.status), int(RvPictureFormats::Reencoding::Encoded));
    QBuffer buffer;
    buffer.setData(result.bytes);
    buffer.open(QIODevice::ReadOnly);
    // The re-encoded bytes are read back from memory, and their size must still be 8256x5504.
    QCOMPARE(QImageReader(&buffer, "tiff").size(), QSize(8256, 5504));
}

void TestLargePhotos::copyRowsOfCameraPhotos()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    const QString straight = RvPhotoFixtures::photo(9504, 6336);
    const QString turned = RvPhotoFixtures::photo(8256, 5504, false, 6);
    fixture.select(straight);
    fixture.select(turned);
    fixture.view.copyingOptionsView->reduceQualityBox->click();
    fixture.chooseDestination(destination);

    fixture.copy();

    using namespace RvStatusText;
    // Both rows must read Saved, with code "ok".
    QCOMPARE(fixture.column(StatusColumn), QStringList({Saved, Saved}));
    QCOMPARE(fixture.column(CodeColumn), QStringList({"ok", "ok"}));
    const QStringList outputs = fixture.column(OutputColumn);
    QCOMPARE(QImageReader(outputs[0]).size(), QSize(9504, 6336));
    // The turned 45 MP photo comes out upright, with its width and height swapped.
    QCOMPARE(QImageReader(outputs[1]).size(), QSize(5504, 8256));
    // Exactly one message box, the completion notice, whose text includes the trailing space.
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].text, QStringLiteral("The file copying has been successfully completed. "));
}

RV_TEST_MAIN_WITH_CHILD_TASKS(TestLargePhotos)

#include "tst_largephotos.moc"
