/*
 * Drops root to the nobody id for a scope and returns to root afterwards; the constructor saves
 * the supplementary groups that the destructor restores.
 */
#include "support/renameuser.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uid_t NobodyId = 65534;

} // namespace

RvAsUnprivileged::RvAsUnprivileged()
    : ok(false), switched(false), groupCount(0)
{
    if (geteuid() != 0) {
        ok = true;
        return;
    }
    // At most 64 groups are saved; with more, getgroups fails and active() stays false.
    groupCount = getgroups(64, groups);
    if (groupCount < 0 || setgroups(0, nullptr) != 0)
        return;
    // The saved ids stay 0, which is what lets the process become root again. On failure
    // everything is put back and active() stays false.
    if (setresgid(NobodyId, NobodyId, 0) != 0 || setresuid(NobodyId, NobodyId, 0) != 0) {
        setresuid(0, 0, 0);
        setresgid(0, 0, 0);
        setgroups(size_t(groupCount), groups);
        return;
    }
    switched = true;
    ok = true;
}

RvAsUnprivileged::~RvAsUnprivileged()
{
    if (!switched)
        return;
    // The effective id first: only root may give back the groups.
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0
        || setgroups(size_t(groupCount), groups) != 0)
        qFatal("cannot become root again");
}

void rvOpenToEveryone(const QString& folder)
{
    chmod(QFile::encodeName(folder).constData(), 0777);
}
