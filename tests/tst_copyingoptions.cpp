/*
 * Qt Test cases for RvCopyingOptionsView, each building a fresh view from the same destination
 * path so that no state carries from one case to the next. The cases click the view's public check
 * boxes and radio buttons as a user would, then read the result back in three ways: the last line
 * of the name example label, which widgets are visible on each of the two pages, and the view's
 * query methods such as nameOptions(), delimiter() and reducesQuality(). The data-driven case
 * names its clicks as strings and maps them to buttons, so one table covers many combinations of
 * naming options.
 */
#include "naming/copyingoptionsview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "support/testsupport.h"

namespace {

// The composed name the example shows, its last line.
QString exampleName(const RvCopyingOptionsView& page)
{
    // Only the text after the last occurrence of the lead is returned. For the freshly built view
    // the label ends with "\tNew file name:\t\tChristmas_2007-ABC0054.JPG", so this yields
    // "Christmas_2007-ABC0054.JPG". A missing lead gives a marker string, so a failing QCOMPARE
    // prints something readable instead of a cut-off fragment.
    const QString text = page.nameExampleLabel->text();
    const QString lead = QStringLiteral("\n\tNew file name:\t\t");
    const int at = text.lastIndexOf(lead);
    return at < 0 ? QStringLiteral("<no name line>") : text.mid(at + lead.size());
}

// Tells the two pages apart by the parent folder box, which the tests expect to be shown only on
// the first page.
bool onFirstPage(const RvCopyingOptionsView& page)
{
    // isVisibleTo is relative to the view itself, so this works even though the view is never
    // shown on screen.
    return page.parentFolderBox->isVisibleTo(&page);
}

} // namespace

// Each slot drives one behaviour of the options view; none of them shows a window.
class TestCopyingOptions : public QObject
{
    Q_OBJECT
private slots:
    void constructionShowsSampleAndFirstPage();
    void nameOptionsFollowTheExample_data();
    void nameOptionsFollowTheExample();
    void indexFormDecidesTheForcedIndexWhileDisabled();
    void noteEditRebuildsOnTypingAndIsCut();
    void destinationIsStoredButNeverShown();
    void qualitySliderRangeStepsAndLabel();
    void qualityControlsFollowTheBoxAndLeaveExample();
    void pagesSwitchAndKeepEveryState();
    void engineReadsTheControls();
};

// Checks the state a user sees before touching anything.
void TestCopyingOptions::constructionShowsSampleAndFirstPage()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    QCOMPARE(page.destinationFolder, QStringLiteral("aaa/bbb/ccc"));
    QCOMPARE(page.nameExampleLabel->text(),
             QStringLiteral("The following is the \"real-time\" file name example. \n"
                            "You can turn on/off any option in this dialog to see what will happen "
                            "with the file names.\n"
                            "\tSource file:\t\tC:\\Shared Pictures\\Christmas_2007\\ABC0054.JPG\n"
                            "\tDestination folder:\t\tC:/your_destination_folder\n"
                            "\tFile creation date:\t\t12/30/2007 10:54 am\n"
                            "\tNew file name:\t\tChristmas_2007-ABC0054.JPG"));
    // The index form radios start disabled because the file index box starts unchecked, yet
    // numbers is already the chosen form.
    QVERIFY(page.numbersRadio->isChecked());
    for (QRadioButton* radio : {page.numbersRadio, page.lettersRadio, page.bothVariantsRadio})
        QVERIFY(!radio->isEnabled());
    QVERIFY(page.dashRadio->isChecked());
    QVERIFY(onFirstPage(page));
    QVERIFY(!page.originalNamesBox->isVisibleTo(&page));
    QVERIFY(!page.sessionBox->isVisibleTo(&page));
    QCOMPARE(page.pageLabel->text(), QStringLiteral("Page 1 of 2"));
    QCOMPARE(page.moreOptionsButton->text(), QStringLiteral("Set More Copying Options"));
    QCOMPARE(page.minimumWidth(), 650);
    const QFont notes = page.nameExampleLabel->font();
    // The example and note labels use a font one point below the application default, and all of
    // them share that same font.
    QCOMPARE(notes.pointSize(), QFont().pointSize() - 1);
    for (QLabel* label : {page.lettersNoteLabel, page.originalNamesNoteLabel, page.noteLimitLabel})
        QCOMPARE(label->font(), notes);
}

