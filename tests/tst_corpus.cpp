// Every file of the public picture corpora: each one the toolkit reads whole,
// in a format the program reads and within the budgets of its reads, gets
// its thumbnail and its re-encoded copy as the toolkit reads it; and none,
// picture or not, costs more than a moment and a little memory.
#include "core/filerecord.h"
#include "pictures/compactimage.h"
#include "pictures/pictureformats.h"
#include "support/childcost.h"
#include "support/picturecompare.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>

namespace {

QStringList corpusFiles()
{
    QStringList files;
    const QString folder = rvCorpusFolder();
    if (folder.isEmpty())
        return files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

struct Known
{
    const char* file;
    const char* reason;
};

// Pictures the toolkit returns though the file holds far less of them: the
// rest is left unset, or blank. The program shows none of them; they need
// only be cheap.
const Known heldInPart[] = {
    {"bmpsuite/shortfile.bmp", "uncompressed rows missing, which the toolkit leaves unset"},
    {"image-rs/Bad_unusual_extend_buffer_usage.bmp", "253 bytes of run-length data for 48 million pixels"},
    {"pillow/ultrahdr.jpg", "no coded data at all after its scan header: the toolkit shows grey"},
};

// Pictures whose pixels the toolkit's own read leaves partly unset, so that
// its picture differs from one read to the next: the program fills them
// first (white, or transparent), which no read of the toolkit can be compared
// with. They must still be read, whole-sized, and be cheap.
const Known unsetByTheToolkit[] = {
    {"bmpsuite/badrle.bmp", "run-length BMP that ends early"},
    {"bmpsuite/badrle4.bmp", "run-length BMP that ends early"},
    {"bmpsuite/badrle4bis.bmp", "run-length BMP that ends early"},
    {"bmpsuite/badrle4ter.bmp", "run-length BMP that ends early"},
    {"bmpsuite/badrlebis.bmp", "run-length BMP that ends early"},
    {"bmpsuite/badrleter.bmp", "run-length BMP that ends early"},
    {"bmpsuite/pal4rlecut.bmp", "run-length BMP that ends early"},
    {"bmpsuite/pal8rlecut.bmp", "run-length BMP that ends early"},
    {"bmpsuite/pal4rletrns.bmp", "run-length BMP whose deltas skip pixels"},
    {"bmpsuite/pal8rletrns.bmp", "run-length BMP whose deltas skip pixels"},
    {"bmpsuite/pal8os2sp.bmp", "an OS/2 BMP the toolkit reads differently each time"},
    {"bmpsuite/pal8badindex.bmp", "indices past the colour table, which the toolkit's conversion reads past"},
    {"pillow/tiff_strip_planar_16bit_RGB.tiff", "planar 16-bit TIFF the toolkit half reads"},
    {"pillow/tiff_strip_planar_16bit_RGBa.tiff", "planar 16-bit TIFF the toolkit half reads"},
    {"pngsuite/tbbn2c16.png", "16-bit PNG with a transparent colour"},
};

bool listed(const Known* begin, const Known* end, const QString& file, const char** reason)
{
    for (const Known* known = begin; known != end; ++known) {
        if (file == QLatin1String(known->file)) {
            *reason = known->reason;
            return true;
        }
    }
    return false;
}

constexpr qint64 reducedReadBudget = qint64(256) << 20;
constexpr qint64 wholeReadBudget = qint64(1) << 30;

// The toolkit's read at the thumbnail's size, upright.
QImage toolkitThumbnail(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size(280, 210);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    reader.setScaledSize(size);
    return reader.read();
}

} // namespace

class TestCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFile_data();
    void everyFile();

private:
    QTemporaryDir folder;
};

void TestCorpus::initTestCase()
{
    if (!QFileInfo(rvCorpusFolder()).isDir())
        QSKIP("no picture corpus beside the source tree (QUORVIX_CORPUS_DIR names its folder)");
    QVERIFY(folder.isValid());
}

void TestCorpus::everyFile_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& file : corpusFiles())
        QTest::newRow(qPrintable(file)) << file;
}

