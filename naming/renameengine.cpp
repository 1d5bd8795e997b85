#include "naming/renameengine.h"

#include "core/appcontext.h"
#include "files/folderentries.h"
#include "files/folderhandle.h"
#include "naming/historyrow.h"
#include "naming/nameparts.h"
#include "naming/renamingoptionsview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("RvRenameView", text);
}

} // namespace

RvRenameEngine::RvRenameEngine(RvAppContext* context, const RvRenamingOptionsView* options,
                               QStandardItemModel* history)
    : context(context), options(options), history(history)
{
}

RvRenameEngine::Settings& RvRenameEngine::settings()
{
    static Settings current;
    return current;
}

void RvRenameEngine::showProgressIn(QLabel* status, QProgressBar* bar)
{
    statusLabel = status;
    progressBar = bar;
}

void RvRenameEngine::run(const QString& folder, int fileTotal)
{
    total = fileTotal;
    errors = 0;
    flags = 0;
    renamedText = tr(" Renamed ");
    statusText = tr("Renaming %1 file of %2 files");
    RvFolderHandle root = RvFolderHandle::chosen(folder);
    if (!root.isOpen())
        return;
    root.startNamingWith(settings().namingWay);
    flags |= FolderChangedFlag;
    renameFolder(root, folder, firstParentNames(folder), 0);
}

int RvRenameEngine::countFiles(const QString& path, bool recursive)
{
    if (path.isEmpty())
        return 0;
    return countIn(RvFolderHandle::chosen(path), recursive);
}

int RvRenameEngine::countIn(const RvFolderHandle& folder, bool recursive)
{
    int count = 0;
    for (const RvFolderEntry& entry : RvFolderEntries::list(folder)) {
        if (entry.kind == RvFolderEntry::File)
            ++count;
        else if (recursive && entry.kind == RvFolderEntry::Folder)
            count += countIn(folder.subfolder(entry.name), true);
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
    return RvFolderEntries::childPath(entry.path(), entry.fileName());
}

int RvRenameEngine::renameFolder(const RvFolderHandle& folder, const QString& path,
                                 const QStringList& parentNames, int done)
{
    context->invalidateCacheEntry(path);

    const QString folderName = QDir(path).dirName();
    const QString entryFolder = RvFolderEntries::entryFolder(path);
    const bool hierarchical = options->hierarchicalBox->checkState() == Qt::Checked;
    int fileCount = 0;
    // Read once, before anything is renamed: a renamed file is not met again.
    QVector<RvFolderEntry> entries = RvFolderEntries::list(folder);
    RvFolderEntries::sortByType(entries);
    for (const RvFolderEntry& entry : entries) {
        // A link to a folder is never followed: one pointing back up would recurse
        // without end, one pointing elsewhere would rename files nobody chose.
        if (entry.kind == RvFolderEntry::FolderLink)
            continue;
        if (entry.kind == RvFolderEntry::Folder) {
            if (!hierarchical)
                continue;
            const QString subfolderPath = RvFolderEntries::childPath(path, entry.name);
            // Not open when it has become a link or anything but a folder meanwhile.
            const RvFolderHandle subfolder = folder.subfolder(entry.name);
            if (subfolder.isOpen())
                done = renameFolder(subfolder, subfolderPath, parentNames + QStringList(entry.name),
                                    done);
            else
                writeUnreadableFolderRow(subfolderPath);
            continue;
        }
        renameFile(folder, entryFolder, entry.name, fileCount + 1, folderName, parentNames, done);
        ++fileCount;
        ++done;
        if (progressBar)
            progressBar->setValue(done);
    }
    return done;
}

void RvRenameEngine::showStatus(int done)
{
    if (!statusLabel)
        return;
    statusLabel->setText(statusText.arg(QString::number(done), QString::number(total)));
    statusLabel->repaint();
}

void RvRenameEngine::renameFile(const RvFolderHandle& folder, const QString& entryFolder,
                                const QString& name, int index, const QString& folderName,
                                const QStringList& parentNames, int done)
{
    const QString oldPath = entryFolder + QLatin1Char('/') + name;
    // The file's date is read through its path; it is renamed through the handle alone.
    const RvNewName newName =
        options->nameParts().renamingName(QFileInfo(oldPath), index, folderName, parentNames);
    showStatus(done);
    const QString newFileName = newName.fileName();
    const QString newPath = entryFolder + QLatin1Char('/') + newFileName;
    const bool selected = context->isPathSelected(oldPath);
    if (selected)
        flags |= SelectionChangedFlag;

    RvHistoryRow row(history->rowCount() + 1, oldPath, renamedText, newPath);
    if (newPath == oldPath)
        row.setFailed(tr(" Error. File has the same name. "));
    // A "/" from the note would move the file into another folder.
    else if (newFileName.contains(QLatin1Char('/')))
        row.setFailed(tr(" Error. Check file permissions. "));
    // Never over anything: a target that exists, or appears meanwhile, makes
    // the rename fail, and only then is it told apart from other failures.
    else if (!folder.renameNoReplace(name, newFileName))
        row.setFailed(folder.reaches(newFileName)
                          ? tr(" Error. File with the new name already exists. ")
                          : tr(" Error. Check file permissions. "));

    if (row.failed())
        ++errors;
    else if (selected)
        moveSelection(entryFolder, name, oldPath, newPath, newFileName);
    row.appendTo(history);
}

void RvRenameEngine::moveSelection(const QString& entryFolder, const QString& name,
                                   const QString& oldPath, const QString& newPath,
                                   const QString& newFileName)
{
    context->markUnselected(oldPath);
    context->markSelected(newPath);
    for (RvFileRecord& record : context->selectedFiles) {
        if ((record.kind & FileEntry) && record.folder == entryFolder && record.name == name) {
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
