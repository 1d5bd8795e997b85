#ifndef QUORVIX_FOLDERHANDLE_H
#define QUORVIX_FOLDERHANDLE_H

#include <QByteArrayList>
#include <QString>

// An open folder, held by its handle so that work inside it never goes through
// a path that can change meanwhile: a folder or file swapped for a link is
// never followed. Move-only; the handle closes with the object.
class RvFolderHandle
{
public:
    RvFolderHandle() = default;
    // Opens `path`; its last component must be a real folder, not a link.
    explicit RvFolderHandle(const QString& path);
    // The folder the user named by `path`: a link anywhere in it, the last part
    // too, is followed once, now, as the user's own choice; whatever is then
    // reached from the handle is never a link.
    static RvFolderHandle chosen(const QString& path);
    RvFolderHandle(RvFolderHandle&& other) noexcept;
    RvFolderHandle& operator=(RvFolderHandle&& other) noexcept;
    RvFolderHandle(const RvFolderHandle&) = delete;
    RvFolderHandle& operator=(const RvFolderHandle&) = delete;
    ~RvFolderHandle();

    bool isOpen() const { return descriptor >= 0; }
    int handle() const { return descriptor; }

    // The subfolder `name` of this folder, opened from this handle; not open
    // when `name` is a link, not a folder, or not a plain name.
    RvFolderHandle subfolder(const QString& name) const;

    // Something (a file, a folder, a link, even a dangling one) is named `name` here.
    bool contains(const QString& name) const;
    // Something exists at `name` here, a link counting as its target does (as
    // QFile::exists sees it); a dangling link does not.
    bool reaches(const QString& name) const;

    // The ways this folder's file system may take to give a file a name
    // that nothing holds, each tried only where the ones before it are not
    // supported. A handle learns on first use which one works and keeps to it.
    enum NamingWay {
        NoReplaceRename, // renameat2 with RENAME_NOREPLACE
        LinkAndRemove,   // a hard link under the new name, then the old name removed
        CheckedRename    // neither: the name is checked (or taken) first
    };
    // Starts with `way`, skipping the ones before it (tests force the
    // fallbacks this way); subfolders opened from this handle start there too.
    void startNamingWith(NamingWay way);
    NamingWay namingWay() const { return way; }

    // Renames `from` to `to` inside this folder only when nothing is named
    // `to`; links are renamed, never followed. A new name that differs only
    // in case and reaches the file itself (a file system that folds case) is
    // a change of case, and is made through a free hidden name in between.
    bool renameNoReplace(const QString& from, const QString& to) const;
    // Tests: called with the hidden name a change of case passes through,
    // between its two renames.
    static void (*caseChangeMidway)(const RvFolderHandle& folder, const QString& hidden);

    // A new file `name` here, open for writing; fails when anything, even a
    // dangling link, holds the name. -1 with errno set on failure.
    int createFile(const QString& name) const;
    // A new file without a name in this folder, open for writing; it vanishes
    // when closed unless publish() names it first. -1 with errno set on
    // failure (EOPNOTSUPP or EISDIR where the file system has no such files).
    int createUnnamedFile() const;
    // Names the unnamed file `file` as `name` here; never replaces anything
    // (errno EEXIST when the name is held).
    bool publish(int file, const QString& name) const;
    // Names this program's own hidden file `hidden` as `name`, never replacing
    // anything (errno EEXIST when the name is held); errno ENOTSUP where the
    // file system can neither rename without replacing nor link.
    bool publish(const QString& hidden, const QString& name) const;
    // There: takes `name` with an empty placeholder, which the hidden file
    // then replaces once it is seen to be still the placeholder. A file the
    // program did not make is never replaced (errno EEXIST when the name is
    // held or was taken from the placeholder meanwhile).
    bool publishOverPlaceholder(const QString& hidden, const QString& name) const;
    // Tests: called with the name once a placeholder holds it, before the check.
    static void (*placeholderTaken)(const RvFolderHandle& folder, const QString& name);
    // Removes the file (not a folder) `name`; a link is removed, not followed.
    bool removeFile(const QString& name) const;

    // Every name in this folder as raw bytes, hidden ones, "." and ".." too.
    QByteArrayList names() const;

    // A name that stays inside this folder: not empty, ".", "..", and without "/" or NUL.
    static bool isPlainName(const QString& name);

private:
    // 1 when a way without a check renamed `from`, 0 when it refused (errno
    // says why), -1 when this file system has none.
    int renameWithoutCheck(const QByteArray& from, const QByteArray& to) const;
    // Renames only when nothing is named `to`, by the first way this file system has.
    bool moveNoReplace(const QByteArray& from, const QByteArray& to) const;
    bool isCaseChange(const QString& from, const QString& to) const;
    bool changeCase(const QByteArray& from, const QByteArray& to) const;
    bool renameTo(const QByteArray& from, const QByteArray& to) const;

    int descriptor = -1;
    NamingWay firstWay = NoReplaceRename;
    mutable NamingWay way = NoReplaceRename;
};

#endif
