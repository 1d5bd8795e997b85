/*
 * Checks the widgets behind the tab area, the manual and settings pages, the agreement view and
 * the picture widget. Each test builds its widget on a fresh RvAppContext and reads the labels,
 * layouts and enabled states. Some tests show the widget and wait for it to be exposed before they
 * measure geometry. Data-driven tests pair a _data function with a row table read through QFETCH.
 * initTestCase runs first and points HOME at a temporary folder that the test object owns for the
 * whole run.
 */
#include "app/installview.h"
#include "app/mainwindow.h"
#include "browse/helpview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/settingsview.h"
#include "core/appcontext.h"
#include "core/iconview.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// The pages of the tab area, the agreement view and the stretched-image widget.
class TestPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tabsInOrderWithPreviewCurrent();
    void settingsPageKeepsToTheTopLeft();
    void manualTextsAreExact();
    void manualPageScrollsAndKeepsToTheTopLeft_data();
    void manualPageScrollsAndKeepsToTheTopLeft();
    void agreementViewStates_data();
    void agreementViewStates();
    void agreementViewIsNeverShown();
    void iconViewKeepsItsMinimumSize();
    void iconViewStretchesThePicture_data();
    void iconViewStretchesThePicture();

private:
    QTemporaryDir home;
};

namespace {

bool isBold(const QWidget* widget)
{
    return widget->font().weight() == QFont::Bold;
}

// Where a widget sits inside the viewport that shows it.
QRect geometryIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

void TestPages::initTestCase()
{
    // The main window lists the home folder when it is built; keep that small.
    QVERIFY(home.isValid());
    // This must happen before any test builds RvMainWindow. The QTemporaryDir member keeps the
    // folder alive until the test object is destroyed.
    qputenv("HOME", home.path().toLocal8Bit());
}

void TestPages::tabsInOrderWithPreviewCurrent()
{
    RvAppContext context;
    RvPreviewArea area(&context);
    QCOMPARE(area.count(), 3);
    QCOMPARE(area.tabText(0), QStringLiteral("Preview"));
    QCOMPARE(area.tabText(1), QStringLiteral("Settings"));
    QCOMPARE(area.tabText(2), QStringLiteral("User Manual"));
    // Scrollable pages sit inside scroll areas, so the tab widget holds the scroll area and the
    // page is that scroll area's widget.
    QCOMPARE(area.widget(0), static_cast<QWidget*>(area.previewTab));
    QCOMPARE(area.widget(1), static_cast<QWidget*>(area.settingsScrollArea));
    QCOMPARE(area.settingsScrollArea->widget(), static_cast<QWidget*>(area.settingsView));
    QCOMPARE(area.widget(2), static_cast<QWidget*>(area.helpScrollArea));
    QCOMPARE(area.helpScrollArea->widget(), static_cast<QWidget*>(area.helpView));
    QCOMPARE(area.currentIndex(), 0);
    // All three pages must share the one context passed to the area, not copies of it.
    QCOMPARE(area.previewTab->context, &context);
    QCOMPARE(area.settingsView->context, &context);
    QCOMPARE(area.helpView->context, &context);
}

void TestPages::settingsPageKeepsToTheTopLeft()
{
    RvAppContext context;
    RvSettingsView page(&context);
    QCOMPARE(page.titleLabel->text(), QStringLiteral("Under Construction"));
    QVERIFY(isBold(page.titleLabel));
    QCOMPARE(page.pictureLabel->pixmap().size(), QSize(33, 33));
    // The picture and the caption share grid row 1, with the picture in column 0 and the caption
    // in column 1.
    QCOMPARE(page.gridLayout->itemAtPosition(1, 0)->widget(), page.pictureLabel);
    QCOMPARE(page.gridLayout->itemAtPosition(1, 1)->widget(), page.titleLabel);

    // Picture and caption stay side by side in the corner of a page far larger
    // than they need.
    page.resize(1600, 1200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QRect picture = page.pictureLabel->geometry();
    const QRect title = page.titleLabel->geometry();
    // On failure, the message carries the picture's top coordinate.
    QVERIFY2(picture.top() < 40 && picture.left() < 40, qPrintable(QString::number(picture.top())));
    // The caption starts at or after the picture's right edge and ends before x=300, so it stays
    // in the corner however wide the page is.
    QVERIFY(title.left() >= picture.right() && title.right() < 300);
    QVERIFY(title.top() < 40);
}

void TestPages::manualTextsAreExact()
{
    RvAppContext context;
    RvHelpView page(&context);
    QCOMPARE(page.titleLabel->text(), QStringLiteral("Under Construction"));
    QCOMPARE(page.pictureLabel->pixmap().size(), QSize(33, 33));
    QCOMPARE(page.controlsHeading->text(), QStringLiteral("Some of the program controls"));
    QCOMPARE(page.examplesHeading->text(), QStringLiteral("Examples of the program usage"));
    QCOMPARE(page.versionHeading->text(), QStringLiteral("Version"));
    QCOMPARE(page.versionLabel->text(),
             QStringLiteral("     The version of this program is 4.3.4.4"));
    QCOMPARE(page.controlsLabel->text(),
             QStringLiteral("         \"single-click\" on file - previews it\n"
                            "         \"double-click\" on file - selects/deselects it\n"
                            "         \"double-click\" on folder - opens it\n"
                            "\n"));

    const QString examples = page.examplesLabel->text();
    // Thirty-two newlines split the text into 33 lines, so indexes 24 and 29 below fall well
    // inside it.
    QCOMPARE(examples.size(), 1936);
    QCOMPARE(examples.count(QLatin1Char('\n')), 32);
    const QStringList lines = examples.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral(
        "        Renaming all pictures in \"Shared Pictures\" folder (Windows XP)"));
    QCOMPARE(lines.at(24), QStringLiteral("           Example:"));
    QCOMPARE(lines.at(29), QStringLiteral(
        "                    ...                                     chapter_02.mp3"
        "                 ..."));
    QVERIFY(examples.endsWith(QLatin1String("chapter_k-chapter_10.mp3\n\n")));
    // The digest pins every character of the examples text, beyond the spot checks above it.
    QCOMPARE(QCryptographicHash::hash(examples.toUtf8(), QCryptographicHash::Sha256).toHex(),
             QByteArray("62ba80cb5d9d8b904287e871824069b55a9b443b45ea5c4bff69a056b3e27114"));

    // Bold for the caption and the three headings, nowhere else.
    QVERIFY(isBold(page.titleLabel) && isBold(page.controlsHeading)
            && isBold(page.examplesHeading) && isBold(page.versionHeading));
    QVERIFY(!isBold(page.controlsLabel) && !isBold(page.examplesLabel)
            && !isBold(page.versionLabel));
    // Every label, found recursively among the page's children, must be unwrapped and plain.
    // AutoText renders plain text only because mightBeRichText is false for each text.
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::AutoText);
        QVERIFY(!Qt::mightBeRichText(label->text()));
    }
}

