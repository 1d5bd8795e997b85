/*
 * Checks the fixed-size preview widget: it stays 560x420 in any layout, paints a record's
 * thumbnail or a compiled-in placeholder over its whole area, makes thumbnails only on its own
 * copy of a record, and ignores a null record. Each check renders the widget through painted(),
 * which is also what triggers thumbnail creation. It then compares pixels either one at a time
 * with a tolerance (near) or on average against placeholders stretched the way the widget
 * stretches them (stretched, meanDifference).
 */
#include "browse/imageview.h"
#include "core/filerecord.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Which painting a data row expects: the start-up placeholder, the no-thumbnail placeholder, or
// the test picture filling the area.
enum Look { StartLook, NoThumbnailLook, QuadrantsLook };

// grab() paints the widget, so any pending thumbnail is made here; RGB32 gives opaque pixels that
// compare channel by channel.
QImage painted(RvImageView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each channel may be up to 39 off, enough for JPEG blocks and smoothing at edges; (230, 20, 10)
// still counts as red.
bool near(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 40 && qAbs(qGreen(pixel) - expected.green()) < 40
        && qAbs(qBlue(pixel) - expected.blue()) < 40;
}

// A compiled-in picture stretched over 560x420 on the widget's background.
QImage stretched(const QString& resource, const QColor& background)
{
    // The view's own fixed size, so images compare pixel for pixel without scaling.
    QImage image(560, 420, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, 560, 420), QImage(resource));
    return image;
}

// Mean absolute channel difference on the 0 to 255 scale, over a's size; b must be at least as
// large. If every pixel differs by 12 in red alone, the result is 12 / 3 = 4.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class TestImageView : public QObject
{
    Q_OBJECT
private slots:
    void sizeIsFixed();
    void paintsThumbnailOverWholeArea_data();
    void paintsThumbnailOverWholeArea();
    void thumbnailIsMadeOnOwnCopyOnly();
    void nullRecordIsIgnored();
};

void TestImageView::sizeIsFixed()
{
    RvImageView view;
    // Equal minimum and maximum are what pin the size; the layout check below relies on it.
    QCOMPARE(view.minimumSize(), QSize(560, 420));
    QCOMPARE(view.maximumSize(), QSize(560, 420));

    QWidget window;
    auto* layout = new QGridLayout(&window);
    layout->addWidget(&view, 0, 0);
    // A window much larger than the view, so a stretchable view would grow.
    window.resize(1200, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(view.size(), QSize(560, 420));
    // view is destroyed after window, which would otherwise delete its stack-allocated child;
    // detaching it first prevents a double delete.
    layout->removeWidget(&view);
    view.setParent(nullptr);
}

void TestImageView::paintsThumbnailOverWholeArea_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<int>("look");
    QTest::addColumn<int>("stateAfter");

    // No record is given, so the view keeps its start-up picture and its own record reads ready;
    // the kind and state columns go unused.
    QTest::newRow("start-up picture") << "" << 0 << 0 << int(StartLook) << int(ThumbnailReady);
    QTest::newRow("portrait picture") << "portrait" << int(FileEntry) << int(ThumbnailNeeded)
                                      << int(QuadrantsLook) << int(ThumbnailReady);
    QTest::newRow("wide picture") << "wide" << int(FileEntry) << int(ThumbnailNeeded)
                                  << int(QuadrantsLook) << int(ThumbnailReady);
    QTest::newRow("not a picture") << "text" << int(FileEntry) << int(ThumbnailNeeded)
                                   << int(NoThumbnailLook) << int(ThumbnailUnavailable);
    // Unset means the view must not try to load, so the state stays unset and the placeholder
    // shows.
    QTest::newRow("picture never to be loaded") << "portrait" << int(FileEntry)
                                                << int(ThumbnailUnset) << int(NoThumbnailLook)
                                                << int(ThumbnailUnset);
    // A folder named like a picture still gets the no-thumbnail placeholder.
    QTest::newRow("folder") << "folder" << int(DirectoryEntry) << int(ThumbnailNeeded)
                            << int(NoThumbnailLook) << int(ThumbnailUnavailable);
}

