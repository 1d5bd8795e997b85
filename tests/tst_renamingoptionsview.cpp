/*
 * Exercises the two-page renaming options panel on its own, without the rename dialog. Page gives
 * the panel a status label and Rename button to drive, and reads the live samples back out of the
 * example labels. The tests cover which widgets each page shows and that paging keeps every
 * option. They check how each option, click and keystroke rebuilds the name example, and how the
 * path options depend on Hierarchical Mode and the parent folder box. They also check how file
 * counts set the hierarchical box text and the status line. All samples are built from the fixed
 * source file and creation date the example shows.
 */
#include "naming/renamingoptionsview.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "support/testsupport.h"

namespace {

// A page with the dialog's status line and Rename button, as the dialog builds it.
struct Page
{
    // The label and button are declared before view, so both exist when the view's constructor
    // receives their addresses, and they are destroyed only after the view.
    QLabel status;
    QPushButton rename;
    RvRenamingOptionsView view{0, 0, &status, &rename};

    // The sample name after "New file name:", without its leading tab.
    QString sampleName() const
    {
        // Takes the text after the last marker and returns an empty string if the label lacks it;
        // for "...New file name:\t\tABC0054.JPG" it returns ABC0054.JPG.
        const QString text = view.nameExampleLabel->text();
        const QString marker = QStringLiteral("New file name:\t\t");
        const int at = text.lastIndexOf(marker);
        return at < 0 ? QString() : text.mid(at + marker.size());
    }
    QString pathSample() const
    {
        // The new name is the last tab-separated field of the path example, e.g.
        // Christmas-2007-ABC1234.JPG from its final "New File Name:" line.
        return view.pathExampleLabel->text().section(QLatin1Char('\t'), -1);
    }
};

} // namespace

class TestRenamingOptionsView : public QObject
{
    Q_OBJECT
private slots:
    void startsOnPageOneWithItsInitialStates();
    void switchingPagesKeepsEveryOption();
    void nameExample_data();
    void nameExample();
    void everyClickedOptionRebuildsTheExample_data();
    void everyClickedOptionRebuildsTheExample();
    void everyKeystrokeInTheNoteRefreshesTheExample();
    void pathOptionsFollowHierarchicalModeAndParentFolder();
    void hierarchicalBoxNamesTheAdditionalFiles_data();
    void hierarchicalBoxNamesTheAdditionalFiles();
    void hierarchicalBoxKeepsStatusLineInStep_data();
    void hierarchicalBoxKeepsStatusLineInStep();
    void indexFormIsEnabledByTheIndexBoxOnly();
};

void TestRenamingOptionsView::startsOnPageOneWithItsInitialStates()
{
    // Page one shows the hierarchical, index, note, parent folder, path example and creation date
    // controls, while the page-two controls stay hidden until paging.
    Page page;
    RvRenamingOptionsView& v = page.view;
    for (QWidget* w : QList<QWidget*>{v.hierarchicalBox, v.fileIndexBox, v.noteEdit,
                                      v.parentFolderBox, v.pathExampleLabel, v.creationDateBox})
        QVERIFY(!w->isHidden());
    for (QWidget* w : QList<QWidget*>{v.originalNamesBox, v.modifiedNamesBox, v.delimiterGroup,
                                      v.nameExampleLabel, v.noteLimitLabel})
        QVERIFY(w->isHidden());
    QCOMPARE(v.pageLabel->text(), QStringLiteral("Page 1 of 2"));
    QCOMPARE(v.moreOptionsButton->text(), QStringLiteral("Set More Renaming Options"));

    // The original names box and dash start on; number form and both path options start checked
    // but disabled, since neither the index box nor the hierarchical and parent pair is on yet.
    QVERIFY(v.originalNamesBox->isChecked());
    QVERIFY(v.dashRadio->isChecked());
    QVERIFY(v.numbersRadio->isChecked() && !v.numbersRadio->isEnabled());
    QVERIFY(v.allParentsBox->isChecked() && !v.allParentsBox->isEnabled());
    QVERIFY(v.skipFirstParentBox->isChecked() && !v.skipFirstParentBox->isEnabled());
    QVERIFY(!v.pathExampleLabel->isEnabled());
    QCOMPARE(v.delimiter(), QStringLiteral("-"));
    QCOMPARE(v.minimumWidth(), 650);
    // Both small labels use one point less than the default font.
    QCOMPARE(v.nameExampleLabel->font().pointSize(), QFont().pointSize() - 1);
    QCOMPARE(v.subfolderNoteLabel->font().pointSize(), QFont().pointSize() - 1);

    // With no option changed, the new name equals the source name ABC0054.JPG.
    QCOMPARE(v.nameExampleLabel->text(),
             QStringLiteral("The following is the \"real-time\" file name example. \nYou can turn "
                            "on/off any renaming option to see what will happen with the file "
                            "names.\n\tSource file:\t\tC:\\Shared Pictures\\Christmas\\2007\\"
                            "ABC0054.JPG\n\tFile creation date:\t\t12/30/2007 10:54 am\n\t"
                            "New file name:\t\tABC0054.JPG"));
    // Both path options start checked, so the first folder name is left out.
    QCOMPARE(v.pathExampleLabel->text(),
             QStringLiteral("The following is the \"real-time\" file name example. \nYou can turn "
                            "on/off these 2 options above to see what will happen with the file "
                            "names.\n\tSource file:\tC:\\Shared Pictures\\Christmas\\2007\\"
                            "ABC1234.JPG\n\tCurrent Folder:\tC:\\Shared Pictures\n\tNew File "
                            "Name:\tChristmas-2007-ABC1234.JPG"));
}

