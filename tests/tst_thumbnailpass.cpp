/*
 * Runs RvThumbnailPass::run over RvFileRecord lists made from files written to a temporary folder,
 * with the label and progress bar the pass shows while it works. A scoped helper sets
 * RvThumbnailPool's worker count for each run. Results must match pixel for pixel across worker
 * counts and match what createThumbnail makes on the GUI thread. While the pass runs, the bar must
 * step by one in list order, with exactly the records up to its value done, and queued events must
 * stay unprocessed. Bad or vanished files must end unavailable without stopping the others, and
 * run returns false when no record needs work.
 */
#include "browse/thumbnailpass.h"
#include "browse/thumbnailpool.h"
#include "core/filerecord.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A picture with detail everywhere, as photos have, and a shape that shows turns.
QImage photoLike(int width, int height, quint32 seed)
{
    // Red ramps across the width with noise, green ramps downwards, and blue is noise with 150
    // added on the left third, so a turned or flipped thumbnail shows.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 255 / width + int(random.bounded(40))) & 255, (y * 255 / height) & 255,
                           int(random.bounded(256)) / 4 + (x < width / 3 ? 150 : 0));
    }
    return image;
}

using RvPictureBytes::encoded;

// A JPEG whose EXIF orientation asks for a quarter turn.
QByteArray turnedJpeg(const QImage& image)
{
    QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    QByteArray segment("\xff\xe1\0\x22" "Exif\0\0", 10);
    const QByteArray jpeg = encoded(image, "JPEG");
    // The segment and TIFF bytes are spliced in after the first two bytes of the encoded JPEG,
    // ahead of everything the encoder wrote.
    return jpeg.left(2) + segment + tiff + jpeg.mid(2);
}

// The pictures of every kind a folder may hold, with a few that give none.
QStringList writeMixedFolder(const QString& folder)
{
    QStringList names;
    // Names are recorded in writing order, so the returned list and the records built from it
    // share indexes.
    auto put = [&](const QString& name, const QByteArray& bytes) {
        rvWriteFile(folder + QLatin1Char('/') + name, bytes);
        names << name;
    };
    put(QStringLiteral("a-photo.jpg"), encoded(photoLike(640, 480, 1), "JPEG"));
    put(QStringLiteral("b-portrait.jpg"), encoded(photoLike(300, 500, 2), "JPEG"));
    put(QStringLiteral("c-turned.jpg"), turnedJpeg(photoLike(400, 300, 3)));
    // The left half is overwritten with one colour whose alpha ramps with x, wrapping every 256/3
    // pixels.
    QImage alpha = photoLike(333, 222, 4).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width() / 2; ++x)
            alpha.setPixel(x, y, qRgba(10, 200, 30, (x * 3) & 255));
    put(QStringLiteral("d-alpha.png"), encoded(alpha, "PNG"));
    put(QStringLiteral("e-grey.jpg"), encoded(photoLike(200, 150, 5).convertToFormat(QImage::Format_Grayscale8), "JPEG"));
    put(QStringLiteral("f-tiny.jpg"), encoded(photoLike(8, 6, 6), "JPEG"));
    put(QStringLiteral("g-palette.gif"), rvTinyGif());
    // These three files must fail to give a thumbnail: text under a picture name, an empty file,
    // and a JPEG cut to its first 700 bytes.
    put(QStringLiteral("h-not-a-picture.jpg"), "just some text");
    put(QStringLiteral("i-empty.png"), QByteArray());
    put(QStringLiteral("j-cut.jpg"), encoded(photoLike(640, 480, 7), "JPEG").left(700));
    put(QStringLiteral("k-bitmap.bmp"), encoded(photoLike(90, 70, 8), "BMP"));
    put(QStringLiteral("l-mono.pbm"), encoded(photoLike(50, 40, 9).convertToFormat(QImage::Format_Mono), "PBM"));
    return names;
}