void TestImageView::paintsThumbnailOverWholeArea()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFETCH(QString, content);
    QFETCH(int, kind);
    QFETCH(int, stateBefore);
    QFETCH(int, look);
    QFETCH(int, stateAfter);

    // Every row uses a .jpg name, even for PNG bytes or text, so the outcome depends on the
    // content, not the suffix.
    const QString path = dir.filePath("file.jpg");
    if (content == "portrait")
        rvWritePicture(path, 300, 900, "PNG");
    else if (content == "wide")
        rvWritePicture(path, 1600, 200, "JPEG", 95);
    else if (content == "text")
        rvWriteFile(path, "not a picture at all");
    else if (content == "folder")
        QVERIFY(QDir().mkpath(path));

    RvImageView view;
    if (!content.isEmpty()) {
        // The record lives only inside this block, yet view.record is read afterwards, so
        // setRecord has to keep its own copy.
        RvFileRecord record("file.jpg", dir.path(), kind, 10);
        record.thumbnailState = stateBefore;
        view.setRecord(&record);
    }
    const QImage image = painted(view);
    QCOMPARE(view.record->thumbnailState, stateAfter);
    QCOMPARE(image.size(), QSize(560, 420));

    if (look == QuadrantsLook) {
        // Red top left, blue bottom right: the picture fills the area at 4:3.
        QVERIFY(near(image.pixel(70, 52), Qt::red));
        QVERIFY(near(image.pixel(490, 367), Qt::blue));
        QVERIFY(near(image.pixel(490, 52), Qt::white));
        QVERIFY(near(image.pixel(70, 367), Qt::white));
        // Pixels one away from the corners still show picture colours, so nothing is left as a
        // border.
        QVERIFY(near(image.pixel(1, 1), Qt::red));
        QVERIFY(near(image.pixel(558, 418), Qt::blue));
    } else {
        // Close to the expected picture stretched over the whole area, far
        // from the other one.
        const QColor background = view.palette().color(QPalette::Window);
        const QImage start = stretched(":/images/startpreview.png", background);
        const QImage none = stretched(":/images/nothumbnail.png", background);
        const bool isStart = look == StartLook;
        const double toExpected = meanDifference(image, isStart ? start : none);
        const double toOther = meanDifference(image, isStart ? none : start);
        // The expected placeholder must average under 4 levels away and the other one at least
        // three times as far.
        QVERIFY2(toExpected < 4 && toOther > 3 * toExpected,
                 qPrintable(QString("difference %1, to the other %2").arg(toExpected).arg(toOther)));
    }
}

void TestImageView::thumbnailIsMadeOnOwnCopyOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    rvWritePicture(dir.filePath("a.png"), 64, 48);
    RvFileRecord listRecord("a.png", dir.path(), FileEntry, 10);
    RvImageView view;
    view.setRecord(&listRecord);
    QCOMPARE(view.record->thumbnailState, int(ThumbnailNeeded));
    painted(view);
    QCOMPARE(view.record->thumbnailState, int(ThumbnailReady));
    // Only the view's copy advanced; the record passed in still needs its thumbnail.
    QCOMPARE(listRecord.thumbnailState, int(ThumbnailNeeded));

    // A copy that comes in ready is painted from its thumbnail, without the file.
    RvImageView second;
    // The ready copy carries its thumbnail, and once the file is removed only that thumbnail can
    // produce red.
    second.setRecord(view.record);
    QVERIFY(QFile::remove(dir.filePath("a.png")));
    QVERIFY(near(painted(second).pixel(70, 52), Qt::red));
}

void TestImageView::nullRecordIsIgnored()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RvImageView view(new RvFileRecord("own.png", dir.path(), FileEntry, 3));
    RvFileRecord* own = view.record;
    QCOMPARE(own->thumbnailState, int(ThumbnailNeeded)); // nothing made before a paint
    view.setRecord(nullptr);
    // A null record leaves the existing record in place.
    QCOMPARE(view.record, own);
    QCOMPARE(view.record->name, QStringLiteral("own.png"));

    // Every field, including row, is copied into the view's existing record object.
    RvFileRecord other("other.png", "/elsewhere", FileEntry, 7);
    other.row = 4;
    view.setRecord(&other);
    QCOMPARE(view.record, own); // same object, new contents
    QCOMPARE(view.record->fullPath(), QStringLiteral("/elsewhere/other.png"));
    QCOMPARE(view.record->row, 4);
}

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