// Each row lists clicks in order and the name the example must show afterwards. The rows start
// from the defaults: parent folder and original names on, dash as delimiter.
void TestCopyingOptions::nameOptionsFollowTheExample_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("name");

    QTest::newRow("index numbers") << QStringList{"index"} << "27-Christmas_2007-ABC0054.JPG";
    QTest::newRow("index letters") << QStringList{"index", "letters"} << "za-Christmas_2007-ABC0054.JPG";
    QTest::newRow("index both") << QStringList{"index", "both"} << "za-27-Christmas_2007-ABC0054.JPG";
    QTest::newRow("index unchecked again") << QStringList{"index", "letters", "index"}
                                           << "Christmas_2007-ABC0054.JPG";
    // With original names switched off, an index is added even though the index box was never
    // ticked; the numbers form is used here.
    QTest::newRow("original off: index forced") << QStringList{"original"} << "27-Christmas_2007.JPG";
    QTest::newRow("modified on") << QStringList{"modified"} << "Christmas_2007-ABCzze-ABC0054.JPG";
    QTest::newRow("modified alone") << QStringList{"modified", "original"} << "Christmas_2007-ABCzze.JPG";
    // An empty note still takes its place, so two delimiters meet: "27--".
    QTest::newRow("empty note keeps delimiters")
        << QStringList{"index", "note"} << "27--Christmas_2007-ABC0054.JPG";
    QTest::newRow("empty note first") << QStringList{"note"} << "-Christmas_2007-ABC0054.JPG";
    QTest::newRow("destination and date")
        << QStringList{"destination", "date"}
        << "your_destination_folder-Christmas_2007-December-30-2007-ABC0054.JPG";
    // Switching off the parent folder leaves only the original name.
    QTest::newRow("parent off") << QStringList{"parent"} << "ABC0054.JPG";
    QTest::newRow("underscore") << QStringList{"underscore", "date"}
                                << "Christmas_2007_December_30_2007_ABC0054.JPG";
    QTest::newRow("dot") << QStringList{"dot", "index"} << "27.Christmas_2007.ABC0054.JPG";
    QTest::newRow("space") << QStringList{"space", "index", "both"} << "za 27 Christmas_2007 ABC0054.JPG";
}

void TestCopyingOptions::nameOptionsFollowTheExample()
{
    QFETCH(QStringList, clicks);
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    // Keys are the strings used in the data rows; each maps to the button that rvClickInOrder
    // clicks.
    const QHash<QString, QAbstractButton*> controls{
        {"index", page.fileIndexBox}, {"letters", page.lettersRadio},
        {"both", page.bothVariantsRadio}, {"note", page.noteBox},
        {"destination", page.destinationFolderBox}, {"parent", page.parentFolderBox},
        {"date", page.creationDateBox}, {"modified", page.modifiedNamesBox},
        {"original", page.originalNamesBox}, {"underscore", page.underscoreRadio},
        {"dot", page.dotRadio}, {"space", page.spaceRadio}};
    // Clicks, as the user gives them: every one must rebuild the example.
    rvClickInOrder(controls, clicks);
    // QTEST compares against the "name" column of the current data row.
    QTEST(exampleName(page), "name");
}

// The chosen index form survives while its radios are disabled, and it decides the index that
// turning off original names forces.
void TestCopyingOptions::indexFormDecidesTheForcedIndexWhileDisabled()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    page.fileIndexBox->click();
    page.lettersRadio->click();
    QVERIFY(page.lettersRadio->isChecked());
    page.fileIndexBox->click();
    QVERIFY(!page.lettersRadio->isEnabled());
    // Letters stays checked after the index box is cleared, so it still decides the form.
    QVERIFY(page.lettersRadio->isChecked());
    page.originalNamesBox->click();
    // The forced index uses letters, giving "za-" instead of "27-", and the radios stay disabled
    // while the index is forced.
    QCOMPARE(exampleName(page), QStringLiteral("za-Christmas_2007.JPG"));
    QVERIFY(!page.numbersRadio->isEnabled());
}

