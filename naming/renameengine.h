#ifndef QUORVIX_RENAMEENGINE_H
#define QUORVIX_RENAMEENGINE_H

#include "files/folderhandle.h"

#include <QString>
#include <QStringList>

class QFileInfo;
class QLabel;
class QProgressBar;
class QStandardItemModel;
class RvAppContext;
class RvRenamingOptionsView;

enum RvRenameResultFlag {
    FolderChangedFlag = 1,
    SelectionChangedFlag = 2
};

// Renames every file of a folder in place (in hierarchical mode also the files
// of its subfolders) under names composed from the renaming options, moves the
// selection of renamed files, drops the cached listing of every folder it
// passes, and logs one history row per file. Works without the dialog: the
// status line and the progress bar are optional.
//
// The chosen folder is opened once; every subfolder is entered from its
// parent's handle and every file renamed relative to its folder's handle, so a
// folder or file swapped for a link meanwhile is never followed and nothing
// outside the chosen folder is touched.
class RvRenameEngine
{
public:
    RvRenameEngine(RvAppContext* context, const RvRenamingOptionsView* options,
                   QStandardItemModel* history);

    // How a run works, for tests; the defaults are the program's.
    struct Settings
    {
        // The first way tried to rename a file without replacing another; the
        // later ones are the fallbacks of file systems that lack it.
        RvFolderHandle::NamingWay namingWay = RvFolderHandle::NoReplaceRename;
    };
    static Settings& settings();

    // Where the run shows "Renaming N file of M files" and its progress; may be null.
    void showProgressIn(QLabel* statusLabel, QProgressBar* progressBar);

    // One run over `folder`; `total` is the file count the status line names.
    void run(const QString& folder, int total);

    int errorCount() const { return errors; }
    // FolderChangedFlag and SelectionChangedFlag for what the run touched.
    int resultFlags() const { return flags; }

    // Files a run would visit: the folder's own, or with every subfolder's.
    static int countFiles(const QString& path, bool recursive);
    // The path under which a run visits a subfolder entry, as listings name it.
    static QString subfolderPath(const QFileInfo& entry);
    // The folder names a run starts with: the folder's own, none for a root.
    static QStringList firstParentNames(const QString& folder);

private:
    static int countIn(const RvFolderHandle& folder, bool recursive);
    int renameFolder(const RvFolderHandle& folder, const QString& path,
                     const QStringList& parentNames, int done);
    void renameFile(const RvFolderHandle& folder, const QString& entryFolder,
                    const QString& name, int index, const QString& folderName,
                    const QStringList& parentNames, int done);
    void moveSelection(const QString& entryFolder, const QString& name, const QString& oldPath,
                       const QString& newPath, const QString& newFileName);
    void writeUnreadableFolderRow(const QString& path);
    void showStatus(int done);

    RvAppContext* context;
    const RvRenamingOptionsView* options;
    QStandardItemModel* history;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    int total = 0;
    // Texts every file of a run needs, looked up once.
    QString renamedText;
    QString statusText;
    int errors = 0;
    int flags = 0;
};

#endif