// Options set on either page survive two page switches: the note Trip and the dot chosen on page
// two end up in the sample Trip.ABC0054.JPG.
void TestRenamingOptionsView::switchingPagesKeepsEveryOption()
{
    Page page;
    RvRenamingOptionsView& v = page.view;
    v.noteBox->setChecked(true);
    v.noteEdit->setText(QStringLiteral("Trip"));
    v.moreOptionsButton->click();
    // Page two hides the page-one options but keeps the paging button and page label visible.
    QVERIFY(v.hierarchicalBox->isHidden() && v.creationDateBox->isHidden());
    QVERIFY(!v.originalNamesBox->isHidden() && !v.nameExampleLabel->isHidden());
    QVERIFY(!v.moreOptionsButton->isHidden() && !v.pageLabel->isHidden());
    QCOMPARE(v.pageLabel->text(), QStringLiteral("Page 2 of 2"));
    QCOMPARE(v.moreOptionsButton->text(), QStringLiteral("Go Back to Previous Renaming Options"));
    v.dotRadio->click();
    v.moreOptionsButton->click();
    QVERIFY(!v.hierarchicalBox->isHidden() && v.originalNamesBox->isHidden());
    QCOMPARE(v.pageLabel->text(), QStringLiteral("Page 1 of 2"));
    QVERIFY(v.noteBox->isChecked() && v.dotRadio->isChecked() && v.originalNamesBox->isChecked());
    QCOMPARE(page.sampleName(), QStringLiteral("Trip.ABC0054.JPG"));
}

// Each row sets the options in the test's order and names the expected sample; the number form
// shows 27 and the letter form the fixed za.
void TestRenamingOptionsView::nameExample_data()
{
    QTest::addColumn<bool>("original");
    QTest::addColumn<bool>("fileIndex");
    QTest::addColumn<QString>("indexForm");
    QTest::addColumn<bool>("noteBox");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("sample");

    // With the original name off and no other part chosen, the example falls back to the index
    // number alone, even with the index box off.
    QTest::newRow("only the original name off: index by the rule")
        << false << false << "numbers" << false << "" << "dash" << "27.JPG";
    // Notes longer than seven characters are cut, so Birthday party becomes Birthda.
    QTest::newRow("note cut to seven characters")
        << true << false << "numbers" << true << "Birthday party" << "dash" << "Birthda-ABC0054.JPG";
    // An empty but enabled note still adds its delimiter, which leaves a leading dash.
    QTest::newRow("empty note keeps its delimiter")
        << true << false << "numbers" << true << "" << "dash" << "-ABC0054.JPG";
    QTest::newRow("letters show the fixed za")
        << true << true << "letters" << false << "" << "dash" << "za-ABC0054.JPG";
    // Both variants puts letters before numbers: za, then 27, then the original name, joined by
    // underscores.
    QTest::newRow("both variants with underscore")
        << true << true << "both" << false << "" << "underscore" << "za_27_ABC0054.JPG";
    // Parts come in the order index, note, original name, here joined by spaces.
    QTest::newRow("space") << true << true << "numbers" << true << "Party" << "space"
                           << "27 Party ABC0054.JPG";
}

void TestRenamingOptionsView::nameExample()
{
    QFETCH(bool, original);
    QFETCH(bool, fileIndex);
    QFETCH(QString, indexForm);
    QFETCH(bool, noteBox);
    QFETCH(QString, note);
    QFETCH(QString, delimiter);
    QFETCH(QString, sample);

    Page page;
    RvRenamingOptionsView& v = page.view;
    v.fileIndexBox->setChecked(fileIndex);
    if (indexForm == "letters")
        v.lettersRadio->click();
    else if (indexForm == "both")
        v.bothVariantsRadio->click();
    v.noteBox->setChecked(noteBox);
    v.noteEdit->setText(note);
    // editingFinished is emitted by hand because setText does not emit it, so the refresh a user
    // gets on leaving the field also runs.
    emit v.noteEdit->editingFinished();
    const QMap<QString, QRadioButton*> delimiters{{"dash", v.dashRadio},
                                                  {"underscore", v.underscoreRadio},
                                                  {"space", v.spaceRadio}};
    delimiters.value(delimiter)->click();
    // The original names box is set last, so the sample compared is the one rebuilt by that final
    // change.
    v.originalNamesBox->setChecked(original);
    QCOMPARE(page.sampleName(), sample);
}

