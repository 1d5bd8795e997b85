/*
 * Runs picture tasks in a child process and judges what they cost. rvWithinSeconds re-measures an
 * over-limit run beside a reference task, and rvCheap adds a memory bound on top of it.
 */
#include "support/childcost.h"

#include <algorithm>

RvChildCost rvRunPictureTask(const QString& task, const QString& path, const QString& target)
{
    QStringList arguments{task, path};
    // Only "reencode" takes a target and the quality "60"; "thumbnail" gets the task and path
    // alone.
    if (task == QLatin1String("reencode"))
        arguments << target << QStringLiteral("60");
    return rvRunChild(arguments);
}

QString rvCostText(const RvChildCost& cost)
{
    // The shift truncates to whole MB: 17.9 MB shows as 17.
    return QString("%1 s, %2 MB").arg(cost.seconds).arg(cost.peakBytes >> 20);
}

namespace {

// The reference task's processor time on this kind of machine when quiet.
constexpr double quietReferenceSeconds = 0.30;

} // namespace

bool rvWithinSeconds(RvChildCost* cost, double seconds)
{
    if (cost->seconds < seconds)
        return true;
    for (int run = 0; run < 3; ++run) {
        const double before = rvRunChild({QStringLiteral("reference")}).seconds;
        const RvChildCost again = rvRunChild(cost->task);
        const double after = rvRunChild({QStringLiteral("reference")}).seconds;
        // A reference run of 0.75 s gives 2.5, so a 1 s limit becomes 2.5 s; 0.2 s clamps to 1.0
        // and 1.2 s to 3.0.
        const double slowdown = std::clamp(std::max(before, after) / quietReferenceSeconds, 1.0, 3.0);
        qInfo("%.2f s, measured again beside the reference, which ran %.2f times slower than quiet", again.seconds,
              slowdown);
        cost->seconds = std::min(cost->seconds, again.seconds);
        // A rerun counts only if it ends with the first run's exit code.
        if (again.exitCode == cost->exitCode && again.seconds < seconds * slowdown)
            return true;
    }
    return false;
}

bool rvCheap(RvChildCost* cost)
{
    if (rvSanitized())
        return true;
    // Memory is checked first, so a run over 314572800 bytes is refused without any rerun.
    return cost->peakBytes < qint64(300) << 20 && rvWithinSeconds(cost, 1.0);
}
