#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "core/appcontext.h"
#include "support/browsefixture.h"
#include "support/faults.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList recordNames(const QVector<RvFileRecord>& records)
{
    QStringList names;
    for (const RvFileRecord& record : records)
        names << record.name;
    return names;
}

} // namespace

class TestFolders : public QObject
{
    Q_OBJECT
private slots:
    void listingOrderLeavesHiddenOut();
    void parentEntryRules_data();
    void parentEntryRules();
    void unreadableFolderGivesOnlyTheParent();
    void sizesAreRecordedWhole();
    void firstChoiceIsHomeThenTheChooser();
    void cancelledChooserChangesNothing();
    void pathLabelCutsAfterSixtyCharacters_data();
    void pathLabelCutsAfterSixtyCharacters();
};

void TestFolders::listingOrderLeavesHiddenOut()
{
    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "a.jpg", "B.jpg", "sub/", "(x)/", ".hidden", ".hiddendir/", "Z/" });
    // A name that is not valid UTF-8 is left out of the listing, so nothing can act on it.
    const QByteArray strange = QFile::encodeName(folder.path()) + "/bad\xff.jpg";
    const int descriptor = ::open(strange.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(descriptor >= 0);
    ::close(descriptor);

    const QVector<RvFileRecord> records = RvFoldersView::listFolder(QDir(folder.path()), ParentEntryAlways);
    QCOMPARE(recordNames(records), QStringList({ "..", "(x)", ".", "Z", "sub", "B.jpg", "a.jpg" }));
    QCOMPARE(records[0].folder, QString());
    QCOMPARE(records[0].kind, int(DirectoryEntry));
    QCOMPARE(records[2].kind, int(DirectoryEntry));
    QCOMPARE(records[5].kind, int(FileEntry));
    QCOMPARE(records[5].folder, folder.path());
    QCOMPARE(::access(strange.constData(), F_OK), 0);
    ::unlink(strange.constData()); // the toolkit cannot remove it either
}

void TestFolders::parentEntryRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("leadingNames");
    QTest::addColumn<bool>("parentHasFolder");

    QTest::newRow("always") << int(ParentEntryAlways) << false << QStringList({ "..", ".", "f.txt" }) << false;
    QTest::newRow("when missing") << int(ParentEntryWhenMissing) << false << QStringList({ ".", "..", "f.txt" })
                                  << true;
    QTest::newRow("when empty") << int(ParentEntryWhenEmpty) << false << QStringList({ ".", "..", "f.txt" }) << true;
    QTest::newRow("root, always") << int(ParentEntryAlways) << true << QStringList({ "." }) << false;
    QTest::newRow("root, when missing") << int(ParentEntryWhenMissing) << true << QStringList({ "." }) << false;
    QTest::newRow("root, when empty") << int(ParentEntryWhenEmpty) << true << QStringList({ "." }) << false;
}

void TestFolders::parentEntryRules()
{
    QFETCH(int, rule);
    QFETCH(bool, root);
    QFETCH(QStringList, leadingNames);
    QFETCH(bool, parentHasFolder);

    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "f.txt" });
    const QString path = root ? QStringLiteral("/") : folder.path();
    const QStringList names = recordNames(RvFoldersView::listFolder(QDir(path), rule));

    QCOMPARE(names.mid(0, leadingNames.size()), leadingNames);
    QCOMPARE(names.count(QStringLiteral("..")), root ? 0 : 1);
    QCOMPARE(names.count(QStringLiteral(".")), 1);
    if (!root) {
        const RvFileRecord parent = RvFoldersView::listFolder(QDir(path), rule)[names.indexOf("..")];
        QCOMPARE(parent.folder.isEmpty(), !parentHasFolder);
    }
}

void TestFolders::unreadableFolderGivesOnlyTheParent()
{
    QTemporaryDir folder;
    rvWriteEntries(folder.path(), { "f.txt", "sub/" });
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ExeOwner));
    RvWithoutOverride withoutOverride;
    QVERIFY(withoutOverride.active());

    for (int rule : { int(ParentEntryAlways), int(ParentEntryWhenMissing), int(ParentEntryWhenEmpty) })
        QCOMPARE(recordNames(RvFoldersView::listFolder(QDir(folder.path()), rule)), QStringList({ ".." }));
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestFolders::sizesAreRecordedWhole()
{
    QTemporaryDir folder;
    const qint64 threeGiB = qint64(3) * 1024 * 1024 * 1024;
    QFile big(folder.filePath("big.raw"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(threeGiB)); // sparse: takes no room
    big.close();
    rvWriteFile(folder.filePath("small.txt"), "12345");

    const QVector<RvFileRecord> records = RvFoldersView::listFolder(QDir(folder.path()), ParentEntryAlways);
    QCOMPARE(records[2].name, QStringLiteral("big.raw"));
    QCOMPARE(records[2].size, threeGiB);
    QCOMPARE(records[3].size, qint64(5));
}

void TestFolders::firstChoiceIsHomeThenTheChooser()
{
    RvAnswers answers;
    RvBrowseFixture fixture({ "home.txt", "Pictures/holiday.jpg" });
    QVERIFY(answers.choosers.isEmpty());
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QVERIFY(fixture.names().contains("home.txt"));
    QCOMPARE(*fixture.window->foldersView->currentPath, fixture.path());

    answers.chooseFolder(fixture.path("Pictures"));
    fixture.list()->changeFolder();
    QCOMPARE(answers.choosers.size(), 1);
    QCOMPARE(answers.choosers[0].caption, QStringLiteral("Open Folder to Read"));
    QCOMPARE(answers.choosers[0].startFolder, QDir(fixture.path()).dirName());
    QCOMPARE(answers.choosers[0].options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QCOMPARE(fixture.names(), QStringList({ "Go one folder level up", "holiday.jpg" }));
    QCOMPARE(fixture.list()->folderLabel->text(), fixture.path("Pictures"));

    fixture.list()->changeFolder();
    QCOMPARE(answers.choosers[1].startFolder, QStringLiteral("Pictures"));
}

void TestFolders::cancelledChooserChangesNothing()
{
    RvBrowseFixture fixture({ "home.txt" });
    RvFoldersView* folders = fixture.window->foldersView;
    RvFolderRecord* shown = fixture.list()->shownFolder;
    const QString label = folders->currentPathLabel->text();

    RvAnswers answers; // answers the chooser with an empty string, as Cancel does
    fixture.list()->changeFolder();
    QCOMPARE(answers.choosers.size(), 1);
    QCOMPARE(fixture.list()->shownFolder, shown);
    QCOMPARE(fixture.context.currentDir->path(), fixture.path());
    QCOMPARE(*folders->currentPath, fixture.path());
    QCOMPARE(folders->currentPathLabel->text(), label);
}

void TestFolders::pathLabelCutsAfterSixtyCharacters_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    const QString sixty = QStringLiteral("/") + QString(59, QLatin1Char('a'));
    QTest::newRow("60 shown whole") << sixty << sixty;
    QTest::newRow("61 cut") << sixty + "b" << QStringLiteral(" ...") + sixty.mid(1) + "b";
    QTest::newRow("short") << QStringLiteral("/home") << QStringLiteral("/home");
}

void TestFolders::pathLabelCutsAfterSixtyCharacters()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    RvAppContext context;
    RvFoldersView folders(&context, nullptr);
    QCOMPARE(folders.currentPathLabel->text(), QStringLiteral("none"));
    folders.setCurrentFolderLabel(path);
    QCOMPARE(*folders.currentPath, path);
    QCOMPARE(folders.currentPathLabel->text(), text);
}

QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
