#include "core/filerecord.h"
#include "files/folderhandle.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/historyrow.h"
#include "naming/nameparts.h"
#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"

#include "support/copyfixture.h"
#include "support/manifest.h"
#include "support/medium.h"
#include "support/noisepicture.h"
#include "support/renamefixture.h"
#include "support/statustexts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <map>
#include <memory>

#include <sys/statfs.h>

// Copies and renames on the media people copy photos to: exFAT, FAT32 and
// NTFS through their user-space drivers (which have neither the no-replace
// rename nor, but for NTFS, hard links nor unnamed files), and the project's
// own disk beside them.

namespace {

using namespace RvStatusText;

// The project's own disk: no medium of its own.
constexpr int OwnDisk = -1;
const RvMedium::Kind AllKinds[] = {RvMedium::ExFat, RvMedium::Fat32, RvMedium::Ntfs, RvMedium::NtfsWindowsNames};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList hiddenEntries(const QString& folder)
{
    QStringList hidden;
    for (const QString& name : RvCopyFixture::entries(folder))
        if (name.startsWith('.'))
            hidden << name;
    return hidden;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Every file of `sources` in name order, copied under its own name with hidden
// temporaries, as on a medium that has no unnamed files.
void copyAll(const QString& sources, const QString& destination)
{
    RvCopyEngine::settings().unnamedFiles = false;
    QVector<RvFileRecord> records;
    for (const QFileInfo& file : QDir(sources).entryInfoList(QDir::Files, QDir::Name))
        records << RvFileRecord(file.fileName(), file.path(), FileEntry, file.size());
    RvCopyEngine engine(RvNameParts(RvNameOptions()), QDir(destination), false, 50);
    engine.copyAll(records, [](const RvFileRecord&, int, const RvCopyEngine::Result&) {});
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { RvCopyEngine::settings() = RvCopyEngine::Settings(); }

    void copyOfAMixedSelection_data();
    void copyOfAMixedSelection();
    void renamingRunRenamesEveryFile_data();
    void renamingRunRenamesEveryFile();
    void namesInAnotherCase_data();
    void namesInAnotherCase();
    void changesOfCaseKeepTheMediumWhole_data();
    void changesOfCaseKeepTheMediumWhole();
    void changeOfCaseGoesThroughAHiddenName_data();
    void changeOfCaseGoesThroughAHiddenName();
    void changeOfCaseKilledMidwayKeepsTheFile_data();
    void changeOfCaseKilledMidwayKeepsTheFile();
    void namingWayIsLearntOnce_data() { eachMedium(); }
    void namingWayIsLearntOnce();
    void killedRunLeavesNothingHiddenAfterTheNext_data() { eachMedium(); }
    void killedRunLeavesNothingHiddenAfterTheNext();

private:
    void eachMedium();
    // The folder of the row's medium to work in, or a skip with the reason.
    QString workFolder(int medium);

    QTemporaryDir root;
    QString ownDisk;
    std::map<int, std::unique_ptr<RvMedium>> media;
};

void TestMedia::initTestCase()
{
    QVERIFY(root.isValid());
    ownDisk = root.filePath("disk");
    QVERIFY(QDir().mkpath(ownDisk));
    if (!RvMedium::cannotMount().isEmpty())
        return;
    for (const RvMedium::Kind kind : AllKinds) {
        const QString folder = root.filePath(QStringLiteral("medium%1").arg(int(kind)));
        QVERIFY(QDir().mkpath(folder));
        media[int(kind)] = std::make_unique<RvMedium>(kind, folder);
    }
}

void TestMedia::cleanupTestCase()
{
    media.clear();
}

void TestMedia::eachMedium()
{
    QTest::addColumn<int>("medium");
    QTest::newRow("own disk") << OwnDisk;
    for (const RvMedium::Kind kind : AllKinds)
        QTest::newRow(qPrintable(RvMedium::nameOf(kind))) << int(kind);
}

QString TestMedia::workFolder(int medium)
{
    static int count = 0;
    const QString name = QStringLiteral("/work%1").arg(++count);
    if (medium == OwnDisk) {
        QDir().mkpath(ownDisk + name);
        return ownDisk + name;
    }
    const QString why = media.count(medium) ? media[medium]->reason() : RvMedium::cannotMount();
    if (!why.isEmpty())
        return QString("skip: ") + why;
    QDir().mkpath(media[medium]->path() + name);
    return media[medium]->path() + name;
}

#define WORK_FOLDER(medium)                                                                                  \
    const QString folder = workFolder(medium);                                                               \
    if (folder.startsWith("skip: "))                                                                          \
        QSKIP(qPrintable(folder.mid(6)));

void TestMedia::copyOfAMixedSelection_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("reduce");
    QTest::newRow("own disk") << OwnDisk << false;
    QTest::newRow("own disk, re-encoded") << OwnDisk << true;
    for (const RvMedium::Kind kind : AllKinds) {
        QTest::newRow(qPrintable(RvMedium::nameOf(kind))) << int(kind) << false;
        QTest::newRow(qPrintable(RvMedium::nameOf(kind) + ", re-encoded")) << int(kind) << true;
    }
}

void TestMedia::copyOfAMixedSelection()
{
    // Photos, PNGs and other files, with blanks and letters beyond ASCII in
    // their names, one whose name the medium may refuse, and one whose name
    // differs only in case from the user's own file there. Each lands whole
    // under the name its row gives; what the medium refuses fails alone.
    QFETCH(int, medium);
    QFETCH(bool, reduce);
    WORK_FOLDER(medium);
    const bool folds = medium != OwnDisk && RvMedium::foldsCase(RvMedium::Kind(medium));
    const bool refuses = medium != OwnDisk && RvMedium::refusesWindowsNames(RvMedium::Kind(medium));
    const bool onlyAscii = medium != OwnDisk && RvMedium::takesOnlyAscii(RvMedium::Kind(medium));
    const auto refusedThere = [&](const QString& name) {
        bool ascii = true;
        for (const QChar c : name)
            ascii = ascii && c.unicode() < 128;
        return (refuses && name.contains('?')) || (onlyAscii && !ascii);
    };

    // The same selection copied twice: onto the project's disk (what the
    // re-encoded files must be) and onto the medium.
    QMap<QString, QByteArray> reencoded;
    QStringList sources;
    for (int pass = 0; pass < 2; ++pass) {
        RvCopyFixture fixture;
        const QString destination = pass == 0 ? fixture.path("reference") : folder;
        QVERIFY(QDir().mkpath(destination));
        rvWriteFile(destination + "/in-PHOTO.JPG", "the user's own");
        rvWriteNoisePicture(fixture.path("in/IMG_0001.JPG"), 640, 480, 1);
        rvWriteNoisePicture(fixture.path("in/Été à Zürich.jpg"), 500, 375, 2);
        rvWriteNoisePicture(fixture.path("in/ølfestival 2.png"), 320, 240, 3);
        rvWriteNoisePicture(fixture.path("in/photo.jpg"), 200, 150, 4);
        rvWriteFile(fixture.path("in/notes and plans.txt"), "Sunday: the lake");
        rvWriteFile(fixture.path("in/what?.txt"), "a name Windows refuses");
        rvWriteFile(fixture.path("in/camera.bin"), randomBytes(300 * 1024, 5));
        sources = QStringList{"IMG_0001.JPG", "Été à Zürich.jpg", "ølfestival 2.png", "photo.jpg",
                              "notes and plans.txt", "what?.txt", "camera.bin"};
        for (const QString& name : sources)
            fixture.select(fixture.path("in/" + name));
        if (reduce)
            fixture.view.copyingOptionsView->reduceQualityBox->click();
        fixture.chooseDestination(destination);

        fixture.copy();

        const bool onMedium = pass == 1;
        QStringList statuses, outputs;
        for (int i = 0; i < sources.size(); ++i) {
            const bool refused = onMedium && refusedThere(sources[i]);
            statuses << (refused ? (reduce ? SaveFailed : CopyFailed) : Saved);
            const QString name = "in-" + sources[i];
            outputs << destination + "/"
                           + (sources[i] == "photo.jpg" && onMedium && folds ? "same-name-" + name : name);
        }
        QCOMPARE(fixture.column(StatusColumn), statuses);
        QCOMPARE(fixture.column(OutputColumn), outputs);
        QCOMPARE(contents(destination + "/in-PHOTO.JPG"), QByteArray("the user's own"));
        QCOMPARE(hiddenEntries(destination), QStringList());
        for (int i = 0; i < sources.size(); ++i) {
            if (statuses[i] != Saved) {
                QVERIFY(!QFileInfo::exists(outputs[i]));
                continue;
            }
            const bool picture = !sources[i].endsWith(".txt") && !sources[i].endsWith(".bin");
            const QByteArray written = contents(outputs[i]);
            if (!reduce || !picture) {
                QCOMPARE(written, contents(fixture.path("in/" + sources[i])));
            } else if (!onMedium) {
                // Re-encoded, so not the source's bytes, but the same picture.
                QVERIFY(written != contents(fixture.path("in/" + sources[i])));
                QCOMPARE(QImage::fromData(written).size(), QImage(fixture.path("in/" + sources[i])).size());
                reencoded[sources[i]] = written;
            } else {
                QVERIFY2(written == reencoded.value(sources[i]), qPrintable(sources[i]));
            }
        }
        const int errors = int(statuses.size() - statuses.count(Saved));
        const QString summary =
            errors == 0 ? QStringLiteral("The file copying has been successfully completed. ")
            : errors == 1
                ? QStringLiteral("There was 1 error during file copying. See copying history for details. ")
                : QStringLiteral("There were %1 errors during file copying. See copying history for details. ")
                      .arg(errors);
        QCOMPARE(fixture.answers.boxes.last().text, summary);
    }
}

void TestMedia::renamingRunRenamesEveryFile_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<QString>("index");
    for (const char* index : {"numbers", "letters", "both"}) {
        QTest::addRow("own disk, %s", index) << OwnDisk << QString(index);
        for (const RvMedium::Kind kind : AllKinds)
            QTest::addRow("%s, %s", qPrintable(RvMedium::nameOf(kind)), index) << int(kind) << QString(index);
    }
}