void TestCorpus::everyFile()
{
    QFETCH(QString, file);
    const QString path = QDir(rvCorpusFolder()).filePath(file);
    QStringList faults;

    // What the toolkit makes of it, when it is a picture the program reads.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    const bool readable = RvPictureFormats::isReadable(reader.format());
    const qint64 bytes = qint64(declared.width()) * declared.height() * 4;
    const bool withinWhole = declared.isValid() && bytes <= wholeReadBudget;
    const QImage whole = readable && withinWhole ? reader.read() : QImage();
    const char* reason = nullptr;
    const bool inPart = listed(std::begin(heldInPart), std::end(heldInPart), file, &reason);
    if (inPart && whole.isNull())
        faults << "no longer read by the toolkit: the list of pictures held in part can lose it";
    const bool mustRead = !whole.isNull() && !inPart;
    const bool mustThumbnail = mustRead && bytes <= reducedReadBudget;

    // The costs, in child processes, whatever the file is: the copy in the
    // file's own format where the program writes it, as the copy engine
    // makes it. The sanitizer's own cost would be measured: there the
    // same reads run in this process alone.
    const QString suffix = RvPictureFormats::isWritable(QFileInfo(file).suffix().toLatin1())
                               ? QFileInfo(file).suffix()
                               : QStringLiteral("png");
    const QString target = folder.filePath("copy." + suffix);
    QFile::remove(target);
    RvChildCost thumbnailCost, copyCost;
    if (!rvSanitized()) {
        thumbnailCost = rvRunPictureTask("thumbnail", path, target);
        copyCost = rvRunPictureTask("reencode", path, target);
        for (RvChildCost* cost : {&thumbnailCost, &copyCost}) {
            if (cost->exitCode != 0 && cost->exitCode != 3)
                faults << QString("child exit %1").arg(cost->exitCode);
            if (!rvCheap(cost))
                faults << "costs " + rvCostText(*cost);
        }
        if (mustRead && copyCost.exitCode != 0)
            faults << "no copy";
    }
    const QImage thumbnail = RvFileRecord::readThumbnail(path).unpack();
    if (mustThumbnail && thumbnail.isNull())
        faults << "no thumbnail";

    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const RvPictureFormats::Reencoding copy = RvPictureFormats::reencode(&source, folder.filePath("copy.png"), 90);
    const bool unset = listed(std::begin(unsetByTheToolkit), std::end(unsetByTheToolkit), file, &reason);
    if (mustRead && unset) {
        if (RvPictureFormats::read(path).size() != whole.size())
            faults << "not read whole";
        if (copy.status != RvPictureFormats::Reencoding::Encoded)
            faults << "not re-encoded";
    } else if (mustRead) {
        const QImage read = RvPictureFormats::read(path);
        if (rvPicturePixels(read) != rvPicturePixels(whole))
            faults << QString("read %1x%2 is not the toolkit's %3x%4")
                          .arg(read.width()).arg(read.height()).arg(whole.width()).arg(whole.height());
        if (copy.status != RvPictureFormats::Reencoding::Encoded)
            faults << "not re-encoded";
        else if (rvMeanDifference(QImage::fromData(copy.bytes, "png"), whole) > 0.01) // 16-bit rounding
            faults << "the copy is not the toolkit's picture";
    }
    if (mustThumbnail && !thumbnail.isNull()) {
        const double off = unset ? 0 : rvMeanDifference(thumbnail, toolkitThumbnail(path));
        if (thumbnail.size() != QSize(280, 210) || off > 4)
            faults << QString("thumbnail %1x%2, off by %3").arg(thumbnail.width()).arg(thumbnail.height()).arg(off);
    }

    qInfo("%s: %s%s, thumbnail %s, copy %s", qPrintable(file),
          mustRead ? "picture" : inPart ? "held in part" : "not read by the toolkit",
          mustRead && !mustThumbnail ? " (above the thumbnail's budget)" : "", qPrintable(rvCostText(thumbnailCost)),
          qPrintable(rvCostText(copyCost)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

RV_TEST_MAIN_WITH_CHILD_TASKS(TestCorpus)

#include "tst_corpus.moc"