// Each typed key rebuilds the example, but the example shortens the note while the stored options
// keep all of it.
void TestCopyingOptions::noteEditRebuildsOnTypingAndIsCut()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    page.noteBox->click();
    QTest::keyClicks(page.noteEdit, QStringLiteral("Party"));
    QCOMPARE(exampleName(page), QStringLiteral("Party-Christmas_2007-ABC0054.JPG"));
    QTest::keyClicks(page.noteEdit, QStringLiteral("Evening"));
    // 5 + 7 = 12, so every typed character is kept in the edit; only the example shows just the
    // first seven, "PartyEv".
    QCOMPARE(page.noteEdit->text().size(), 12);
    QCOMPARE(exampleName(page), QStringLiteral("PartyEv-Christmas_2007-ABC0054.JPG"));
    // The composition itself uses the whole note.
    QCOMPARE(page.nameOptions().noteText, QStringLiteral("PartyEvening"));
    // A text set without typing shows once the edit is left.
    page.noteEdit->setText(QStringLiteral("Trip"));
    // setText fires no typing signal, so the example still shows the old note until
    // editingFinished arrives.
    QCOMPARE(exampleName(page), QStringLiteral("PartyEv-Christmas_2007-ABC0054.JPG"));
    emit page.noteEdit->editingFinished();
    QCOMPARE(exampleName(page), QStringLiteral("Trip-Christmas_2007-ABC0054.JPG"));
}

// setDestinationFolder only updates the stored field; the example keeps its fixed placeholder
// folder name.
void TestCopyingOptions::destinationIsStoredButNeverShown()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    page.destinationFolderBox->click();
    const QString before = page.nameExampleLabel->text();
    page.setDestinationFolder(QStringLiteral("/home/user/Album"));
    QCOMPARE(page.destinationFolder, QStringLiteral("/home/user/Album"));
    QCOMPARE(page.nameExampleLabel->text(), before);
    QVERIFY(!before.contains(QStringLiteral("Album")));
    QCOMPARE(exampleName(page), QStringLiteral("your_destination_folder-Christmas_2007-ABC0054.JPG"));
}

// The slider runs from 0 to 99, starts at 90 and has a tick every 10.
void TestCopyingOptions::qualitySliderRangeStepsAndLabel()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    QSlider* slider = page.qualitySlider;
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 99);
    QCOMPARE(slider->value(), 90);
    QCOMPARE(slider->tickInterval(), 10);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(page.qualityLabel->text(), QStringLiteral("as is     Quality: 90%"));
    QCOMPARE(page.lowLabel->text(), QStringLiteral("     low"));

    // The slider is disabled until the box is ticked, and a disabled slider takes no key presses.
    page.reduceQualityBox->click();
    // Right adds a single step; from 90 it is clamped at the maximum, 99.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 99);
    QCOMPARE(page.qualityLabel->text(), QStringLiteral("as is     Quality: 99%"));
    QTest::keyClick(slider, Qt::Key_PageDown);
    // PageDown lowers the value by a page step: 99 becomes 89.
    QCOMPARE(slider->value(), 89);
    QTest::keyClick(slider, Qt::Key_Left);
    // Left then lowers it by the single step, 89 to 79, so both steps are 10.
    QCOMPARE(slider->value(), 79);
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(page.qualityLabel->text(), QStringLiteral("as is     Quality: 0%"));
}

// The slider and its two labels are enabled only while the reduce-quality box is checked, and they
// never touch the name example.
void TestCopyingOptions::qualityControlsFollowTheBoxAndLeaveExample()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    const QList<QWidget*> controls{page.qualitySlider, page.lowLabel, page.qualityLabel};
    const QString example = page.nameExampleLabel->text();
    for (QWidget* control : controls)
        QVERIFY(!control->isEnabled());
    page.reduceQualityBox->click();
    for (QWidget* control : controls)
        QVERIFY(control->isEnabled());
    QVERIFY(page.reducesQuality());
    page.qualitySlider->setValue(40);
    page.reduceQualityBox->click();
    for (QWidget* control : controls)
        QVERIFY(!control->isEnabled());
    // Disabling the controls keeps the slider's value; reducesQuality() follows the box alone.
    QCOMPARE(page.qualitySlider->value(), 40);
    QVERIFY(!page.reducesQuality());
    QCOMPARE(page.nameExampleLabel->text(), example);
}

