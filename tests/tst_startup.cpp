// Starts the real program on a private X server and answers its exit question
// with real key presses.
#include "support/testsupport.h"
#include "support/xserver.h"

#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void exitQuestionNoKeepsWindowYesEndsWithStatusOne();
};

void TestStartup::exitQuestionNoKeepsWindowYesEndsWithStatusOne()
{
    RvXServer x;
    QVERIFY2(x.started(), "Xvfb did not start");
    QTemporaryDir home;
    rvWritePicture(home.filePath("photo.jpg"), 64, 48);
    rvWriteFile(home.filePath("notes.txt"), "text");

    QProcess program;
    QProcessEnvironment environment = x.environment();
    environment.insert("HOME", home.path());
    program.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    program.start(qEnvironmentVariable("QUORVIX_BINARY"), {});
    QVERIFY(program.waitForStarted());

    const unsigned long window = x.waitForWindow("Quorvix: Main Window", 60000);
    if (window == 0) {
        program.kill();
        program.waitForFinished();
        QFAIL(qPrintable("the main window never showed; the program said: "
                         + QString::fromLocal8Bit(program.readAllStandardError())));
    }
    // The splash screen stands for 1.5 s before the main window replaces it.
    QVERIFY(clock.elapsed() >= 1400);
    x.screenshot(QDir::temp().filePath("quorvix-startup.png"));

    // No: the window stays open and the program keeps running.
    QVERIFY(x.requestClose(window));
    QVERIFY(x.waitForWindow("Quorvix: Exit Message") != 0);
    QVERIFY(x.pressKey("n"));
    QTRY_VERIFY(!x.hasWindow("Quorvix: Exit Message"));
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(x.hasWindow("Quorvix: Main Window"));

    // Yes: the process ends at once with status 1.
    QVERIFY(x.requestClose(window));
    QVERIFY(x.waitForWindow("Quorvix: Exit Message") != 0);
    QVERIFY(x.pressKey("y"));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
