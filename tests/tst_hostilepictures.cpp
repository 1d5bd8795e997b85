// Files whose headers lie or declare huge pictures: none of them may cost more
// than what it really holds, and none is a picture for the program.
#include "core/filerecord.h"
#include "pictures/bandedscaling.h"
#include "pictures/pictureformats.h"
#include "support/childcost.h"
#include "support/copyfixture.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"
#include "support/statustexts.h"
#include "support/tiffbytes.h"
#include "support/twincost.h"

#include "naming/copyingoptionsview.h"
#include "naming/historyrow.h"
#include "naming/reencodequeue.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace RvPictureBytes;

using Hostile = RvHostileFile;
const auto& hostiles = RvHostileFiles::lyingHeaders;


const auto& bigs = RvHostileFiles::bigPictures;

} // namespace

class TestHostilePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileFileIsNoPicture_data();
    void hostileFileIsNoPicture();
    void hostileFileCostsLittle_data();
    void hostileFileCostsLittle();
    void jpegDecoderAloneHoldsItsCeiling();
    void soundFilesOfEveryFormatStillRead_data();
    void soundFilesOfEveryFormatStillRead();
    void strayBytesBetweenJpegSegmentsAreSkipped();
    void folderShowsTheOrdinaryPhotos();
    void reducedQualityCopiesHostileFilesAsTheyAre();
    void bigPictureHoldsItsBudget_data();
    void bigPictureHoldsItsBudget();
    void bandedThumbnailIsTheWholeScaled_data();
    void bandedThumbnailIsTheWholeScaled();
    void bilevelTurnCostsAboutItsTwin();
    void copySizingCountsTheWriter_data();
    void copySizingCountsTheWriter();
    void bilevelTurnIsTheToolkits_data();
    void bilevelTurnIsTheToolkits();

private:
    QString hostilePath(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QString ordinaryPhoto(const QString& name) const;

    QTemporaryDir folder;
};

void TestHostilePictures::initTestCase()
{
    QVERIFY(folder.isValid());
    // Sound files of every kind, kept apart from the folder of hostile ones.
    QVERIFY(QDir().mkpath(folder.filePath("sound")));
    for (const Hostile& hostile : hostiles)
        QVERIFY2(!write(hostilePath(hostile.name), hostile.make()).isEmpty(), hostile.name);
    // Big pictures kept apart too: the folder test shows only the hostile ones.
    QVERIFY(QDir().mkpath(folder.filePath("big")));
    for (const Hostile& big : bigs)
        QVERIFY2(!write(folder.filePath(QString("big/") + big.name), big.make()).isEmpty(), big.name);
    QVERIFY(QFileInfo(folder.filePath("big/grey16-8192.png")).size() < 200 * 1024);
    QVERIFY(QFileInfo(hostilePath("cut-progressive.jpg")).size() < 1000);
    QVERIFY(QFileInfo(hostilePath("lying-chunk.png")).size() < 1000);
    QVERIFY(QFileInfo(hostilePath("one-colour-30000.png")).size() < 200 * 1024);
}

QString TestHostilePictures::ordinaryPhoto(const QString& name) const
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QString path = folder.filePath(name);
    return image.save(path) ? path : QString();
}

void TestHostilePictures::hostileFileIsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    for (const Hostile& hostile : hostiles)
        QTest::newRow(hostile.name) << QString::fromLatin1(hostile.name);
}

void TestHostilePictures::hostileFileIsNoPicture()
{
    QFETCH(QString, name);
    const QString path = folder.filePath(name);
    QVERIFY(!RvPictureFormats::formatOf(path).isEmpty());
    QVERIFY(RvPictureFormats::read(path, QSize(280, 210)).isNull());
    QVERIFY(RvPictureFormats::read(path).isNull());
    RvFileRecord record(name, folder.path(), FileEntry, 0);
    record.createThumbnail();
    QCOMPARE(record.thumbnailState, int(ThumbnailUnavailable));
    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString suffix = QFileInfo(name).suffix();
    for (const QString& target : {folder.filePath("out." + suffix), folder.filePath("out.jpg")}) {
        QVERIFY(source.seek(0));
        QCOMPARE(RvPictureFormats::reencode(&source, target, 50).status, RvPictureFormats::Reencoding::NotAPicture);
    }
}

