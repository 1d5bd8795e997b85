#include "naming/renameengine.h"

#include "core/appcontext.h"
#include "core/saferename.h"
#include "naming/historyrow.h"
#include "naming/nameparts.h"
#include "naming/renamingoptionsview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("RvRenameView", text);
}

QString fullPath(const QFileInfo& entry)
{
    return entry.path() + QLatin1Char('/') + entry.fileName();
}

bool isDotEntry(const QFileInfo& entry)
{
    const QString name = entry.fileName();
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A link to a folder is never followed: one pointing back up would recurse
// without end, one pointing elsewhere would rename files nobody chose.
bool isLinkedFolder(const QFileInfo& entry)
{
    return entry.isDir() && entry.isSymLink();
}

} // namespace

RvRenameEngine::RvRenameEngine(RvAppContext* context, const RvRenamingOptionsView* options,
                               QStandardItemModel* history)
    : context(context), options(options), history(history)
{
}

void RvRenameEngine::showProgressIn(QLabel* status, QProgressBar* bar)
{
    statusLabel = status;
    progressBar = bar;
}

void RvRenameEngine::run(const QString& folder, int fileTotal)
{
    rootFolder = folder;
    total = fileTotal;
    errors = 0;
    flags = 0;
    renameFolder(folder, firstParentNames(folder), 0);
}

int RvRenameEngine::countFiles(const QString& path, bool recursive)
{
    if (path.isEmpty())
        return 0;
    int count = 0;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::NoFilter, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        if (isDotEntry(entry))
            continue;
        if (!entry.isDir())
            ++count;
        else if (recursive && !isLinkedFolder(entry))
            count += countFiles(fullPath(entry), true);
    }
    return count;
}

QStringList RvRenameEngine::firstParentNames(const QString& folder)
{
    const QString own = folder.section(QLatin1Char('/'), -1, -1);
    return own.isEmpty() ? QStringList() : QStringList(own);
}

QString RvRenameEngine::subfolderPath(const QFileInfo& entry)
{
    // Not path() + "/" + name: in "/" that gives "//usr", a key under which no
    // listing of "/usr" is cached or selected, so both would go stale.
    return entry.filePath();
}

int RvRenameEngine::renameFolder(const QString& path, const QStringList& parentNames, int done)
{
    const QDir folder(path);
    if (!folder.exists() || !folder.isReadable())
        return done;
    if (folder == QDir(rootFolder))
        flags |= FolderChangedFlag;
    context->invalidateCacheEntry(path);

    const QString folderName = folder.dirName();
    const bool hierarchical = options->hierarchicalBox->checkState() == Qt::Checked;
    int fileCount = 0;
    const QFileInfoList entries = folder.entryInfoList(QDir::NoFilter, QDir::Type);
    for (const QFileInfo& entry : entries) {
        if (isDotEntry(entry))
            continue;
        if (entry.isDir()) {
            if (!hierarchical || isLinkedFolder(entry))
                continue;
            const QString subfolder = subfolderPath(entry);
            if (QDir(subfolder).isReadable())
                done = renameFolder(subfolder, parentNames + QStringList(entry.fileName()), done);
            else
                writeUnreadableFolderRow(subfolder);
            continue;
        }
        renameFile(entry, fileCount + 1, folderName, parentNames, done);
        ++fileCount;
        ++done;
        if (progressBar)
            progressBar->setValue(done);
    }
    return done;
}

void RvRenameEngine::renameFile(const QFileInfo& entry, int index, const QString& folderName,
                                const QStringList& parentNames, int done)
{
    const RvNewName newName =
        options->nameParts().renamingName(entry, index, folderName, parentNames);
    if (statusLabel) {
        statusLabel->setText(tr("Renaming %1 file of %2 files").arg(done).arg(total));
        statusLabel->repaint();
    }
    const QString oldPath = fullPath(entry);
    const QString newFileName = newName.fileName();
    const QString newPath = entry.path() + QLatin1Char('/') + newFileName;
    const bool selected = context->isPathSelected(oldPath);
    if (selected)
        flags |= SelectionChangedFlag;

    RvHistoryRow row(history->rowCount() + 1, oldPath, tr(" Renamed "), newPath);
    if (newPath == oldPath)
        row.setFailed(tr(" Error. File has the same name. "));
    // A "/" from the note would move the file into another folder.
    else if (newFileName.contains(QLatin1Char('/')))
        row.setFailed(tr(" Error. Check file permissions. "));
    else if (QFile::exists(newPath))
        row.setFailed(tr(" Error. File with the new name already exists. "));
    else if (!RvSafeRename::rename(oldPath, newPath))
        row.setFailed(tr(" Error. Check file permissions. "));

    if (row.failed())
        ++errors;
    else if (selected)
        moveSelection(entry, oldPath, newPath, newFileName);
    row.appendTo(history);
}

void RvRenameEngine::moveSelection(const QFileInfo& entry, const QString& oldPath,
                                   const QString& newPath, const QString& newFileName)
{
    context->markUnselected(oldPath);
    context->markSelected(newPath);
    const QString folder = entry.path();
    const QString name = entry.fileName();
    for (RvFileRecord& record : context->selectedFiles) {
        if ((record.kind & FileEntry) && record.folder == folder && record.name == name) {
            record.name = newFileName;
            record.newName = newFileName;
            return;
        }
    }
}

void RvRenameEngine::writeUnreadableFolderRow(const QString& path)
{
    RvHistoryRow row(history->rowCount() + 1, path, QString(), QString());
    row.setFailed(tr(" Error. Folder is not readable. "));
    row.appendTo(history);
    ++errors;
}