void TestMedia::renamingRunRenamesEveryFile()
{
    // A hierarchical run with the index on: every file of every folder gets
    // its new name, and the tree holds exactly the contents it held.
    QFETCH(int, medium);
    QFETCH(QString, index);
    WORK_FOLDER(medium);
    // No new name (1.jpg, a.JPG, ...) is an old one in any case.
    const bool onlyAscii = medium != OwnDisk && RvMedium::takesOnlyAscii(RvMedium::Kind(medium));
    const QStringList files{"photo one.jpg", "Holiday.JPG", onlyAscii ? "Ete 1.png" : "Été 1.png",
                            "notes and plans.txt", "Sub/beach.jpg", "Sub/list.txt", "Sub/Deeper/sunset.jpg",
                            "Sub/Deeper/IMG 0002.JPG", "Other/archive.bin", "Empty/"};
    RvRenameFixture fixture(files, folder);
    RvRenamingOptionsView& options = fixture.options();
    options.fileIndexBox->setChecked(true);
    options.originalNamesBox->setChecked(false);
    options.hierarchicalBox->setChecked(true);
    (index == "numbers" ? options.numbersRadio : index == "letters" ? options.lettersRadio : options.bothVariantsRadio)
        ->click();
    fixture.recount();
    const RvManifest before = rvTakeManifest(fixture.path());
    QCOMPARE(before.size(), 9);

    RvAnswers answers;
    fixture.view->renameFiles();

    const QList<QStringList> rows = fixture.rows();
    QCOMPARE(rows.size(), 9);
    for (const QStringList& row : rows) {
        QVERIFY2(row[StatusColumn] == Renamed, qPrintable(row.join(" | ")));
        QVERIFY(QFileInfo::exists(row[OutputColumn]));
        QVERIFY(!QFileInfo::exists(row[SourceColumn]));
        QCOMPARE(QFileInfo(row[OutputColumn]).path(), QFileInfo(row[SourceColumn]).path());
    }
    const RvManifest after = rvTakeManifest(fixture.path());
    QCOMPARE(rvContentsKept(before, after), QStringList());
    QCOMPARE(after.size(), before.size());
    for (auto entry = after.begin(); entry != after.end(); ++entry)
        QVERIFY2(!before.contains(entry.key()), entry.key().constData());
    QCOMPARE(hiddenEntries(fixture.path()), QStringList());
    QCOMPARE(answers.boxes.last().text, QStringLiteral("The file renaming has been completed successfully. "));
}

