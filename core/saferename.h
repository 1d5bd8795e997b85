#ifndef QUORVIX_SAFERENAME_H
#define QUORVIX_SAFERENAME_H

#include <QString>

// The program's one way to give a file a new name. It never replaces anything:
// a file that appears at the new name in the meantime is neither replaced nor
// truncated (QFile::rename falls back to copying over the target when the
// system's rename refuses).
class RvSafeRename
{
public:
    // Renames `from` to `to` only when nothing exists at `to`, atomically.
    static bool rename(const QString& from, const QString& to);
};

#endif
