/*
 * Checks the images compiled into the application's resources against the listedPictures table.
 * Each listed entry must decode as PNG with its size and alpha. The resource tree must hold
 * exactly those entries apart from the toolkit's own. The two separator images must have a solid
 * grey stroke with transparent rows around it. One table drives both the data rows and the
 * expected list, so an image added to the resources needs a table entry with its size and opacity.
 */
#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QTest>

// The compiled-in pictures: names, pixel sizes, transparency, and that
// nothing else is compiled in.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void pictureHasItsSizeAndAlpha_data();
    void pictureHasItsSizeAndAlpha();
    void exactlyTheListedPicturesAreCompiledIn();
    void separatorLinesAreTransparentAroundTheStroke_data();
    void separatorLinesAreTransparentAroundTheStroke();
};

namespace {

// One expected image: its file name under :/images, its pixel size, and whether it must have no
// alpha channel.
struct Listed
{
    const char* name;
    int width;
    int height;
    bool opaque;
};

// The table is kept sorted by name because it is compared in order with the sorted resource
// listing, and its 32 entries match the count checked for the images folder.
const Listed listedPictures[] = {
    {"back.png", 64, 64, false},
    {"checkedfalse.png", 32, 32, false},
    {"checkedtrue.png", 32, 32, false},
    {"copyfiles.png", 32, 32, false},
    {"down.png", 32, 32, false},
    {"file.png", 32, 32, false},
    {"folder.png", 32, 32, false},
    {"line.png", 32, 32, false},
    {"newname.png", 64, 64, false},
    {"next.png", 64, 64, false},
    {"nothumbnail.png", 400, 218, false},
    {"openfolder.png", 32, 32, false},
    {"preview.png", 32, 32, false},
    {"select.png", 32, 32, false},
    {"selectall.png", 32, 32, false},
    {"selectlarge.png", 32, 32, false},
    {"splash.png", 706, 306, true},
    {"startpreview.png", 400, 218, false},
    {"thumbnail.png", 32, 32, false},
    {"underconstruction.png", 33, 33, true},
    {"underscore.png", 32, 32, false},
    {"unselect.png", 32, 32, false},
    {"unselectall.png", 32, 32, false},
    {"up.png", 32, 32, false},
    {"upperfolder.png", 32, 32, false},
    {"viewlargethumbnails.png", 64, 64, false},
    {"viewlargethumbnailson.png", 64, 64, false},
    {"viewlist.png", 64, 64, false},
    {"viewliston.png", 64, 64, false},
    {"viewthumbnails.png", 64, 64, false},
    {"viewthumbnailson.png", 64, 64, false},
    {"windowicon.png", 498, 328, true},
};

} // namespace

void TestResources::pictureHasItsSizeAndAlpha_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("opaque");
    // Each entry becomes one row named after the file, carrying its full resource path.
    for (const Listed& picture : listedPictures)
        QTest::newRow(picture.name) << QStringLiteral(":/images/") + QLatin1String(picture.name)
                                    << QSize(picture.width, picture.height) << picture.opaque;
}

void TestResources::pictureHasItsSizeAndAlpha()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, opaque);
    QImageReader reader(path);
    // The format is read from the bytes, not from the .png suffix, so an image of another type
    // under a .png name fails.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), !opaque);
    // A picture with an alpha channel that uses none would look opaque anyway;
    // the small icons must really let the background through somewhere.
    if (!opaque && size.width() <= 64) {
        // Converting to ARGB32 lets qAlpha read the stored alpha whatever format the image decoded
        // to.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
    }
}

void TestResources::exactlyTheListedPicturesAreCompiledIn()
{
    QStringList expected;
    for (const Listed& picture : listedPictures)
        expected << QStringLiteral(":/images/") + QLatin1String(picture.name);
    QStringList found;
    // Hidden entries are listed too, so a dot-named resource cannot slip past the comparison.
    QDirIterator it(QStringLiteral(":/"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The toolkit registers resources of its own (styles, the PDF writer).
        if (!path.startsWith(QLatin1String(":/qt-project.org/"))
            && !path.startsWith(QLatin1String(":/qpdf/")))
            found << path;
    }
    // Sorting puts the listing in the table's order before the comparison.
    found.sort();
    QCOMPARE(found, expected);
    // All entries are counted, not only files, so the images folder must hold no subfolders
    // either.
    QCOMPARE(QDir(QStringLiteral(":/images")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 32);
    QVERIFY(!QFile::exists(QStringLiteral(":/bin/agreement.txt")));
}

void TestResources::separatorLinesAreTransparentAroundTheStroke_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("strokeRow");
    QTest::newRow("line") << ":/images/line.png" << 16;
    QTest::newRow("underscore") << ":/images/underscore.png" << 31;
}

void TestResources::separatorLinesAreTransparentAroundTheStroke()
{
    QFETCH(QString, path);
    QFETCH(int, strokeRow);
    // Both separators are 32 pixels square per the table, so row 31 is their last row.
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        const QRgb stroke = image.pixel(x, strokeRow);
        QCOMPARE(qAlpha(stroke), 255);
        QVERIFY(qRed(stroke) == qGreen(stroke) && qGreen(stroke) == qBlue(stroke)); // grey
        QCOMPARE(qAlpha(image.pixel(x, 0)), 0);
        // The underscore's stroke lies on row 31, so that row is checked for transparency only for
        // the line image.
        if (strokeRow < 31)
            QCOMPARE(qAlpha(image.pixel(x, 31)), 0);
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
