// Installs the build tree into a temporary prefix, as a user would with
// `cmake --install`, and checks what the desktop gets: the program, its menu
// entry and its icons; then starts the installed program from elsewhere.
#include "support/testsupport.h"
#include "support/xserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void installsTheProgramItsEntryAndItsIconsOnly();
    void desktopEntryIsValid();
    void desktopEntryHasItsKey_data();
    void desktopEntryHasItsKey();
    void iconHasItsSize_data();
    void iconHasItsSize();
    void installedProgramRunsFromAnotherFolderAndEndsWithStatusOne();

private:
    // Resolves a path relative to the temporary install prefix.
    QString installed(const QString& relative) const { return QDir(prefix.path()).filePath(relative); }
    // Filled once in initTestCase; a missing entry file leaves it empty, so each key check fails
    // by comparison instead of crashing.
    QHash<QString, QString> entry;
    QTemporaryDir prefix;
};

namespace {

// One icon is expected per size, and the exact file list below allows no others.
const int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString iconPath(int size)
{
    return QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvix.png").arg(size);
}

// The keys of the [Desktop Entry] group.
QHash<QString, QString> readDesktopEntry(const QString& path)
{
    // Only keys inside [Desktop Entry] count: another group header switches them off, and blank
    // and # lines are skipped. "Name = X" gives key "Name" with value "X", a repeated key keeps
    // its last value, and a line starting with '=' is dropped.
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf('=');
        if (inEntry && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

} // namespace

void TestInstall::initTestCase()
{
    QVERIFY(prefix.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A staging folder left in the environment would send the files elsewhere.
    environment.remove("DESTDIR");
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    // The cmake command and the build tree both come from the environment; an unset build
    // directory passes an empty path.
    install.start(qEnvironmentVariable("QUORVIX_CMAKE", "cmake"),
                  {"--install", qEnvironmentVariable("QUORVIX_BUILD_DIR"), "--prefix", prefix.path()});
    QVERIFY2(install.waitForFinished(120000), "cmake --install did not finish");
    const QByteArray output = install.readAll();
    // Merged output goes into the failure message, so a failed install shows why.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             output.constData());
    entry = readDesktopEntry(installed("share/applications/quorvix.desktop"));
}

void TestInstall::installsTheProgramItsEntryAndItsIconsOnly()
{
    // The picture reader beside the program, which finds it there.
    QStringList expected = {"bin/quorvix", "bin/quorvix-reader", "share/applications/quorvix.desktop"};
    for (const int size : iconSizes)
        expected << iconPath(size);
    QStringList files;
    // Hidden files are listed too, so the sorted relative paths must match exactly with nothing
    // extra.
    QDirIterator it(prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(prefix.path()).relativeFilePath(it.next());
    expected.sort();
    files.sort();
    QCOMPARE(files, expected);

    for (const char* name : {"bin/quorvix", "bin/quorvix-reader"}) {
        const QFileInfo program(installed(name));
        QVERIFY(program.isExecutable());
        // Other users must be able to run the programs, not only their owner.
        QVERIFY(program.permissions() & QFile::ExeOther);
    }
    QVERIFY(QFileInfo(installed("share/applications/quorvix.desktop")).permissions() & QFile::ReadOther);
}

void TestInstall::desktopEntryIsValid()
{
    // A missing validator fails the test rather than skipping it.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        QFAIL("desktop-file-validate is missing (package desktop-file-utils, scripts/setup.sh)");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {installed("share/applications/quorvix.desktop")});
    QVERIFY(validate.waitForFinished(30000));
    // Quiet means neither errors nor warnings nor hints.
    const QByteArray said = validate.readAll();
    // Exit code 0 alone is not enough; any printed output fails.
    QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    // The menu's tooltip.
    QVERIFY(!entry.value("Comment").isEmpty());
}

void TestInstall::desktopEntryHasItsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Type") << "Type" << "Application";
    QTest::newRow("Name") << "Name" << "Quorvix";
    QTest::newRow("Exec") << "Exec" << "quorvix";
    QTest::newRow("Icon") << "Icon" << "quorvix";
    QTest::newRow("Terminal") << "Terminal" << "false";
    QTest::newRow("Categories") << "Categories" << "Graphics;Viewer;Photography;";
}

void TestInstall::desktopEntryHasItsKey()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // A missing key reads as an empty string and fails the comparison.
    QCOMPARE(entry.value(key), value);
}

void TestInstall::iconHasItsSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : iconSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::iconHasItsSize()
{
    QFETCH(int, size);
    QImageReader reader(installed(iconPath(size)));
    // The format is detected from the content, so the file must really be PNG.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage icon = reader.read();
    QCOMPARE(icon.size(), QSize(size, size));
    // A rounded tile: see-through corners around a drawn middle.
    QVERIFY(icon.hasAlphaChannel());
    // For size 16 the centre pixel checked is (8, 8), which must be opaque while both corners are
    // fully transparent.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void TestInstall::installedProgramRunsFromAnotherFolderAndEndsWithStatusOne()
{
    // The menu starts Exec through the search path; the prefix's bin must hold it.
    const QString program = QStandardPaths::findExecutable(entry.value("Exec"), {installed("bin")});
    // The lookup is limited to the prefix's bin, so a copy elsewhere on the search path cannot
    // satisfy it.
    QCOMPARE(program, installed("bin/quorvix"));

    RvXServer x;
    QVERIFY2(x.started(), "Xvfb did not start");
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    rvWritePicture(home.filePath("photo.jpg"), 64, 48);

    QProcess quorvix;
    QVERIFY(x.startProgram(quorvix, program, home.path(), elsewhere.path()));
    QString failure;
    const unsigned long window = x.waitForMainWindow(quorvix, &failure);
    // A window id of 0 means no main window appeared, and failure says why.
    QVERIFY2(window != 0, qPrintable(failure));

    QVERIFY(x.answerExitQuestion(window, "y"));
    QVERIFY(quorvix.waitForFinished(10000));
    QCOMPARE(quorvix.exitStatus(), QProcess::NormalExit);
    // Answering the exit question with "y" must end the program normally with status 1.
    QCOMPARE(quorvix.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
