/*
 * Runs a private Xvfb on a randomly chosen display number and drives windows on it for tests. The
 * constructor tries display numbers until a server holds one, and stores it in `name`; started()
 * reports whether that worked. Every other method aims at that display, either through a
 * short-lived Xlib connection or through xdotool and import children run with DISPLAY set to it.
 * The destructor ends the server, terminating it first and killing it if it lingers.
 */
#include "support/xserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>


namespace {

// Returns xdotool's exit code, or -1 when it has not finished within 30 seconds. `output` is
// filled only when the process finished.
int runXdotool(const QString& display, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start("xdotool", arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

} // namespace

RvXServer::RvXServer()
    : server(new QProcess)
{
    // At most five display numbers are tried, and the loop stops as soon as `name` is set; if
    // every attempt fails, `name` stays empty.
    for (int attempt = 0; attempt < 5 && name.isEmpty(); ++attempt) {
        // A server left from a failed attempt is killed and awaited before the next number is
        // tried.
        if (server->state() != QProcess::NotRunning) {
            server->kill();
            server->waitForFinished(5000);
        }
        // A random number keeps servers of tests started together apart;
        // Xvfb itself refuses a number whose lock another server holds.
        const QString candidate = QString(":%1").arg(100 + QRandomGenerator::global()->bounded(800));
        server->start("Xvfb", {candidate, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server->waitForStarted(10000))
            continue;
        // Polls every 100 ms, up to about ten seconds, for the server to accept a connection, and
        // stops early if the server process has exited.
        for (int tries = 0; tries < 100 && server->state() == QProcess::Running; ++tries) {
            if (Display* connection = XOpenDisplay(candidate.toLatin1().constData())) {
                XCloseDisplay(connection);
                // Still ours: a server that lost the number has exited by now.
                QThread::msleep(200);
                if (server->state() == QProcess::Running)
                    name = candidate;
                break;
            }
            // Not accepting connections yet: wait and try again.
            QThread::msleep(100);
        }
    }
}

// Asks the server to end and waits five seconds. Only then is it killed and awaited once more, so
// the process is gone before its QProcess is deleted.
RvXServer::~RvXServer()
{
    if (server->state() != QProcess::NotRunning) {
        server->terminate();
        if (!server->waitForFinished(5000))
            server->kill();
        server->waitForFinished(5000);
    }
    delete server;
}

QProcessEnvironment RvXServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

unsigned long RvXServer::waitForWindow(const QString& title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Anchored and escaped, so the title matches whole and literally: "A (1)" finds only a window
    // named exactly that, not "A (1) copy".
    const QString pattern = "^" + QRegularExpression::escape(title) + "$";
    while (!deadline.hasExpired()) {
        QByteArray output;
        // A nonzero exit or an empty list leads to another search after 100 ms, until the
        // deadline.
        if (runXdotool(name, {"search", "--onlyvisible", "--name", pattern}, &output) == 0) {
            // When several visible windows share the title, only the first id listed is used.
            const QList<QByteArray> ids = output.trimmed().split('\n');
            if (!ids.isEmpty() && !ids.first().isEmpty())
                return ids.first().toULong();
        }
        QThread::msleep(100);
    }
    return 0;
}

bool RvXServer::hasWindow(const QString& title) const
{
    // A deadline of 1 ms leaves room for about one search; the result is false when no such window
    // is there at once.
    return waitForWindow(title, 1) != 0;
}

bool RvXServer::requestClose(unsigned long window) const
{
    // Each call opens its own connection and flushes before closing it, so the message has left
    // before the connection goes.
    Display* connection = XOpenDisplay(name.toLatin1().constData());
    if (!connection)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // data.l[0] carries the WM_DELETE_WINDOW atom and l[1] the time, as a WM_PROTOCOLS client
    // message has them.
    event.xclient.data.l[0] = long(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection, window, False, NoEventMask, &event) != 0;
    XFlush(connection);
    XCloseDisplay(connection);
    return sent;
}

bool RvXServer::pressKey(const QString& key) const
{
    return runXdotool(name, {"key", key}) == 0;
}

void RvXServer::screenshot(const QString& path) const
{
    // Without the import program, the screenshot is skipped and nothing is reported.
    if (QStandardPaths::findExecutable("import").isEmpty())
        return;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", name);
    process.setProcessEnvironment(environment);
    process.start("import", {"-window", "root", path});
    process.waitForFinished(30000);
}

bool RvXServer::startProgram(QProcess& program, const QString& binary, const QString& home,
                             const QString& workingDirectory) const
{
    // Starts from environment(), so DISPLAY and the xcb platform are set; HOME is then replaced
    // with `home`.
    QProcessEnvironment environment = this->environment();
    environment.insert("HOME", home);
    program.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        program.setWorkingDirectory(workingDirectory);
    program.start(binary, {});
    // True once the process has started, within waitForStarted's default timeout.
    return program.waitForStarted();
}

unsigned long RvXServer::waitForMainWindow(QProcess& program, QString* failure) const
{
    // Waits up to 60 seconds. On failure the program is killed and awaited before its standard
    // error is read, so everything it wrote is there; `failure` must not be null in that case.
    const unsigned long window = waitForWindow("Quorvix: Main Window", 60000);
    if (window == 0) {
        program.kill();
        program.waitForFinished();
        *failure = "the main window never showed; the program said: "
                   + QString::fromLocal8Bit(program.readAllStandardError());
    }
    return window;
}

bool RvXServer::answerExitQuestion(unsigned long window, const QString& key) const
{
    // Each step runs only if the one before succeeded: the close request, then up to 20 seconds
    // for the exit question's window, then the key press.
    return requestClose(window) && waitForWindow("Quorvix: Exit Message") != 0 && pressKey(key);
}
