#ifndef QUORVIX_DIALOGS_H
#define QUORVIX_DIALOGS_H

#include <QFileDialog>
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// The one way the program runs a message box or a folder chooser. Callers build
// the box completely; in a normal run it is executed modally as it stands. Tests
// install an answerer that sees the finished box (title, text, icon, buttons)
// and gives the answer, so that modal questions never block a test.
class RvDialogs
{
public:
    using BoxAnswerer = std::function<int(QMessageBox& box)>;
    using FolderAnswerer = std::function<QString(QWidget* parent, const QString& caption,
                                                 const QString& startFolder,
                                                 QFileDialog::Options options)>;

    // Runs the box modally (QMessageBox::exec) and returns the pressed button.
    static int exec(QMessageBox& box);

    // QFileDialog::getExistingDirectory with the same arguments.
    static QString existingDirectory(QWidget* parent, const QString& caption,
                                     const QString& startFolder, QFileDialog::Options options);

    // An empty function restores the real dialogs.
    static void setBoxAnswerer(const BoxAnswerer& answerer);
    static void setFolderAnswerer(const FolderAnswerer& answerer);
};

#endif
