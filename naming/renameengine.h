#ifndef QUORVIX_RENAMEENGINE_H
#define QUORVIX_RENAMEENGINE_H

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
class RvRenameEngine
{
public:
    RvRenameEngine(RvAppContext* context, const RvRenamingOptionsView* options,
                   QStandardItemModel* history);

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
    int renameFolder(const QString& path, const QStringList& parentNames, int done);
    void renameFile(const QFileInfo& entry, int index, const QString& folderName,
                    const QStringList& parentNames, int done);
    void moveSelection(const QFileInfo& entry, const QString& oldPath, const QString& newPath,
                       const QString& newFileName);
    void writeUnreadableFolderRow(const QString& path);

    RvAppContext* context;
    const RvRenamingOptionsView* options;
    QStandardItemModel* history;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QString rootFolder;
    int total = 0;
    int errors = 0;
    int flags = 0;
};

#endif