void TestMedia::namesInAnotherCase_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<QStringList>("files");
    // Statuses and names after, on a medium that folds case and on one that does not.
    QTest::addColumn<QStringList>("foldingStatuses");
    QTest::addColumn<QStringList>("foldingNames");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("names");
    QList<int> media{OwnDisk};
    for (const RvMedium::Kind kind : AllKinds)
        media << int(kind);
    for (const int medium : media) {
        const QString name = medium == OwnDisk ? QString("own disk") : RvMedium::nameOf(RvMedium::Kind(medium));
        // "B.JPG" becomes "b.JPG", the first name the letters give: where case
        // folds, a change of case of the file itself, which is made.
        QTest::addRow("%s, change of case", qPrintable(name))
            << medium << QStringList{"B.JPG", "X.JPG"} << QStringList{Renamed, Renamed}
            << QStringList{"b.JPG", "c.JPG"} << QStringList{Renamed, Renamed} << QStringList{"b.JPG", "c.JPG"};
        // "C.jpg" would become "b.jpg", another file; "b.jpg" would become
        // "c.jpg", which where case folds is "C.jpg", another file too.
        QTest::addRow("%s, collisions in another case", qPrintable(name))
            << medium << QStringList{"C.jpg", "b.jpg"} << QStringList{Exists, Exists}
            << QStringList{"C.jpg", "b.jpg"} << QStringList{Exists, Renamed} << QStringList{"C.jpg", "c.jpg"};
    }
}

