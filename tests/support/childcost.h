#ifndef QUORVIX_CHILDCOST_H
#define QUORVIX_CHILDCOST_H

#include "support/photofixtures.h"

#include <QString>

// Runs one picture task on `path` in a child (see rvRunChild): "thumbnail",
// or "reencode" into `target` at quality 60.
RvChildCost rvRunPictureTask(const QString& task, const QString& path, const QString& target);

// "0.12 s, 17 MB"
QString rvCostText(const RvChildCost& cost);

// Within what one file may cost: under 1 s of processor time and 300 MB.
// Always so in the sanitizer build, whose own cost would be measured.
bool rvCheap(const RvChildCost& cost);

#endif