// A list box with its thumbnail label and bar, on screen as in the program.
struct PassWidgets
{
    // The label and bar start hidden, as in the program; run must show them while it works and
    // hide them again.
    PassWidgets()
    {
        auto layout = new QVBoxLayout(&list);
        layout->addWidget(label);
        layout->addWidget(bar);
        label->hide();
        bar->hide();
        list.show();
    }
    bool run(QVector<RvFileRecord>& records) { return RvThumbnailPass::run(records, &list, label, bar); }

    QWidget list;
    // The label and bar are made with new and handed to the layout, which puts them under list, so
    // list deletes them.
    QLabel* label = new QLabel(QStringLiteral("Creating of thumbnails..."));
    QProgressBar* bar = new QProgressBar;
};

// Renders the record's thumbnail icon at the given size, so the comparisons see the pixels a list
// would draw.
QImage pixelsAt(const RvFileRecord& record, const QSize& size)
{
    return record.thumbnail.pixmap(size).toImage();
}

// Sets the pool's worker count for one scope and sets it to 0 when the scope ends.
class WorkerCount
{
public:
    explicit WorkerCount(int count) { RvThumbnailPool::setWorkerCount(count); }
    ~WorkerCount() { RvThumbnailPool::setWorkerCount(0); }
};

} // namespace

class TestThumbnailPass : public QObject
{
    Q_OBJECT
private slots:
    void severalWorkersGiveWhatOneGives_data();
    void severalWorkersGiveWhatOneGives();
    void barAndRecordsFollowTheListOrder();
    void badFilesEndUnavailableWithoutHoldingUpTheOthers_data();
    void badFilesEndUnavailableWithoutHoldingUpTheOthers();
    void onlyRecordsStillNeededAreRead();
    void manyFilesOnFewWorkers();
};

void TestThumbnailPass::severalWorkersGiveWhatOneGives_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("2 workers") << 2;
    QTest::newRow("8 workers") << 8;
}

void TestThumbnailPass::severalWorkersGiveWhatOneGives()
{
    QFETCH(int, workers);
    QTemporaryDir dir;
    const QStringList names = writeMixedFolder(dir.path());
    PassWidgets widgets;

    // The same files are listed three times: once run with one worker, once with the row's worker
    // count, and once made directly.
    QVector<RvFileRecord> alone = rvFileRecords(dir.path(), names);
    {
        WorkerCount one(1);
        QVERIFY(widgets.run(alone));
    }
    QVector<RvFileRecord> together = rvFileRecords(dir.path(), names);
    {
        WorkerCount several(workers);
        QVERIFY(widgets.run(together));
    }
    // And what createThumbnail() makes of each file on the GUI thread.
    QVector<RvFileRecord> direct = rvFileRecords(dir.path(), names);
    for (RvFileRecord& record : direct)
        record.createThumbnail();

    int ready = 0;
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(together[i].thumbnailState, alone[i].thumbnailState);
        QCOMPARE(direct[i].thumbnailState, alone[i].thumbnailState);
        // A record that fails with one worker must also fail, with no icon, when several work on
        // it.
        if (alone[i].thumbnailState != ThumbnailReady) {
            QVERIFY2(together[i].thumbnail.isNull(), qPrintable(names[i]));
            continue;
        }
        ++ready;
        // Every size the lists and the preview ask for.
        for (const QSize& size : {QSize(280, 210), QSize(28, 21), QSize(100, 75), QSize(260, 260)}) {
            const QImage expected = pixelsAt(alone[i], size);
            QCOMPARE(pixelsAt(together[i], size), expected);
            QCOMPARE(pixelsAt(direct[i], size), expected);
        }
    }
    // Whatever the readers make of a cut file, the others are pictures or nothing.
    QVERIFY(ready >= 9);
    QCOMPARE(alone[names.indexOf("h-not-a-picture.jpg")].thumbnailState, int(ThumbnailUnavailable));
    QCOMPARE(alone[names.indexOf("i-empty.png")].thumbnailState, int(ThumbnailUnavailable));
}

