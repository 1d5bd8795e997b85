/*
 * Routes every message box and folder chooser through an installable answerer. exec() and
 * existingDirectory() call the answerer when one is set, and otherwise run the real modal Qt
 * dialog. Each answerer lives in a function-local static, created on first use and overwritten by
 * its setter.
 */
#include "core/dialogs.h"

#include <QMessageBox>

namespace {

RvDialogs::BoxAnswerer& boxAnswerer()
{
    static RvDialogs::BoxAnswerer answerer;
    return answerer;
}

RvDialogs::FolderAnswerer& folderAnswerer()
{
    static RvDialogs::FolderAnswerer answerer;
    return answerer;
}

} // namespace

int RvDialogs::exec(QMessageBox& box)
{
    if (boxAnswerer())
        return boxAnswerer()(box);
    return box.exec();
}

QString RvDialogs::existingDirectory(QWidget* parent, const QString& caption,
                                     const QString& startFolder, QFileDialog::Options options)
{
    if (folderAnswerer())
        return folderAnswerer()(parent, caption, startFolder, options);
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, options);
}

void RvDialogs::setBoxAnswerer(const BoxAnswerer& answerer)
{
    boxAnswerer() = answerer;
}

void RvDialogs::setFolderAnswerer(const FolderAnswerer& answerer)
{
    folderAnswerer() = answerer;
}
