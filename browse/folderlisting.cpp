/*
 * Reads a folder's entries straight from the operating system with opendir and readdir, and
 * returns folders, regular files and links that resolve, sorted with folders first and then by
 * name. Before an entry is examined, its name is screened: hidden names other than "." and ".."
 * are skipped, and so are names that are not well-formed UTF-8, so every kept name converts to a
 * QString without loss. A small holder closes the directory stream on every return path. entryPath
 * gives the folder string under which the entries are reported.
 */
#include "browse/folderlisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
// The toolkit's own listing skips names that are not.
bool isValidUtf8(const unsigned char* text)
{
    // Walks the string one character at a time and stops at its terminating NUL, so the input must
    // be NUL-terminated.
    while (*text) {
        const unsigned char lead = *text;
        // An ASCII byte is a whole character by itself.
        if (lead < 0x80) {
            ++text;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads 0xC0 and 0xC1 fall through to the rejecting branch because they could only start
        // overlong two-byte forms; for example, "é" is C3 A9, a two-byte form whose second byte
        // lies in 80..BF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0 the second byte must be at least 0xA0, or the form is overlong; after
            // 0xED it must be at most 0x9F, or it encodes a surrogate.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After 0xF0 the second byte must be at least 0x90, or the form is overlong; after
            // 0xF4 it must be at most 0x8F, which keeps the code point at or below U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A NUL in any continuation slot is below 0x80 and fails these checks, so a cut-off
        // sequence returns false before anything past the terminator is read.
        if (text[1] < low || text[1] > high)
            return false;
        for (int i = 2; i < length; ++i) {
            if (text[i] < 0x80 || text[i] > 0xBF)
                return false;
        }
        text += length;
    }
    return true;
}

bool isDotOrDotDot(const char* name)
{
    // name[1] and name[2] are read only after the bytes before them matched, so a name of one
    // character never reads past its terminator.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

class OpenFolder
{
public:
    // The stream is null when opendir fails; read checks for this before using it.
    explicit OpenFolder(const QByteArray& path) : stream(opendir(path.constData())) {}
    ~OpenFolder()
    {
        if (stream)
            closedir(stream);
    }
    // Copying is disabled so the stream is closed exactly once.
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    DIR* stream;
};

} // namespace

QString RvFolderListing::entryPath(const QDir& folder)
{
    // The listing joins the folder's path and each name with one "/".
    QString prefix = QDir(folder.path()).path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // The folder path is normalised through QDir, given a trailing "/" and a dummy name, and then
    // passed back through QFileInfo::path, so the result matches the folder part of any entry's
    // path; "/" stays "/" and "/a/b" stays "/a/b".
    return QFileInfo(prefix + QLatin1Char('x')).path();
}

QVector<RvFolderListing::Entry> RvFolderListing::read(const QDir& folder)
{
    QVector<Entry> entries;
    OpenFolder open(QFile::encodeName(QDir(folder.path()).path()));
    // A folder that cannot be opened yields no entries at all, not even "." and "..".
    if (!open.stream)
        return entries;
    // fstatat resolves each name relative to the open stream, so the path string is not parsed
    // again for every entry.
    const int handle = dirfd(open.stream);

    while (const dirent* found = readdir(open.stream)) {
        const char* name = found->d_name;
        // Only "." and ".." survive among names starting with a dot; listFolder later decides what
        // to do with "..".
        if (name[0] == '.' && !isDotOrDotDot(name))
            continue;
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(name)))
            continue;

        // Stat follows links, as QFileInfo does for a link's kind and size.
        struct stat target;
        // When the stat fails, for a dangling link for instance, `examined` stays false.
        const bool examined = fstatat(handle, name, &target, 0) == 0;
        bool isDir = false;
        // readdir reports DT_UNKNOWN when the file system gives no type, and then the kind comes
        // from stat alone.
        switch (found->d_type) {
        case DT_DIR:
            isDir = true;
            break;
        case DT_REG:
            break;
        case DT_LNK:
            if (!examined)
                continue; // dangling
            isDir = S_ISDIR(target.st_mode);
            break;
        case DT_UNKNOWN: {
            if (!examined)
                continue;
            isDir = S_ISDIR(target.st_mode);
            struct stat own;
            // An entry that is neither a folder nor a regular file is kept only when the entry
            // itself is a link, just as the DT_LNK case keeps any link that resolves, whatever it
            // points to.
            if (!isDir && !S_ISREG(target.st_mode)
                && !(fstatat(handle, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)))
                continue;
            break;
        }
        default:
            continue; // devices, pipes and sockets
        }
        Entry entry;
        entry.name = QString::fromUtf8(name);
        entry.isDir = isDir;
        // A link reports its target's size; an entry that could not be examined reports 0.
        entry.size = examined ? qint64(target.st_size) : 0;
        entries.append(std::move(entry));
    }

    // QString::compare compares UTF-16 code units, so the order is case-sensitive: "B" sorts
    // before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.name.compare(b.name) < 0;
    });
    return entries;
}
