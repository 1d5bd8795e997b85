#ifndef QUORVIX_FOLDERHANDLE_H
#define QUORVIX_FOLDERHANDLE_H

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

    // Renames `from` to `to` inside this folder only when nothing is named
    // `to`, atomically; links are renamed, never followed.
    bool renameNoReplace(const QString& from, const QString& to) const;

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
    // Removes the file (not a folder) `name`; a link is removed, not followed.
    bool removeFile(const QString& name) const;

    // A name that stays inside this folder: not empty, ".", "..", and without "/" or NUL.
    static bool isPlainName(const QString& name);

private:
    int descriptor = -1;
};

#endif
