/*
 * Measures how much longer re-encoding a turned picture takes than re-encoding its unturned twin.
 * Each picture is re-encoded at quality 60 in its own child run, and the least time seen for each
 * is kept. text() then prints both times and their ratio.
 */
#include "support/twincost.h"

#include "support/photofixtures.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString RvTwinCost::text() const
{
    return QString("%1 s against %2 s (%3 times)").arg(turned, 0, 'f', 2).arg(twin, 0, 'f', 2).arg(turned / twin, 0, 'f', 2);
}

RvTwinCost rvTwinCost(const QString& twin, const QString& turned, const QString& folder, double times)
{
    RvTwinCost cost;
    const auto copy = [&](const QString& path) {
        return rvRunChild({"reencode", path, QDir(folder).filePath("copy-" + QFileInfo(path).fileName()), "60"});
    };
    // There are always three rounds. When `times` is given, rounds go on, up to eight in all,
    // while every copy has succeeded and the turned copy is still slower than aboutItsTwin allows.
    for (int run = 0; run < 3 || (times > 0 && run < 8 && cost.copied && !cost.aboutItsTwin(times)); ++run) {
        const RvChildCost unturnedCopy = copy(twin);
        const RvChildCost turnedCopy = copy(turned);
        cost.copied = cost.copied && unturnedCopy.exitCode == 0 && turnedCopy.exitCode == 0;
        cost.twin = std::min(cost.twin, unturnedCopy.seconds);
        // Peak bytes follow the fastest turned copy, not the largest peak seen.
        if (turnedCopy.seconds < cost.turned) {
            cost.turned = turnedCopy.seconds;
            cost.turnedPeakBytes = turnedCopy.peakBytes;
        }
    }
    return cost;
}