void TestMedia::namesInAnotherCase()
{
    QFETCH(int, medium);
    QFETCH(QStringList, files);
    WORK_FOLDER(medium);
    if (medium != OwnDisk && RvMedium::listsInLowerCase(RvMedium::Kind(medium)))
        QSKIP("this medium lists every name in lower case: no name the program sees differs only in case");
    const bool folds = medium != OwnDisk && RvMedium::foldsCase(RvMedium::Kind(medium));
    RvRenameFixture fixture(files, folder);
    fixture.options().fileIndexBox->setChecked(true);
    fixture.options().originalNamesBox->setChecked(false);
    fixture.options().lettersRadio->click();
    const RvManifest before = rvTakeManifest(fixture.path());

    RvAnswers answers;
    fixture.view->renameFiles();

    QStringList seen;
    for (const QStringList& row : fixture.rows())
        seen << row[StatusColumn];
    QFETCH(QStringList, foldingStatuses);
    QFETCH(QStringList, foldingNames);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, names);
    QCOMPARE(seen, folds ? foldingStatuses : statuses);
    // The listing itself shows the new names, case and all.
    QCOMPARE(fixture.names(), folds ? foldingNames : names);
    QCOMPARE(rvContentsKept(before, rvTakeManifest(fixture.path())), QStringList());
    QCOMPARE(hiddenEntries(fixture.path()), QStringList());
}