void TestPages::manualPageScrollsAndKeepsToTheTopLeft_data()
{
    QTest::addColumn<QSize>("areaSize");
    QTest::addColumn<bool>("scrolls");
    // A 300x200 area is smaller than the manual page, so both scroll bars get a nonzero range. A
    // 2400x1800 area holds the whole page, so neither does.
    QTest::newRow("smaller than the page") << QSize(300, 200) << true;
    QTest::newRow("larger than the page") << QSize(2400, 1800) << false;
}

void TestPages::manualPageScrollsAndKeepsToTheTopLeft()
{
    QFETCH(QSize, areaSize);
    QFETCH(bool, scrolls);
    RvAppContext context;
    RvPreviewArea area(&context);
    area.setCurrentIndex(2);
    area.resize(areaSize);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    RvHelpView* page = area.helpView;
    QScrollArea* scroll = area.helpScrollArea;

    // The page keeps the size its texts need: no shrinking, no wrapping.
    QVERIFY(page->width() >= page->sizeHint().width());
    QVERIFY(page->height() >= page->sizeHint().height());
    QVERIFY(page->examplesLabel->width() >= page->examplesLabel->sizeHint().width());
    // A scroll bar's maximum is above zero exactly when the page overflows the viewport in that
    // direction.
    QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, scrolls);
    QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);

    // Even when the page is given far more room than it needs, the rows stay
    // from the top in the order heading, text, ..., all at the left.
    page->resize(page->size() * 3);
    QCoreApplication::processEvents();
    const QLabel* rows[] = {page->controlsHeading, page->controlsLabel, page->examplesHeading,
                            page->examplesLabel,   page->versionHeading, page->versionLabel};
    // Positions are measured in the viewport's coordinates. bottom starts at the picture's lower
    // edge, and each row must begin below the previous row's bottom, which forces the listed order
    // from top to bottom.
    int bottom = geometryIn(page->pictureLabel, scroll->viewport()).bottom();
    QVERIFY(bottom < 60);
    for (const QLabel* label : rows) {
        const QRect at = geometryIn(label, scroll->viewport());
        QVERIFY(at.left() < 30);
        QVERIFY(at.top() > bottom);
        bottom = at.bottom();
    }
}

void TestPages::agreementViewStates_data()
{
    // The first row sets MainModeFlag and the second sets no flag. Both rows must give the same
    // view state.
    QTest::addColumn<int>("modeFlags");
    QTest::newRow("main mode") << int(MainModeFlag);
    QTest::newRow("installation mode") << 0;
}