void TestHostilePictures::hostileFileCostsLittle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    for (const Hostile& hostile : hostiles) {
        for (const char* task : {"thumbnail", "read", "reencode"})
            QTest::addRow("%s %s", hostile.name, task) << QString::fromLatin1(hostile.name) << task;
    }
}

void TestHostilePictures::hostileFileCostsLittle()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    QStringList arguments{task, folder.filePath(name)};
    if (task == QLatin1String("reencode"))
        arguments << folder.filePath("reencoded-" + name) << "60";
    RvChildCost cost = rvRunChild(arguments);
    QCOMPARE(cost.exitCode, 3);
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    QVERIFY2(rvWithinSeconds(&cost, 1.0), qPrintable(QString("%1 s").arg(cost.seconds)));
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
}

void TestHostilePictures::jpegDecoderAloneHoldsItsCeiling()
{
    // Without the header checks, the decoder's memory ceiling still refuses
    // the coefficients of a declared 400 MP progressive picture.
    RvChildCost cost = rvRunChild({"decode-jpeg", hostilePath("cut-progressive.jpg")});
    QCOMPARE(cost.exitCode, 3);
    if (rvSanitized())
        return;
    QVERIFY2(rvWithinSeconds(&cost, 1.0), qPrintable(QString("%1 s").arg(cost.seconds)));
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
}

void TestHostilePictures::soundFilesOfEveryFormatStillRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("baseline jpeg") << "a.jpg" << QStringList{};
    QTest::newRow("progressive jpeg") << "p.jpg" << QStringList{"-interlace", "Plane"};
    QTest::newRow("grey jpeg") << "g.jpg" << QStringList{"-colorspace", "Gray"};
    QTest::newRow("cmyk jpeg") << "c.jpg" << QStringList{"-colorspace", "CMYK"};
    QTest::newRow("png") << "a.png" << QStringList{};
    QTest::newRow("interlaced 16-bit png") << "i.png" << QStringList{"-interlace", "PNG", "-depth", "16"};
    QTest::newRow("palette png") << "pal.png" << QStringList{"-colors", "16", "PNG8:"};
    QTest::newRow("gif") << "a.gif" << QStringList{};
    QTest::newRow("bmp") << "a.bmp" << QStringList{};
    QTest::newRow("rle bmp") << "r.bmp" << QStringList{"-colors", "16", "-compress", "RLE", "BMP3:"};
    QTest::newRow("os/2 bmp") << "o.bmp" << QStringList{"BMP2:"};
    QTest::newRow("tiff") << "a.tif" << QStringList{};
    QTest::newRow("tiled lzw tiff") << "t.tif" << QStringList{"-compress", "LZW", "-define", "tiff:tile-geometry=32x32"};
    QTest::newRow("big-endian tiff") << "m.tif" << QStringList{"-endian", "MSB"};
    QTest::newRow("ppm") << "a.ppm" << QStringList{};
    QTest::newRow("plain ppm") << "b.ppm" << QStringList{"-compress", "none"};
    QTest::newRow("pgm 16-bit") << "a.pgm" << QStringList{"-depth", "16"};
    QTest::newRow("pbm") << "a.pbm" << QStringList{};
    QTest::newRow("plain pbm") << "b.pbm" << QStringList{"-compress", "none"};
    QTest::newRow("xbm") << "a.xbm" << QStringList{};
    QTest::newRow("xpm") << "a.xpm" << QStringList{"-colors", "8"};
}

void TestHostilePictures::soundFilesOfEveryFormatStillRead()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    // The checks in front of the decoders must not refuse what ImageMagick
    // writes in any of the variants the formats allow.
    const QString path = folder.filePath("sound/" + name);
    QString target = path;
    QStringList arguments{"-size", "97x61", "plasma:fractal", "-seed", "3"};
    if (!options.isEmpty() && options.last().endsWith(':'))
        target = options.takeLast() + target;
    arguments << options << target;
    QCOMPARE(QProcess::execute("convert", arguments), 0);
    const QImage whole = RvPictureFormats::read(path);
    QCOMPARE(whole.size(), QSize(97, 61));
    QCOMPARE(RvPictureFormats::read(path, QSize(280, 210)).size(), QSize(280, 210));
}

