// Files whose headers lie or declare huge pictures: none of them may cost more
// than what it really holds, and none is a picture for the program.
#include "core/filerecord.h"
#include "pictures/pictureformats.h"
#include "support/copyfixture.h"
#include "support/hostilefiles.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"
#include "support/statustexts.h"

#include "naming/copyingoptionsview.h"
#include "naming/historyrow.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace RvPictureBytes;

using Hostile = RvHostileFile;
const auto& hostiles = RvHostileFiles::lyingHeaders;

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
    const RvChildCost cost = rvRunChild(arguments);
    QCOMPARE(cost.exitCode, 3);
    if (rvSanitized())
        return; // the sanitizer's own memory and time would be measured
    QVERIFY2(cost.seconds < 1.0, qPrintable(QString("%1 s").arg(cost.seconds)));
    QVERIFY2(cost.peakBytes < qint64(300) << 20, qPrintable(QString("%1 MB").arg(cost.peakBytes >> 20)));
}

void TestHostilePictures::jpegDecoderAloneHoldsItsCeiling()
{
    // Without the header checks, the decoder's memory ceiling still refuses
    // the coefficients of a declared 400 MP progressive picture.
    const RvChildCost cost = rvRunChild({"decode-jpeg", hostilePath("cut-progressive.jpg")});
    QCOMPARE(cost.exitCode, 3);
    if (rvSanitized())
        return;
    QVERIFY2(cost.seconds < 1.0, qPrintable(QString("%1 s").arg(cost.seconds)));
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

RV_TEST_MAIN_WITH_CHILD_TASKS(TestHostilePictures)

#include "tst_hostilepictures.moc"