void TestPages::agreementViewStates()
{
    QFETCH(int, modeFlags);
    RvAppContext context;
    // The flags are set before the view is built, so the constructor sees the mode under test.
    context.modeFlags = modeFlags;
    RvInstallView view(&context);

    // No agreement is compiled in: the text stays empty in either mode.
    QVERIFY(view.agreementText.isEmpty());
    QVERIFY(view.agreementLabel->text().isEmpty());
    QVERIFY(view.agreementLabel->wordWrap());
    QCOMPARE(view.agreementScrollArea->widget(), static_cast<QWidget*>(view.agreementLabel));
    // The heading sits above the scroll area, which occupies grid row 4; the button grid sits in
    // row 7, with Close at its row 1, column 3.
    QCOMPARE(view.headingLabel->text(), QStringLiteral("Please read the Brevane Licence Agreement"));
    QCOMPARE(view.pictureLabel->pixmap().size(), QSize(32, 32));
    QCOMPARE(view.acceptButton->text(), QStringLiteral("I Accept"));
    QCOMPARE(view.declineButton->text(), QStringLiteral(" I Do Not Accept "));
    QCOMPARE(view.closeButton->text(), QStringLiteral("Close"));
    QCOMPARE(view.acceptRadio->text(), QStringLiteral(" I accept all of the license terms"));
    QCOMPARE(view.declineRadio->text(), QStringLiteral(" I do not accept the license"));
    QVERIFY(!view.acceptRadio->isChecked());
    QVERIFY(view.declineRadio->isChecked());
    QVERIFY(!view.acceptButton->isEnabled());
    QVERIFY(view.declineButton->isEnabled() && view.closeButton->isEnabled());
    QCOMPARE(view.gridLayout->itemAtPosition(4, 0)->widget(),
             static_cast<QWidget*>(view.agreementScrollArea));
    QCOMPARE(view.gridLayout->itemAtPosition(7, 0)->layout(), view.buttonLayout);
    QCOMPARE(view.buttonLayout->itemAtPosition(1, 3)->widget(),
             static_cast<QWidget*>(view.closeButton));

    // The radio buttons switch each other off; nothing else follows, and the
    // push buttons do nothing at all.
    RvAnswers answers;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.acceptRadio->click();
    QVERIFY(view.acceptRadio->isChecked() && !view.declineRadio->isChecked());
    QVERIFY(!view.acceptButton->isEnabled());
    // click() is synchronous and fires even though no handler does anything. A mouse click on the
    // disabled Accept button is ignored by Qt.
    view.declineButton->click();
    view.closeButton->click();
    QTest::mouseClick(view.acceptButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(view.isVisible());
    QVERIFY(view.acceptRadio->isChecked() && !view.acceptButton->isEnabled());
    QVERIFY(view.agreementLabel->text().isEmpty());
    // No click opened a message box. The view stays visible and keeps the radio state set above.
    QVERIFY(answers.boxes.isEmpty());
}

void TestPages::agreementViewIsNeverShown()
{
    RvAppContext context;
    RvMainWindow window(&context);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.installView);
    QVERIFY(!window.installView->isVisible());
    // The view has no parent and is not in mainLayout; indexOf gives -1 for a widget that is not
    // in the layout.
    QVERIFY(!window.installView->parent());
    QCOMPARE(window.mainLayout->indexOf(window.installView), -1);
    // isNull is stricter than the isEmpty check in agreementViewStates: the text was never given a
    // value at all, not even an empty string.
    QVERIFY(window.installView->agreementText.isNull());
    QCOMPARE(window.previewArea->currentIndex(), 0);
}

void TestPages::iconViewKeepsItsMinimumSize()
{
    QWidget holder;
    auto* layout = new QGridLayout(&holder);
    auto* view = new RvIconView(QStringLiteral(":/images/line.png"));
    layout->addWidget(view, 0, 0);
    layout->setColumnStretch(1, 8);
    layout->setRowStretch(1, 8);
    holder.resize(40, 40); // less than the widget asks for
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // The holder is only 40x40, but the layout cannot shrink the view below its 140x140 minimum.
    QCOMPARE(view->minimumSize(), QSize(140, 140));
    QCOMPARE(view->size(), QSize(140, 140));
    QCOMPARE(view->parentWidget(), &holder);
}

void TestPages::iconViewStretchesThePicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("covered");
    // A list's separator cell is one pixel high: its middle row is the line.
    QTest::newRow("line in a 300x1 cell") << ":/images/line.png" << QSize(300, 1) << true;
    QTest::newRow("opaque picture squeezed to 300x2") << ":/images/underconstruction.png"
                                                      << QSize(300, 2) << true;
    QTest::newRow("opaque picture stretched to 90x400") << ":/images/splash.png"
                                                        << QSize(90, 400) << true;
    // A missing file and a folder path both give nothing to paint, so every pixel must stay
    // transparent.
    QTest::newRow("no such picture") << "/nonexistent/none.png" << QSize(50, 50) << false;
    QTest::newRow("not a picture") << ":/images" << QSize(50, 50) << false;
}

void TestPages::iconViewStretchesThePicture()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(bool, covered);
    RvIconView view(path);
    // Without lowering the 140x140 minimum, resize would clamp 300x1 up to 140 pixels high and the
    // size check would fail.
    view.setMinimumSize(1, 1);
    view.resize(size);
    QCOMPARE(view.size(), size);
    // The canvas starts fully transparent, so any pixel the widget leaves unpainted keeps alpha 0.
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    // Empty render flags leave out the window background, so only the widget's own painting
    // reaches the canvas.
    view.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    // Every pixel is painted opaque, or none at all.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(qAlpha(canvas.pixel(x, y)), covered ? 255 : 0);
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