void TestMedia::changesOfCaseKeepTheMediumWhole_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("hierarchical");
    QTest::addColumn<QStringList>("files");
    const QStringList four{"B.jpg", "C.jpg", "D.jpg", "E.jpg"};
    for (const RvMedium::Kind kind : AllKinds) {
        QTest::addRow("%s, four files", qPrintable(RvMedium::nameOf(kind))) << int(kind) << false << four;
        QTest::addRow("%s, hierarchical", qPrintable(RvMedium::nameOf(kind)))
            << int(kind) << true
            << four + QStringList{"Sub/B.JPG", "Sub/C.jpg", "Sub/D.png", "Sub/Deeper/B.jpg", "Sub/Deeper/C.jpg",
                                  "Other/B.txt"};
    }
}

void TestMedia::changesOfCaseKeepTheMediumWhole()
{
    // The letters index gives each file its own name in lower case: every
    // rename is a change of case alone. Each file keeps its contents on the
    // medium itself, and the file system's checker finds nothing wrong after
    // the run nor once every file is removed. (A driver that frees a file's
    // clusters when it is renamed onto its own name in another case fails
    // the first check; removing files after that may hang in the driver.)
    QFETCH(int, medium);
    QFETCH(bool, hierarchical);
    QFETCH(QStringList, files);
    const RvMedium::Kind kind = RvMedium::Kind(medium);
    if (!RvMedium::cannotMount().isEmpty())
        QSKIP(qPrintable(RvMedium::cannotMount()));
    if (!RvMedium::cannotCheck(kind).isEmpty())
        QSKIP(qPrintable(RvMedium::cannotCheck(kind)));
    // There the listing shows every name in lower case already, so a run
    // sees nothing to change; the renames are made by hand instead, as the
    // preview makes them, and names are compared as listed.
    const bool lowerListing = RvMedium::listsInLowerCase(kind);
    const auto listed = [&](const QString& path) { return QFile::encodeName(lowerListing ? path.toLower() : path); };
    // A medium of its own, so that the checker sees this run alone.
    QTemporaryDir place(root.filePath("case-XXXXXX"));
    QVERIFY(place.isValid());
    RvMedium stick(kind, place.path());
    if (!stick.mounted())
        QSKIP(qPrintable(stick.reason()));

    QString tree, temporary;
    RvManifest before, after;
    {
        RvRenameFixture fixture(QStringList(), stick.path());
        // Removed below, in a child that may hang.
        fixture.temp.setAutoRemove(false);
        tree = fixture.path();
        temporary = fixture.temp.path();
        // Several clusters each.
        for (int i = 0; i < files.size(); ++i)
            rvWriteFile(fixture.path(files[i]), randomBytes(100000, quint32(i + 1)));
        RvRenamingOptionsView& options = fixture.options();
        options.fileIndexBox->setChecked(true);
        options.originalNamesBox->setChecked(false);
        options.hierarchicalBox->setChecked(hierarchical);
        options.lettersRadio->click();
        fixture.recount();
        before = rvTakeManifest(tree);
        QCOMPARE(before.size(), files.size());

        if (lowerListing) {
            for (const QString& file : files) {
                const QFileInfo old(fixture.path(file));
                const QString name = old.fileName();
                QVERIFY2(RvFolderHandle::chosen(old.path()).renameNoReplace(name, name.left(1).toLower() + name.mid(1)),
                         qPrintable(file));
            }
        } else {
            RvAnswers answers;
            fixture.view->renameFiles();

            const QList<QStringList> rows = fixture.rows();
            QCOMPARE(rows.size(), files.size());
            for (const QStringList& row : rows)
                QVERIFY2(row[StatusColumn] == Renamed, qPrintable(row.join(" | ")));
            QCOMPARE(answers.boxes.last().text,
                     QStringLiteral("The file renaming has been completed successfully. "));
        }
        after = rvTakeManifest(tree);
    }
    // Exactly the old names with their first letter in lower case, nothing
    // hidden beside them, each holding what its old name held.
    QCOMPARE(after.size(), before.size());
    for (const QString& file : files) {
        const QFileInfo old(file);
        const QString name = old.fileName().left(1).toLower() + old.fileName().mid(1);
        const QByteArray renamed = listed(old.path() == "." ? name : old.path() + "/" + name);
        QVERIFY2(after.contains(renamed), renamed.constData());
        QVERIFY2(after.value(renamed) == before.value(listed(file)), renamed.constData());
    }

    QVERIFY(stick.unmount());
    RvMedium::Check verdict = stick.check();
    QVERIFY2(verdict.clean, qPrintable(verdict.report));
    QVERIFY(stick.mount());
    // What the medium itself holds, not what the driver had kept in memory.
    QCOMPARE(rvTakeManifest(tree), after);

    QProcess removal;
    removal.setProcessChannelMode(QProcess::ForwardedChannels);
    removal.start(QCoreApplication::applicationFilePath(), {"--remove-child", temporary});
    if (!removal.waitForFinished(30000)) {
        // Ending the driver releases the child from the call it waits in.
        stick.abandon();
        removal.kill();
        removal.waitForFinished();
        QFAIL("removing the renamed files hung in the driver");
    }
    QCOMPARE(removal.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(temporary));
    QVERIFY(stick.unmount());
    verdict = stick.check();
    QVERIFY2(verdict.clean, qPrintable(verdict.report));
}