// The more-options button switches between the two pages and changes its own text and the page
// label; no option changes on the way.
void TestCopyingOptions::pagesSwitchAndKeepEveryState()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    page.fileIndexBox->click();
    page.noteBox->click();
    QTest::keyClicks(page.noteEdit, QStringLiteral("Trip"));
    const QString example = page.nameExampleLabel->text();

    page.moreOptionsButton->click();
    QVERIFY(!onFirstPage(page));
    QCOMPARE(page.pageLabel->text(), QStringLiteral("Page 2 of 2"));
    QCOMPARE(page.moreOptionsButton->text(), QStringLiteral("Go Back to Previous Copying Options"));
    // The casts give the initializer list a single element type, QWidget*.
    for (QWidget* shown : {static_cast<QWidget*>(page.originalNamesBox), static_cast<QWidget*>(page.delimiterGroup),
                           static_cast<QWidget*>(page.qualitySlider), static_cast<QWidget*>(page.sessionBox),
                           static_cast<QWidget*>(page.nameExampleLabel)})
        QVERIFY(shown->isVisibleTo(&page));
    for (QWidget* hidden : {static_cast<QWidget*>(page.fileIndexBox), static_cast<QWidget*>(page.noteEdit),
                            static_cast<QWidget*>(page.lettersNoteLabel), static_cast<QWidget*>(page.creationDateBox)})
        QVERIFY(!hidden->isVisibleTo(&page));
    // The session box is shown on the second page but disabled, so clicking it leaves it
    // unchecked.
    QVERIFY(!page.sessionBox->isEnabled());
    page.sessionBox->click();
    QVERIFY(!page.sessionBox->isChecked());

    page.moreOptionsButton->click();
    QVERIFY(onFirstPage(page));
    QVERIFY(!page.sessionBox->isVisibleTo(&page));
    QCOMPARE(page.pageLabel->text(), QStringLiteral("Page 1 of 2"));
    QCOMPARE(page.moreOptionsButton->text(), QStringLiteral("Set More Copying Options"));
    QVERIFY(page.fileIndexBox->isChecked());
    // Back on the first page, the index radios are enabled again because the index box is still
    // checked.
    QVERIFY(page.numbersRadio->isEnabled());
    QCOMPARE(page.noteEdit->text(), QStringLiteral("Trip"));
    QCOMPARE(page.nameExampleLabel->text(), example);
}

// Calls the helpers the copy engine uses and checks them against the controls: with both forms and
// an underscore, index 27 becomes letters, then the delimiter, then the number.
void TestCopyingOptions::engineReadsTheControls()
{
    RvCopyingOptionsView page(QStringLiteral("aaa/bbb/ccc"));
    page.fileIndexBox->click();
    page.bothVariantsRadio->click();
    page.underscoreRadio->click();
    QCOMPARE(page.delimiter(), QStringLiteral("_"));
    QCOMPARE(page.fileIndexText(27, page.delimiter()), QStringLiteral("zc_27"));
    QCOMPARE(page.numberToLetters(26), QStringLiteral("zb"));
    // Asking for letter 26 gives an empty string.
    QCOMPARE(page.letter(26), QString());
    QCOMPARE(page.lettersForDigits(QFileInfo(QStringLiteral("/x/IMG_0001.JPG"))), QStringLiteral("IMG_b"));
    // Partly checked counts as off.
    page.creationDateBox->setCheckState(Qt::PartiallyChecked);
    QVERIFY(!page.nameOptions().creationDate);
    page.reduceQualityBox->setCheckState(Qt::PartiallyChecked);
    QVERIFY(!page.reducesQuality());
    QVERIFY(!page.qualitySlider->isEnabled());
}

// QTEST_MAIN supplies main; the moc include is needed because Q_OBJECT is declared inside this
// .cpp.
QTEST_MAIN(TestCopyingOptions)
#include "tst_copyingoptions.moc"
