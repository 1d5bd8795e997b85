// Folders and files swapped for links while a rename runs: the swap is made by
// a second thread, at a known point of the run (right after a given file is
// renamed) or over and over while the run goes on. Nothing outside the chosen
// folder may change, and every file inside must still be there.
#include "browse/currentfilesview.h"
#include "browse/previewfile.h"
#include "core/folderrecord.h"
#include "naming/historyrow.h"
#include "naming/renameengine.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "support/renamefixture.h"
#include "support/selectedfixture.h"
#include "support/statustexts.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace RvStatusText;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Every file below `folder` (links included, not followed) with its content,
// or its target for a link: what "unchanged" means for a folder.
QMap<QString, QString> state(const QString& folder)
{
    QMap<QString, QString> result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        const QString key = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            result.insert(key, QStringLiteral("-> ") + entry.symLinkTarget());
        } else if (entry.isFile()) {
            QFile file(entry.filePath());
            result.insert(key, file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                              : QStringLiteral("(unreadable)"));
        } else {
            result.insert(key, QStringLiteral("(folder)"));
        }
    }
    return result;
}

// The contents of every file below `folder`, sorted: renames change names,
// never what is in the files.
QStringList contents(const QString& folder)
{
    QStringList result;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            result << QString::fromUtf8(file.readAll());
    }
    result.sort();
    return result;
}

// Runs `work` on a thread of its own and waits for it.
void onAnotherThread(const std::function<void()>& work)
{
    std::thread thread(work);
    thread.join();
}

// Moves `path` aside to `kept` and puts a link to `target` in its place.
bool swapForLink(const QString& path, const QString& kept, const QString& target)
{
    return ::rename(native(path).constData(), native(kept).constData()) == 0
           && ::symlink(native(target).constData(), native(path).constData()) == 0;
}

// Exchanges `a` and `b` atomically, over and over, until stopped.
class Swapper
{
public:
    Swapper(const QString& a, const QString& b) : first(native(a)), second(native(b))
    {
        thread = std::thread([this] {
            while (!stop) {
                if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(),
                                RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
    }
    ~Swapper()
    {
        stop = true;
        thread.join();
    }
    int count() const { return swaps; }

private:
    QByteArray first;
    QByteArray second;
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread thread;
};

void indexOnly(RvRenamingOptionsView& options, bool hierarchical)
{
    options.fileIndexBox->setChecked(true);
    options.originalNamesBox->setChecked(false);
    options.hierarchicalBox->setChecked(hierarchical);
}

// Calls `step` right after the run has finished file number `file` (1-based).
void afterFile(RvRenameFixture& fixture, int file, std::function<void()> step)
{
    QObject::connect(fixture.view->progressBar, &QProgressBar::valueChanged, fixture.view.get(),
                     [file, step](int done) {
                         if (done == file)
                             step();
                     });
}

QStringList columnOf(const QList<QStringList>& rows, int column)
{
    QStringList cells;
    for (const QStringList& row : rows)
        cells << row[column];
    return cells;
}

} // namespace

class TestRenameSwap : public QObject
{
    Q_OBJECT
private slots:
    void subfolderSwappedWhileRenaming_data();
    void subfolderSwappedWhileRenaming();
    void fileSwappedWhileRenaming_data();
    void fileSwappedWhileRenaming();
    void subfolderSwappedOverAndOverWhileCounting();
    void subfolderSwappedOverAndOverWhileRenaming();
    void chosenFolderNamedThroughALink();
    void renameByHandNeverFollowsTheFile();
    void renameByHandInAFolderNamedThroughALink();
};

void TestRenameSwap::subfolderSwappedWhileRenaming_data()
{
    QTest::addColumn<int>("swapAfter");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("keptFolderNames");
    // "A" (no suffix) comes first, then the folder Sub, then z.jpg.
    QTest::newRow("before the run enters it")
        << 1 << QStringList{Renamed, FolderNotReadable, Renamed}
        << QStringList{"s1.jpg", "s2.jpg"};
    QTest::newRow("while the run is inside it")
        << 2 << QStringList{Renamed, Renamed, Renamed, Renamed} << QStringList{"1.jpg", "2.jpg"};
}

void TestRenameSwap::subfolderSwappedWhileRenaming()
{
    QFETCH(int, swapAfter);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, keptFolderNames);
    RvRenameFixture fixture({"A", "Sub/s1.jpg", "Sub/s2.jpg", "z.jpg"});
    // The outside folder has the very names the run would rename next.
    const QString outside = fixture.temp.path() + "/Outside";
    rvWriteFile(outside + "/s1.jpg", "outside 1");
    rvWriteFile(outside + "/s2.jpg", "outside 2");
    const QMap<QString, QString> outsideBefore = state(outside);
    const QStringList contentsBefore = contents(fixture.path());
    indexOnly(fixture.options(), true);
    const QString kept = fixture.path(".kept");
    bool swapped = false;
    afterFile(fixture, swapAfter, [&] {
        onAnotherThread([&] { swapped = swapForLink(fixture.path("Sub"), kept, outside); });
    });

    RvAnswers answers;
    fixture.view->renameFiles();

    QVERIFY(swapped);
    QCOMPARE(state(outside), outsideBefore);
    QCOMPARE(QDir(kept).entryList(QDir::Files, QDir::Name), keptFolderNames);
    QCOMPARE(contents(fixture.path()), contentsBefore);
    QCOMPARE(columnOf(fixture.rows(), StatusColumn), statuses);
    QCOMPARE(fixture.rows().first()[SourceColumn], fixture.path("A"));
    QCOMPARE(fixture.rows().last()[SourceColumn], fixture.path("z.jpg"));
    QCOMPARE(fixture.names(), (QStringList{"1.A", "2.jpg"}));
}

void TestRenameSwap::fileSwappedWhileRenaming_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("link to an outside file") << "Outside/secret.jpg";
    QTest::newRow("link to an outside folder") << "Outside";
}