void TestMedia::changeOfCaseGoesThroughAHiddenName_data()
{
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("takenMeanwhile");
    QTest::newRow("own disk") << OwnDisk << false;
    for (const RvMedium::Kind kind : AllKinds) {
        QTest::addRow("%s", qPrintable(RvMedium::nameOf(kind))) << int(kind) << false;
        if (RvMedium::foldsCase(kind))
            QTest::addRow("%s, new name taken meanwhile", qPrintable(RvMedium::nameOf(kind))) << int(kind) << true;
    }
}

namespace {
// The hidden name a change of case to "photo.jpg" passes through.
const QRegularExpression HiddenForPhoto(QStringLiteral("^\\.quorvix-case-[0-9a-z]+-photo\\.jpg$"));
// What the test sees between the two renames of a change of case.
QString midwayFolder, midwayName;
QByteArray midwayContents;
bool takeMidway = false;
} // namespace

void TestMedia::changeOfCaseGoesThroughAHiddenName()
{
    // Where case folds, a change of case is two renames, and between them
    // the file is whole under the program's own hidden name, which ends in
    // the new name: what a run killed there leaves. A new name that another
    // program takes meanwhile is never replaced; the old name, the same name
    // there, is taken as well, so the file stays whole under the hidden name.
    // Where case does not fold, the new name is just a free name.
    QFETCH(int, medium);
    QFETCH(bool, takenMeanwhile);
    WORK_FOLDER(medium);
    rvWriteFile(folder + "/Photo.jpg", "the photo");
    midwayFolder = folder;
    midwayName.clear();
    midwayContents.clear();
    takeMidway = takenMeanwhile;
    RvFolderHandle::caseChangeMidway = [](const RvFolderHandle&, const QString& hidden) {
        midwayName = hidden;
        midwayContents = contents(midwayFolder + "/" + hidden);
        if (takeMidway)
            rvWriteFile(midwayFolder + "/photo.jpg", "another program's");
    };
    const RvFolderHandle handle = RvFolderHandle::chosen(folder);
    const bool renamed = handle.renameNoReplace("Photo.jpg", "photo.jpg");
    RvFolderHandle::caseChangeMidway = nullptr;

    if (medium == OwnDisk || !RvMedium::foldsCase(RvMedium::Kind(medium))) {
        QVERIFY(renamed);
        QCOMPARE(midwayName, QString());
        QCOMPARE(RvCopyFixture::entries(folder), QStringList{"photo.jpg"});
        QCOMPARE(contents(folder + "/photo.jpg"), QByteArray("the photo"));
        return;
    }
    QVERIFY2(HiddenForPhoto.match(midwayName).hasMatch(), qPrintable(midwayName));
    QCOMPARE(midwayContents, QByteArray("the photo"));
    QCOMPARE(renamed, !takenMeanwhile);
    if (!takenMeanwhile) {
        QCOMPARE(RvCopyFixture::entries(folder), QStringList{"photo.jpg"});
        QCOMPARE(contents(folder + "/photo.jpg"), QByteArray("the photo"));
    } else {
        QCOMPARE(RvCopyFixture::entries(folder), QStringList({midwayName, "photo.jpg"}));
        QCOMPARE(contents(folder + "/photo.jpg"), QByteArray("another program's"));
        QCOMPARE(contents(folder + "/" + midwayName), QByteArray("the photo"));
    }
}