void TestRenamingOptionsView::everyClickedOptionRebuildsTheExample_data()
{
    // Each row is a sequence of control names clicked in order, with the sample expected after the
    // last click.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("sample");
    // With the original name still on, the parts come as parent 2007, date December-30-2007,
    // modified ABCzze, then the original name.
    QTest::newRow("parent, date, modified")
        << QStringList{"parent", "date", "modified"}
        << "2007-December-30-2007-ABCzze-ABC0054.JPG";
    // Hierarchical then parent enables the path options, and skipFirst unchecks its box, yet the
    // file-name sample still shows only the nearest folder 2007.
    QTest::newRow("parent ignores the path options")
        << QStringList{"hierarchical", "parent", "skipFirst"} << "2007-ABC0054.JPG";
    // Checking the index, then switching its form to both and back to numbers, leaves only 27; dot
    // then replaces the dash.
    QTest::newRow("back to numbers, dot") << QStringList{"index", "both", "numbers", "dot"}
                                          << "27.ABC0054.JPG";
    // Turning modified on and original off leaves ABCzze with the source extension.
    QTest::newRow("modified alone") << QStringList{"modified", "original"} << "ABCzze.JPG";
}

// Clicks as the user gives them: each must rebuild the example on its own.
void TestRenamingOptionsView::everyClickedOptionRebuildsTheExample()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, sample);
    Page page;
    RvRenamingOptionsView& v = page.view;
    const QHash<QString, QAbstractButton*> controls{
        {"hierarchical", v.hierarchicalBox}, {"index", v.fileIndexBox},
        {"numbers", v.numbersRadio},         {"both", v.bothVariantsRadio},
        {"parent", v.parentFolderBox},       {"skipFirst", v.skipFirstParentBox},
        {"date", v.creationDateBox},         {"modified", v.modifiedNamesBox},
        {"original", v.originalNamesBox},    {"dot", v.dotRadio}};
    rvClickInOrder(controls, clicks);
    QCOMPARE(page.sampleName(), sample);
}

void TestRenamingOptionsView::everyKeystrokeInTheNoteRefreshesTheExample()
{
    // The example follows each typed key, not only editingFinished: "Pa" gives Pa-ABC0054.JPG, and
    // one more key gives Par-ABC0054.JPG.
    Page page;
    page.view.noteBox->setChecked(true);
    QTest::keyClicks(page.view.noteEdit, QStringLiteral("Pa"));
    QCOMPARE(page.sampleName(), QStringLiteral("Pa-ABC0054.JPG"));
    QTest::keyClick(page.view.noteEdit, Qt::Key_R);
    QCOMPARE(page.sampleName(), QStringLiteral("Par-ABC0054.JPG"));
}

void TestRenamingOptionsView::pathOptionsFollowHierarchicalModeAndParentFolder()
{
    // The path options and their example are enabled only while both the parent folder box and
    // Hierarchical Mode are checked, and skip-first also needs all parents checked.
    Page page;
    RvRenamingOptionsView& v = page.view;
    auto enabled = [&] {
        return QList<bool>{v.allParentsBox->isEnabled(), v.skipFirstParentBox->isEnabled(),
                           v.pathExampleLabel->isEnabled()};
    };
    v.parentFolderBox->setChecked(true);
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    v.hierarchicalBox->setChecked(true);
    QCOMPARE(enabled(), (QList<bool>{true, true, true}));

    // Unchecking all parents disables skip-first but keeps it checked, and the sample shows only
    // the nearest folder 2007.
    v.allParentsBox->setChecked(false);
    QCOMPARE(enabled(), (QList<bool>{true, false, true}));
    QVERIFY(v.skipFirstParentBox->isChecked());
    QCOMPARE(page.pathSample(), QStringLiteral("2007-ABC1234.JPG"));
    v.allParentsBox->setChecked(true);
    // All parents without skipping joins every folder below the drive with dashes: Shared
    // Pictures-Christmas-2007.
    v.skipFirstParentBox->setChecked(false);
    QCOMPARE(page.pathSample(), QStringLiteral("Shared Pictures-Christmas-2007-ABC1234.JPG"));

    v.parentFolderBox->setChecked(false);
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    v.parentFolderBox->setChecked(true);
    v.hierarchicalBox->setChecked(false);
    QCOMPARE(enabled(), (QList<bool>{false, false, false}));
    // The example reads check states only; the composition reads enabled ones too.
    QCOMPARE(page.pathSample(), QStringLiteral("Shared Pictures-Christmas-2007-ABC1234.JPG"));
    // With Hierarchical Mode off, nameOptions reports all parents as not enabled although its box
    // is still checked.
    QVERIFY(!v.nameOptions().allParentsEnabled);
}