void TestRenameSwap::fileSwappedWhileRenaming()
{
    QFETCH(QString, target);
    RvRenameFixture fixture({"a.jpg", "b.jpg", "c.jpg"});
    const QString outside = fixture.temp.path() + "/Outside";
    rvWriteFile(outside + "/secret.jpg", "secret");
    rvWriteFile(outside + "/b.jpg", "outside b");
    const QMap<QString, QString> outsideBefore = state(outside);
    indexOnly(fixture.options(), true);
    // The date is read through the file's path; that may follow the link, a rename may not.
    fixture.options().creationDateBox->setChecked(true);
    const QString linkTarget = fixture.temp.path() + "/" + target;
    bool swapped = false;
    afterFile(fixture, 1, [&] {
        onAnotherThread(
            [&] { swapped = swapForLink(fixture.path("b.jpg"), fixture.path(".b.jpg"), linkTarget); });
    });

    RvAnswers answers;
    fixture.view->renameFiles();

    QVERIFY(swapped);
    QCOMPARE(state(outside), outsideBefore);
    QCOMPARE(columnOf(fixture.rows(), StatusColumn), (QStringList{Renamed, Renamed, Renamed}));
    // The link itself got the second name, still pointing where it did.
    const QString secondName = fixture.rows()[1][OutputColumn];
    QVERIFY(QFileInfo(secondName).isSymLink());
    QCOMPARE(QFileInfo(secondName).symLinkTarget(), linkTarget);
    QCOMPARE(QFile(fixture.path(".b.jpg")).exists(), true);
    QCOMPARE(contents(fixture.path()), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

void TestRenameSwap::subfolderSwappedOverAndOverWhileCounting()
{
    RvRenameFixture fixture({"a.jpg", "Sub/b.jpg", "Sub/c.jpg"});
    const QString outside = fixture.temp.path() + "/Outside";
    for (int i = 0; i < 5; ++i)
        rvWriteFile(outside + QStringLiteral("/o%1.jpg").arg(i), "o");
    // ".swap" is hidden: the listing never shows it, whichever of the two it is.
    QVERIFY(QFile::link(outside, fixture.path(".swap")));

    int withSub = 0;
    int withoutSub = 0;
    QStringList wrong;
    {
        Swapper swapper(fixture.path("Sub"), fixture.path(".swap"));
        QElapsedTimer timer;
        timer.start();
        // Sub is a folder (3 files in all) or a link that is not followed (1 file);
        // following the link would count the 5 outside files.
        while ((withSub < 200 || withoutSub < 200) && timer.elapsed() < 10000) {
            const int count = RvRenameEngine::countFiles(fixture.path(), true);
            if (count == 3)
                ++withSub;
            else if (count == 1)
                ++withoutSub;
            else
                wrong << QString::number(count);
        }
        QVERIFY(swapper.count() > 0);
    }
    QCOMPARE(wrong, QStringList());
    QVERIFY2(withSub > 0 && withoutSub > 0, "the swaps were never seen");
}

void TestRenameSwap::subfolderSwappedOverAndOverWhileRenaming()
{
    QStringList files;
    for (int i = 0; i < 100; ++i)
        files << QStringLiteral("a%1.jpg").arg(i, 3, 10, QLatin1Char('0'))
              << QStringLiteral("Sub/s%1.jpg").arg(i, 3, 10, QLatin1Char('0'))
              << QStringLiteral("Sub/Deeper/d%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    RvRenameFixture fixture(files);
    const QString outside = fixture.temp.path() + "/Outside";
    for (int i = 0; i < 100; ++i)
        rvWriteFile(outside + QStringLiteral("/s%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "o");
    QVERIFY(QDir().mkpath(outside + "/Deeper"));
    const QMap<QString, QString> outsideBefore = state(outside);
    QVERIFY(QFile::link(outside, fixture.path(".swap")));
    const QStringList contentsBefore = contents(fixture.path());
    indexOnly(fixture.options(), true);
    fixture.options().originalNamesBox->setChecked(true);

    RvAnswers answers;
    for (int run = 0; run < 3; ++run) {
        Swapper swapper(fixture.path("Sub"), fixture.path(".swap"));
        fixture.view->renameFiles();
    }

    QCOMPARE(state(outside), outsideBefore);
    QCOMPARE(contents(fixture.path()), contentsBefore);
    for (const QStringList& row : fixture.rows()) {
        QVERIFY2(row[StatusColumn] == Renamed || row[StatusColumn] == FolderNotReadable,
                 qPrintable(row.join('|')));
    }
}

void TestRenameSwap::chosenFolderNamedThroughALink()
{
    // A folder the user chose under a link's name is the folder renamed in;
    // links below it are still never followed.
    RvRenameFixture fixture({"a.jpg", "Sub/b.jpg"});
    const QString outside = fixture.temp.path() + "/Outside";
    rvWriteFile(outside + "/o.jpg", "o");
    QVERIFY(QFile::link(outside, fixture.path("Sub/out")));
    const QString linked = fixture.temp.path() + "/Linked";
    QVERIFY(QFile::link(fixture.path(), linked));
    fixture.view->parentFolder = linked;
    fixture.view->updateFolderInfo();
    QCOMPARE(fixture.view->filesWithSubfolders, 2);
    indexOnly(fixture.options(), true);

    RvAnswers answers;
    fixture.view->renameFiles();

    QCOMPARE(columnOf(fixture.rows(), SourceColumn), (QStringList{linked + "/Sub/b.jpg", linked + "/a.jpg"}));
    QCOMPARE(fixture.names(), QStringList{"1.jpg"});
    QCOMPARE(fixture.names("Sub"), QStringList{"1.jpg"});
    QCOMPARE(QDir(outside).entryList(QDir::Files), QStringList{"o.jpg"});
    QVERIFY(fixture.view->resultFlags & FolderChangedFlag);
}

void TestRenameSwap::renameByHandNeverFollowsTheFile()
{
    RvSelectedFixture fixture;
    rvWriteFile(fixture.path("shown/x.jpg"), "mine");
    rvWriteFile(fixture.path("outside/x.jpg"), "outside");
    const QString folder = fixture.path("shown");
    fixture.context.currentDir = new QDir(fixture.path("elsewhere"));
    RvFileRecord record("x.jpg", folder, FileEntry, 4);
    fixture.previewFromCurrentFolder(&record);
    fixture.preview->newNameEdit->setText("y.jpg");
    bool swapped = false;
    onAnotherThread([&] {
        swapped = swapForLink(fixture.path("shown/x.jpg"), fixture.path("shown/.x.jpg"),
                              fixture.path("outside/x.jpg"));
    });
    QVERIFY(swapped);
    const QMap<QString, QString> outsideBefore = state(fixture.path("outside"));

    RvAnswers answers;
    QTest::mouseClick(fixture.preview->renameButton, Qt::LeftButton);

    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes[0].text, QStringLiteral("The file has been renamed."));
    QCOMPARE(state(fixture.path("outside")), outsideBefore);
    QVERIFY(QFileInfo(fixture.path("shown/y.jpg")).isSymLink());
    QCOMPARE(QFileInfo(fixture.path("shown/y.jpg")).symLinkTarget(), fixture.path("outside/x.jpg"));
}

void TestRenameSwap::renameByHandInAFolderNamedThroughALink()
{
    // Browsing enters a link to a folder under the link's own name: the folder
    // the user sees is the one renamed in.
    RvSelectedFixture fixture;
    rvWriteFile(fixture.path("real/x.jpg"), "mine");
    QVERIFY(QFile::link(fixture.path("real"), fixture.path("linked")));
    fixture.context.currentDir = new QDir(fixture.path("elsewhere"));
    RvFileRecord record("x.jpg", fixture.path("linked"), FileEntry, 4);
    fixture.previewFromCurrentFolder(&record);
    fixture.preview->newNameEdit->setText("y.jpg");

    RvAnswers answers;
    QTest::mouseClick(fixture.preview->renameButton, Qt::LeftButton);

    QCOMPARE(answers.boxes.size(), 1);
    QCOMPARE(answers.boxes[0].text, QStringLiteral("The file has been renamed."));
    QCOMPARE(QDir(fixture.path("real")).entryList(QDir::Files), QStringList{"y.jpg"});
}

QTEST_MAIN(TestRenameSwap)
#include "tst_renameswap.moc"