void TestThumbnailPass::barAndRecordsFollowTheListOrder()
{
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        rvWriteFile(dir.path() + QLatin1Char('/') + names.last(), encoded(photoLike(320 + 40 * (i % 5), 240, i), "JPEG"));
    }
    QVector<RvFileRecord> records = rvFileRecords(dir.path(), names);
    // Entries the pass passes over or has no work for, among the files.
    records.insert(3, RvFileRecord(QStringLiteral("sub"), dir.path(), DirectoryEntry, 0));
    records[7].thumbnailState = ThumbnailUnavailable;
    records[12].thumbnailState = ThumbnailReady;
    records.insert(20, RvFileRecord(QStringLiteral("gone"), dir.path(), RemovedEntry, 0));
    QVector<int> needed;
    for (int i = 0; i < records.size(); ++i) {
        if ((records[i].kind & FileEntry) && records[i].thumbnailState == ThumbnailNeeded)
            needed << i;
    }

    PassWidgets widgets;
    WorkerCount workers(8);
    bool queuedCallRan = false;
    // The call is queued before the pass starts. If it has not run by the time the pass returns,
    // the pass never processed events; it runs only at the processEvents below.
    QMetaObject::invokeMethod(&widgets.list, [&] { queuedCallRan = true; }, Qt::QueuedConnection);
    QList<int> values;
    QString failure;
    // The slot runs inside run each time the bar changes, so it sees the records as they are at
    // that value.
    connect(widgets.bar, &QProgressBar::valueChanged, this, [&](int value) {
        values << value;
        if (!widgets.label->isVisible() || !widgets.bar->isVisible() || queuedCallRan)
            failure = QStringLiteral("label hidden or events processed at value %1").arg(value);
        // When the bar shows value v, exactly the first v needed records are done.
        for (int k = 0; k < needed.size(); ++k) {
            const int state = records[needed[k]].thumbnailState;
            // At value 3, for example, needed records 0 to 2 must be done and record 3 onwards
            // still needed, so records finish strictly in list order.
            if ((k < value) != (state != ThumbnailNeeded) && failure.isEmpty())
                failure = QStringLiteral("record %1 in state %2 at value %3").arg(k).arg(state).arg(value);
        }
    });
    QVERIFY(widgets.run(records));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(widgets.bar->maximum(), needed.size());
    QList<int> expected;
    // The bar must report 0, 1, … up to the number of needed records, each once, with none skipped
    // or repeated.
    for (int v = 0; v <= needed.size(); ++v)
        expected << v;
    QCOMPARE(values, expected);
    QVERIFY(widgets.label->isHidden() && widgets.bar->isHidden());
    QVERIFY(!queuedCallRan);
    QCOMPARE(records[3].thumbnailState, int(ThumbnailNeeded));  // a folder is passed over
    QCOMPARE(records[7].thumbnailState, int(ThumbnailUnavailable));
    QVERIFY(records[7].thumbnail.isNull());
    for (int index : needed)
        QCOMPARE(records[index].thumbnailState, int(ThumbnailReady));
    QCoreApplication::processEvents();
    QVERIFY(queuedCallRan);
}

void TestThumbnailPass::badFilesEndUnavailableWithoutHoldingUpTheOthers_data()
{
    QTest::addColumn<QString>("badName");
    QTest::addColumn<QByteArray>("badBytes");
    // With removedAfterListing, the files are written and listed, then deleted before the pass
    // reads them.
    QTest::addColumn<bool>("removedAfterListing");
    const QByteArray jpeg = encoded(photoLike(800, 600, 11), "JPEG");
    QTest::newRow("JPEG header alone") << "bad.jpg" << jpeg.left(200) << false;
    QTest::newRow("garbage after a JPEG start") << "bad.jpg" << QByteArray("\xff\xd8\xff\xe0garbage", 11) << false;
    QTest::newRow("empty file") << "bad.png" << QByteArray() << false;
    QTest::newRow("text") << "bad.txt" << QByteArray("hello") << false;
    QTest::newRow("gone since the listing") << "bad.jpg" << jpeg << true;
}

