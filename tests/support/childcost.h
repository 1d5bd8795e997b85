#ifndef QUORVIX_CHILDCOST_H
#define QUORVIX_CHILDCOST_H

#include "support/photofixtures.h"

#include <QString>

// Runs one picture task on `path` in a child (see rvRunChild): "thumbnail",
// or "reencode" into `target` at quality 60.
RvChildCost rvRunPictureTask(const QString& task, const QString& path, const QString& target);

// "0.12 s, 17 MB"
QString rvCostText(const RvChildCost& cost);

// Whether a child's processor time is under `seconds` as a quiet machine
// counts them. The suite runs its tests side by side on a shared machine,
// where the same work can cost two or three times what it costs alone: a
// run over the limit is measured again, up to three times, each time beside
// a fixed reference task, against the limit scaled by how much slower that
// reference runs than on a quiet machine (three times at most, so that a
// cost that grows with the file still shows). `cost` then holds the
// cheapest run's time.
bool rvWithinSeconds(RvChildCost* cost, double seconds);

// Within what one file may cost: under 1 s of processor time (as above)
// and 300 MB. Always so in the sanitizer build, whose own cost would be
// measured.
bool rvCheap(RvChildCost* cost);

#endif