void TestHostilePictures::strayBytesBetweenJpegSegmentsAreSkipped()
{
    // Some cameras leave padding between segments; the decoder skips it, and
    // so must the header check.
    QFile file(ordinaryPhoto("padded-source.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const int app0 = qFromBigEndian<quint16>(bytes.constData() + 4);
    bytes.insert(4 + app0, QByteArray(3, '\0'));
    const QString padded = write(folder.filePath("sound/padded.jpg"), bytes);
    QVERIFY(!padded.isEmpty());
    QCOMPARE(RvPictureFormats::read(padded).size(), QSize(640, 480));
    QVERIFY(QFile::remove(file.fileName()));
}

void TestHostilePictures::folderShowsTheOrdinaryPhotos()
{
    QVERIFY(!ordinaryPhoto("ordinary.jpg").isEmpty());
    QVERIFY(!ordinaryPhoto("ordinary.png").isEmpty());
    const QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    int ready = 0;
    for (const QString& name : names) {
        RvFileRecord record(name, folder.path(), FileEntry, 0);
        record.createThumbnail();
        const bool ordinary = name.startsWith(QLatin1String("ordinary."));
        QCOMPARE(record.thumbnailState, int(ordinary ? ThumbnailReady : ThumbnailUnavailable));
        if (ordinary) {
            QCOMPARE(record.thumbnail.pixmap(QSize(280, 210)).size(), QSize(280, 210));
            ++ready;
        }
    }
    QCOMPARE(ready, 2);
}

void TestHostilePictures::reducedQualityCopiesHostileFilesAsTheyAre()
{
    RvCopyFixture fixture;
    const QString destination = fixture.path("album");
    QVERIFY(QDir().mkpath(destination));
    const QString photo = ordinaryPhoto("ordinary.jpg");
    fixture.select(hostilePath("cut-progressive.jpg"));
    fixture.select(hostilePath("lying-chunk.png"));
    fixture.select(hostilePath("huge.tif"));
    fixture.select(photo);
    fixture.view.copyingOptionsView->reduceQualityBox->click();
    fixture.chooseDestination(destination);

    fixture.copy();

    using namespace RvStatusText;
    QCOMPARE(fixture.column(StatusColumn), QStringList({Saved, Saved, Saved, Saved}));
    QCOMPARE(fixture.column(CodeColumn), QStringList({"ok", "ok", "ok", "ok"}));
    const QStringList outputs = fixture.column(OutputColumn);
    // Files that are no pictures for the program are copied unchanged.
    for (int i = 0; i < 3; ++i) {
        QFile copy(outputs[i]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile source(fixture.column(SourceColumn)[i]);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }
    QCOMPARE(RvPictureFormats::read(outputs[3]).size(), QSize(640, 480));
    QVERIFY(QFileInfo(outputs[3]).size() != QFileInfo(photo).size());
    QCOMPARE(fixture.answers.boxes.size(), 1);
    QCOMPARE(fixture.answers.boxes[0].text, QStringLiteral("The file copying has been successfully completed. "));
}

void TestHostilePictures::bigPictureHoldsItsBudget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task");
    // 0 when the picture is read or re-encoded, 3 when it is refused.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("peakMegabytes");
    // 0 where the time depends on the picture's honest size.
    QTest::addColumn<double>("seconds");
    // The toolkit's scaling would convert the whole picture to 32 or 64 bits a
    // pixel first: 788 MB for the grey PNG, over 400 MB for the others. The
    // PNG's reader scales it as it decodes, the TIFFs are read a band of
    // strips at a time: neither is held whole, and the toolkit's decoding is
    // most of the time left (the PNG's inflating alone, about half a second).
    QTest::newRow("16-bit grey png thumbnail") << "grey16-8192.png" << "thumbnail" << 0 << 64 << 1.0;
    QTest::newRow("shaded 16-bit grey png thumbnail") << "grey16-shaded.png" << "thumbnail" << 0 << 64 << 1.0;
    // Scaled by its reader as it decodes: never given a whole picture.
    QTest::newRow("8-bit rgb png thumbnail") << "rgb8-6000.png" << "thumbnail" << 0 << 64 << 1.0;
    QTest::newRow("16-bit rgba tiff thumbnail") << "rgba16-4096x6144.tif" << "thumbnail" << 0 << 64 << 1.0;
    QTest::newRow("palette tiff thumbnail") << "palette-8192.tif" << "thumbnail" << 0 << 64 << 1.0;
    QTest::newRow("packbits tiff thumbnail") << "packbits-8192.tif" << "thumbnail" << 0 << 64 << 1.0;
    QTest::newRow("16-bit grey tiff thumbnail") << "grey16-8192x4100.tif" << "thumbnail" << 0 << 64 << 1.0;
    // Held whole, in large pages: a run-length BMP's rows can only be read in
    // order, all at once (about 0.3 s).
    QTest::newRow("rle bmp thumbnail") << "rle-8192.bmp" << "thumbnail" << 0 << 256 << 1.0;
    // Held whole, in large pages, and scaled by the toolkit at once, as it
    // fits (about 0.45 s; 0.8 s in small pages, half of it their first touch).
    QTest::newRow("8-bit rgba tiff thumbnail") << "rgba8-8192x6144.tif" << "thumbnail" << 0 << 256 << 1.0;
    // The held picture, the writer's conversion and its output: 2.1 GB for
    // the big TIFF, which is copied as it is instead.
    QTest::newRow("8-bit rgba tiff copy") << "rgba8-8192x6144.tif" << "reencode" << 0 << 1024 << 0.0;
    QTest::newRow("1 GB rgba tiff copy") << "rgba8-16384.tif" << "reencode" << 3 << 300 << 1.0;
    QTest::newRow("turned bilevel tiff copy") << "bilevel-16384-turned.tif" << "reencode" << 0 << 1024 << 0.0;
}

void TestHostilePictures::bigPictureHoldsItsBudget()
{
    QFETCH(QString, name);
    QFETCH(QString, task);
    QFETCH(int, exitCode);
    QFETCH(int, peakMegabytes);
    QFETCH(double, seconds);
    const QString path = folder.filePath("big/" + name);
    QStringList arguments{task, path};
    if (task == QLatin1String("reencode"))
        arguments << folder.filePath("big/copy-" + name) << "60";
    RvChildCost cost = rvRunChild(arguments);
    QCOMPARE(cost.exitCode, exitCode);
    qInfo("%s: %.2f s, %lld MB", qPrintable(name), cost.seconds, cost.peakBytes >> 20);
    if (rvSanitized())
        return;
    QVERIFY2(cost.peakBytes < qint64(peakMegabytes) << 20, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
    if (seconds > 0)
        QVERIFY2(rvWithinSeconds(&cost, seconds), qPrintable(QString("%1 s").arg(cost.seconds)));
}

void TestHostilePictures::bandedThumbnailIsTheWholeScaled_data()
{
    QTest::addColumn<QString>("name");
    // 8-bit levels the thumbnail may be from the whole picture's scaling.
    QTest::addColumn<int>("levels");
    // Bands of strips sum to what the whole picture sums.
    for (const char* name : {"rgba16-4096x6144.tif", "palette-8192.tif", "packbits-8192.tif", "palette-8192x8190.tif",
                             "grey16-8192x4100.tif"})
        QTest::newRow(name) << name << 0;
    // Scaled by the PNG reader from each sample's high byte, rounded down twice.
    QTest::newRow("grey16-shaded.png") << "grey16-shaded.png" << 2;
    QTest::newRow("grey16-8192.png") << "grey16-8192.png" << 0;
}

void TestHostilePictures::bandedThumbnailIsTheWholeScaled()
{
    QFETCH(QString, name);
    QFETCH(int, levels);
    const QString path = folder.filePath("big/" + name);
    const QImage thumbnail = RvPictureFormats::read(path, QSize(280, 210));
    const QImage expected = RvBandedScaling::scaled(RvPictureFormats::read(path), QSize(280, 210));
    QVERIFY(!expected.isNull());
    QCOMPARE(thumbnail.size(), expected.size());
    QCOMPARE(thumbnail.format(), expected.format());
    if (levels == 0) {
        QCOMPARE(thumbnail, expected);
        return;
    }
    const QImage got = thumbnail.convertToFormat(QImage::Format_RGB32);
    const QImage want = expected.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            most = std::max(most, std::abs(qGray(got.pixel(x, y)) - qGray(want.pixel(x, y))));
    QVERIFY2(most <= levels, qPrintable(QString("%1 levels apart").arg(most)));
}

void TestHostilePictures::bilevelTurnCostsAboutItsTwin()
{
    // The toolkit turns one-bit pictures a pixel at a time: 5 to 9 s for
    // this one against well under a second for its unturned twin.
    const RvTwinCost cost = rvTwinCost(folder.filePath("big/bilevel-16384.tif"),
                                       folder.filePath("big/bilevel-16384-turned.tif"), folder.filePath("big"),
                                       rvSanitized() ? 0 : 1.5);
    QVERIFY(cost.copied);
    qInfo("%s", qPrintable(cost.text()));
    if (rvSanitized())
        return;
    QVERIFY2(cost.aboutItsTwin(), qPrintable(cost.text()));
}

void TestHostilePictures::copySizingCountsTheWriter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("leastMegabytes");
    QTest::addColumn<int>("mostMegabytes");
    // 192 MB of pixels, 192 MB of TIFF written out and its chunks.
    QTest::newRow("rgba tiff") << "rgba8-8192x6144.tif" << 384 << 1024;
    // Copied as it is: the file alone.
    QTest::newRow("refused rgba tiff") << "rgba8-16384.tif" << 0 << 1;
    // 32 MB of pixels, as many again turned, and the file written out.
    QTest::newRow("turned bilevel tiff") << "bilevel-16384-turned.tif" << 64 << 256;
}

void TestHostilePictures::copySizingCountsTheWriter()
{
    QFETCH(QString, name);
    QFETCH(int, leastMegabytes);
    QFETCH(int, mostMegabytes);
    QFile source(folder.filePath("big/" + name));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const qint64 cost = RvReencodeQueue::cost(&source);
    QCOMPARE(source.pos(), 0);
    QVERIFY2(cost >= qint64(leastMegabytes) << 20 && cost <= qint64(mostMegabytes) << 20,
             qPrintable(QString("%1 MB").arg(cost >> 20)));
}

void TestHostilePictures::bilevelTurnIsTheToolkits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    for (const QSize size : {QSize(37, 21), QSize(64, 9), QSize(9, 70), QSize(1, 1), QSize(700, 130)}) {
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%dx%d, %d", size.width(), size.height(), orientation) << size << orientation;
    }
}

void TestHostilePictures::bilevelTurnIsTheToolkits()
{
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    RvTiffBytes::Picture layout;
    layout.width = quint32(size.width());
    layout.height = quint32(size.height());
    layout.bitsPerSample = 1;
    layout.photometric = 0;
    layout.orientation = quint16(orientation);
    layout.rowsPerStrip = layout.height;
    const int rowBytes = (size.width() + 7) / 8;
    QByteArray pixels;
    for (int i = 0; i < rowBytes * size.height(); ++i)
        pixels += char((i * 151) ^ (i >> 2));
    layout.strips = {pixels};
    const QString path = write(folder.filePath(QString("big/turn-%1.tif").arg(QTest::currentDataTag())),
                               RvTiffBytes::picture(layout));
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage expected = reader.read();
    const QImage image = RvPictureFormats::read(path);
    QCOMPARE(image.format(), expected.format());
    QCOMPARE(image.size(), expected.size());
    QCOMPARE(image.colorTable(), expected.colorTable());
    QCOMPARE(image.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(image.dotsPerMeterY(), expected.dotsPerMeterY());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelIndex(x, y), expected.pixelIndex(x, y));
    // The copy turns the same way.
    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, path + ".png", 60);
    QCOMPARE(copy.status, RvPictureFormats::Reencoding::Encoded);
    QCOMPARE(QImage::fromData(copy.bytes).convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
}

RV_TEST_MAIN_WITH_CHILD_TASKS(TestHostilePictures)

#include "tst_hostilepictures.moc"