void TestThumbnailPass::badFilesEndUnavailableWithoutHoldingUpTheOthers()
{
    QFETCH(QString, badName);
    QFETCH(QByteArray, badBytes);
    QFETCH(bool, removedAfterListing);
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("good%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        rvWriteFile(dir.path() + QLatin1Char('/') + names.last(), encoded(photoLike(400, 300, 20 + i), "JPEG"));
    }
    // Bad files first, in the middle and last.
    for (int at : {0, 6, 14}) {
        const QString name = QString::number(at) + badName;
        rvWriteFile(dir.path() + QLatin1Char('/') + name, badBytes);
        names.insert(at, name);
    }
    QVector<RvFileRecord> records = rvFileRecords(dir.path(), names);
    if (removedAfterListing) {
        for (int at : {0, 6, 14})
            QVERIFY(QFile::remove(dir.path() + QLatin1Char('/') + names[at]));
    }
    PassWidgets widgets;
    WorkerCount workers(4);
    QVERIFY(widgets.run(records));
    for (int i = 0; i < records.size(); ++i) {
        const bool bad = i == 0 || i == 6 || i == 14;
        QCOMPARE(records[i].thumbnailState, int(bad ? ThumbnailUnavailable : ThumbnailReady));
        QCOMPARE(records[i].thumbnail.isNull(), bad);
        if (!bad)
            QCOMPARE(records[i].thumbnail.availableSizes().value(0), QSize(280, 210));
    }
}

// With every record already unavailable, run returns false, the bar never changes, the widgets
// stay hidden and no icon is made.
void TestThumbnailPass::onlyRecordsStillNeededAreRead()
{
    QTemporaryDir dir;
    const QStringList names = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    for (const QString& name : names)
        rvWriteFile(dir.path() + QLatin1Char('/') + name, encoded(photoLike(100, 80, 1), "JPEG"));
    QVector<RvFileRecord> records = rvFileRecords(dir.path(), names);
    for (RvFileRecord& record : records)
        record.thumbnailState = ThumbnailUnavailable;
    PassWidgets widgets;
    QSignalSpy values(widgets.bar, &QProgressBar::valueChanged);
    // Nothing needed: nothing shown, nothing read (a record is tried at most once).
    QVERIFY(!widgets.run(records));
    QCOMPARE(values.count(), 0);
    QVERIFY(widgets.label->isHidden() && widgets.bar->isHidden());
    QVERIFY(records[0].thumbnail.isNull() && records[1].thumbnail.isNull());
    QVector<RvFileRecord> none;
    // An empty list also makes run return false.
    QVERIFY(!widgets.run(none));
}

void TestThumbnailPass::manyFilesOnFewWorkers()
{
    // More files than the pool keeps in flight, on every worker count that
    // changes how far ahead the workers run.
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        names << QStringLiteral("t%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        // Picture sizes grow with i from 24×18 to 63×57, so each thumbnail differs.
        rvWriteFile(dir.path() + QLatin1Char('/') + names.last(), encoded(photoLike(24 + i, 18 + i, i), "JPEG"));
    }
    PassWidgets widgets;
    QVector<QImage> first;
    // The same widgets serve all three runs, each on fresh records under its own worker count.
    for (int workers : {1, 3, 16}) {
        WorkerCount count(workers);
        QVector<RvFileRecord> records = rvFileRecords(dir.path(), names);
        QVERIFY(widgets.run(records));
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(records[i].thumbnailState, int(ThumbnailReady));
            const QImage pixels = pixelsAt(records[i], QSize(280, 210));
            // The first worker count fills first; the later counts must give the same pixels at
            // each index.
            if (first.size() < records.size())
                first << pixels;
            else
                QCOMPARE(pixels, first[i]);
        }
    }
}

QTEST_MAIN(TestThumbnailPass)
#include "tst_thumbnailpass.moc"