void TestMedia::changeOfCaseKilledMidwayKeepsTheFile_data()
{
    QTest::addColumn<int>("medium");
    for (const RvMedium::Kind kind : AllKinds)
        if (RvMedium::foldsCase(kind))
            QTest::addRow("%s", qPrintable(RvMedium::nameOf(kind))) << int(kind);
}

void TestMedia::changeOfCaseKilledMidwayKeepsTheFile()
{
    // A run killed between the two renames of a change of case: the photo is
    // whole under the hidden name, and the next copy into that folder, which
    // removes what killed copies leave, keeps it.
    QFETCH(int, medium);
    WORK_FOLDER(medium);
    const QByteArray photo = randomBytes(100000, 7);
    rvWriteFile(folder + "/Photo.jpg", photo);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--case-child", folder, "Photo.jpg", "photo.jpg"});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, "the change of case ended before it was killed");
    const QStringList left = RvCopyFixture::entries(folder);
    QCOMPARE(left.size(), 1);
    QVERIFY2(HiddenForPhoto.match(left[0]).hasMatch(), qPrintable(left[0]));
    QCOMPARE(contents(folder + "/" + left[0]), photo);

    rvWriteFile(root.filePath("next/next.txt"), "the next run");
    copyAll(root.filePath("next"), folder);

    QCOMPARE(RvCopyFixture::entries(folder), QStringList({left[0], "next.txt"}));
    QCOMPARE(contents(folder + "/" + left[0]), photo);
}