void TestRenamingOptionsView::hierarchicalBoxNamesTheAdditionalFiles_data()
{
    // The additional count is withSubfolders minus inFolder; 6 - 5 gives 1, and the text still
    // says "files".
    QTest::addColumn<int>("inFolder");
    QTest::addColumn<int>("withSubfolders");
    QTest::addColumn<int>("additional");
    QTest::newRow("7 more") << 5 << 12 << 7;
    QTest::newRow("none") << 5 << 5 << 0;
    QTest::newRow("one, same plural text") << 5 << 6 << 1;
}

void TestRenamingOptionsView::hierarchicalBoxNamesTheAdditionalFiles()
{
    QFETCH(int, inFolder);
    QFETCH(int, withSubfolders);
    QFETCH(int, additional);
    // setFileCounts only rewrites the box text: the status label keeps its text and the box stays
    // unchecked.
    Page page;
    page.status.setText(QStringLiteral("untouched"));
    page.view.setFileCounts(inFolder, withSubfolders);
    QCOMPARE(page.view.hierarchicalBox->text(),
             QStringLiteral("Hierarchical Mode. Recursively rename all files in subfolders as well (")
                 + QString::number(additional) + QStringLiteral(" additional files)."));
    QCOMPARE(page.status.text(), QStringLiteral("untouched"));
    QVERIFY(!page.view.hierarchicalBox->isChecked());
}

void TestRenamingOptionsView::hierarchicalBoxKeepsStatusLineInStep_data()
{
    // The status line and Rename button follow the folder count while the box is off and the
    // recursive count while it is on; a zero count gives the no-file text and disables Rename, and
    // a count of 1 uses the singular "file".
    QTest::addColumn<int>("inFolder");
    QTest::addColumn<int>("withSubfolders");
    QTest::addColumn<bool>("hierarchical");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("renameEnabled");
    QTest::newRow("nothing, on") << 0 << 0 << true << "There is no file to rename" << false;
    QTest::newRow("nothing, back off") << 0 << 0 << false << "There is no file to rename" << false;
    QTest::newRow("one, off") << 1 << 3 << false << "Renaming 1 file (is not started)" << true;
    QTest::newRow("three, on") << 1 << 3 << true << "Renaming 3 files (is not started)" << true;
    QTest::newRow("only in subfolders, on")
        << 0 << 3 << true << "Renaming 3 files (is not started)" << true;
    QTest::newRow("only in subfolders, off") << 0 << 3 << false << "There is no file to rename"
                                             << false;
}

void TestRenamingOptionsView::hierarchicalBoxKeepsStatusLineInStep()
{
    QFETCH(int, inFolder);
    QFETCH(int, withSubfolders);
    QFETCH(bool, hierarchical);
    QFETCH(QString, status);
    QFETCH(bool, renameEnabled);
    Page page;
    // setFileCounts leaves the status label alone, so only the toggles below update it.
    page.view.setFileCounts(inFolder, withSubfolders);
    // Toggle through the other state, so that the box's signal fires for the state under test.
    page.view.hierarchicalBox->setChecked(!hierarchical);
    page.view.hierarchicalBox->setChecked(hierarchical);
    QCOMPARE(page.status.text(), status);
    QCOMPARE(page.rename.isEnabled(), renameEnabled);
}

void TestRenamingOptionsView::indexFormIsEnabledByTheIndexBoxOnly()
{
    // Letters and both are enabled only while the index box is checked; unchecking disables them
    // but keeps the chosen form.
    Page page;
    RvRenamingOptionsView& v = page.view;
    v.fileIndexBox->setChecked(true);
    QVERIFY(v.lettersRadio->isEnabled() && v.bothVariantsRadio->isEnabled());
    v.lettersRadio->click();
    v.fileIndexBox->setChecked(false);
    QVERIFY(!v.lettersRadio->isEnabled());
    // The disabled form still decides an index the rule adds.
    QCOMPARE(v.fileIndexText(27, QStringLiteral("-")), QStringLiteral("zc"));
}

QTEST_MAIN(TestRenamingOptionsView)
#include "tst_renamingoptionsview.moc"
