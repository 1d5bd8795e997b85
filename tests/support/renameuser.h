#ifndef QUORVIX_RENAMEUSER_H
#define QUORVIX_RENAMEUSER_H

#include <QString>

#include <sys/types.h>

// While it lives, the process runs as the unprivileged user "nobody" (real and
// effective ids, no supplementary groups), so that every check the program
// makes (access() included, which root's dropped capabilities do not fool)
// sees the permission bits. Root keeps its saved id and gets it back at the
// end. For a user who is not root the bits apply already and nothing changes.
class RvAsUnprivileged
{
public:
    RvAsUnprivileged();
    ~RvAsUnprivileged();
    bool active() const { return ok; }

private:
    bool ok;
    bool switched;
    int groupCount;
    gid_t groups[64];
};

// Opens the folder to every user (mode 0777), so that "nobody" can rename in it.
void rvOpenToEveryone(const QString& folder);

#endif
