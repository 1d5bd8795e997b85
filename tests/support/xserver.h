#ifndef QUORVIX_XSERVER_H
#define QUORVIX_XSERVER_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private Xvfb for tests that need a real X server (the xcb platform).
class RvXServer
{
public:
    RvXServer();
    RvXServer(const RvXServer&) = delete;
    RvXServer& operator=(const RvXServer&) = delete;
    ~RvXServer();

    bool started() const { return !name.isEmpty(); }
    QString display() const { return name; }
    // The environment of a child that should run on this server.
    QProcessEnvironment environment() const;

    // Waits until a visible top-level window with exactly this title exists;
    // returns its id, or 0 after the timeout.
    unsigned long waitForWindow(const QString& title, int timeoutMs = 20000) const;
    bool hasWindow(const QString& title) const;
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW).
    bool requestClose(unsigned long window) const;
    // Real key presses through the XTEST extension (xdotool), e.g. "n", "Escape".
    bool pressKey(const QString& key) const;
    // Saves a screenshot of the whole screen (ImageMagick import), when available.
    void screenshot(const QString& path) const;

    // Starts a Quorvix binary on this server with its home folder at `home`,
    // from `workingDirectory` when one is given.
    bool startProgram(QProcess& program, const QString& binary, const QString& home,
                      const QString& workingDirectory = QString()) const;
    // Waits for the program's main window and returns its id; on a timeout
    // ends the program, returns 0 and says why in `failure`.
    unsigned long waitForMainWindow(QProcess& program, QString* failure) const;
    // Closes the window as the user would and answers the exit question with
    // a key press ("y" or "n").
    bool answerExitQuestion(unsigned long window, const QString& key) const;

private:
    QProcess* server;
    QString name;
};

#endif