void TestMedia::namingWayIsLearntOnce()
{
    // The first rename in a folder finds the way its file system takes;
    // every later one goes that way at once. No way ever replaces a file, and
    // changes of case are made where the medium folds case.
    QFETCH(int, medium);
    WORK_FOLDER(medium);
    const RvFolderHandle::NamingWay expected = medium == OwnDisk                     ? RvFolderHandle::NoReplaceRename
                                               : medium == RvMedium::Ntfs
                                                       || medium == RvMedium::NtfsWindowsNames
                                                   ? RvFolderHandle::LinkAndRemove
                                                   : RvFolderHandle::CheckedRename;
    for (const char* name : {"a.txt", "b.txt", "taken.txt"})
        rvWriteFile(folder + "/" + name, name);
    const RvFolderHandle handle = RvFolderHandle::chosen(folder);
    QCOMPARE(handle.namingWay(), RvFolderHandle::NoReplaceRename);
    QVERIFY(handle.renameNoReplace("a.txt", "first.txt"));
    QCOMPARE(handle.namingWay(), expected);
    QVERIFY(!handle.renameNoReplace("b.txt", "taken.txt"));
    QVERIFY(handle.renameNoReplace("b.txt", "second.txt"));
    QCOMPARE(handle.namingWay(), expected);
    QCOMPARE(contents(folder + "/first.txt"), QByteArray("a.txt"));
    QCOMPARE(contents(folder + "/second.txt"), QByteArray("b.txt"));
    QCOMPARE(contents(folder + "/taken.txt"), QByteArray("taken.txt"));
    QCOMPARE(RvCopyFixture::entries(folder), QStringList({"first.txt", "second.txt", "taken.txt"}));
    // A change of case by hand, and one onto another file's name in another case.
    QVERIFY(handle.renameNoReplace("first.txt", "First.txt"));
    const bool folds = medium != OwnDisk && RvMedium::foldsCase(RvMedium::Kind(medium));
    QCOMPARE(handle.renameNoReplace("second.txt", "TAKEN.txt"), !folds);
    if (medium == OwnDisk || !RvMedium::listsInLowerCase(RvMedium::Kind(medium)))
        QCOMPARE(RvCopyFixture::entries(folder),
                 folds ? QStringList({"First.txt", "second.txt", "taken.txt"})
                       : QStringList({"First.txt", "TAKEN.txt", "taken.txt"}));
    QCOMPARE(contents(folder + "/taken.txt"), QByteArray("taken.txt"));
}

void TestMedia::killedRunLeavesNothingHiddenAfterTheNext()
{
    // A run killed while it writes may leave its hidden file; the next run
    // into the same folder removes it, and leaves the whole files as they are.
    QFETCH(int, medium);
    WORK_FOLDER(medium);
    const QString sources = root.filePath(QStringLiteral("sources-%1").arg(medium + 1));
    if (!QFileInfo::exists(sources)) {
        for (int i = 0; i < 24; ++i)
            rvWriteFile(sources + QStringLiteral("/f%1.bin").arg(i, 2, 10, QLatin1Char('0')),
                        randomBytes(1 << 20, quint32(i)));
    }
    const RvManifest expected = rvTakeManifest(sources);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--copy-child", sources, folder});
    QVERIFY(child.waitForStarted());
    while (child.state() == QProcess::Running && QDir(folder).entryList(QDir::Files).size() < 3)
        QThread::usleep(200);
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, "the run ended before it was killed");
    const QStringList hiddenBefore = hiddenEntries(folder);
    for (const QString& name : hiddenBefore)
        QVERIFY2(QRegularExpression("^\\.quorvix-\\w+\\.part$").match(name).hasMatch(), qPrintable(name));

    rvWriteFile(root.filePath("later/later.txt"), "the next run");
    copyAll(root.filePath("later"), folder);

    QCOMPARE(hiddenEntries(folder), QStringList());
    const RvManifest left = rvTakeManifest(folder);
    QVERIFY(left.contains("later.txt"));
    for (auto entry = left.begin(); entry != left.end(); ++entry)
        if (entry.key() != "later.txt")
            QVERIFY2(expected.value(entry.key()) == entry.value(), entry.key().constData());
    // Three names were seen before the kill; the last may have been a placeholder.
    QVERIFY(left.size() >= 3);
}

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--case-child") == 0) {
        // Killed between the two renames of the change of case.
        RvFolderHandle::caseChangeMidway = [](const RvFolderHandle&, const QString&) { ::raise(SIGKILL); };
        return RvFolderHandle::chosen(QString::fromLocal8Bit(argv[2]))
                       .renameNoReplace(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))
                   ? 0
                   : 1;
    }
    if (argc == 3 && qstrcmp(argv[1], "--remove-child") == 0)
        return QDir(QString::fromLocal8Bit(argv[2])).removeRecursively() ? 0 : 1;
    if (argc == 4 && qstrcmp(argv[1], "--copy-child") == 0) {
        QGuiApplication application(argc, argv);
        copyAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    QApplication application(argc, argv);
    TestMedia test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media.moc"
