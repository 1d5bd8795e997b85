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
    QElapsedTimer clock;
    clock.start();
    QVERIFY(x.startProgram(program, qEnvironmentVariable("QUORVIX_BINARY"), home.path()));
    QString failure;
    const unsigned long window = x.waitForMainWindow(program, &failure);
    QVERIFY2(window != 0, qPrintable(failure));
    // The splash screen stands for 1.5 s before the main window replaces it.
    QVERIFY(clock.elapsed() >= 1400);
    x.screenshot(QDir::temp().filePath("quorvix-startup.png"));

    // No: the window stays open and the program keeps running.
    QVERIFY(x.answerExitQuestion(window, "n"));
    QTRY_VERIFY(!x.hasWindow("Quorvix: Exit Message"));
    QTest::qWait(300);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(x.hasWindow("Quorvix: Main Window"));

    // Yes: the process ends at once with status 1.
    QVERIFY(x.answerExitQuestion(window, "y"));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
