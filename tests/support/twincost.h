#ifndef QUORVIX_TWINCOST_H
#define QUORVIX_TWINCOST_H

#include <QString>

// What copying a turned picture costs against copying its unturned twin:
// the least processor time of three copies of each or more, in children of
// their own, one of each in turn (the machine runs other tests beside).
struct RvTwinCost
{
    // Whether every copy was made.
    bool copied = true;
    double twin = 1e9;
    double turned = 1e9;
    qint64 turnedPeakBytes = 0;

    // At most `times` the twin's time, by default half again: the turn's
    // own work beside the same decoding and encoding. The constant is for
    // the child's start and the wobble of a loaded machine.
    bool aboutItsTwin(double times = 1.5) const { return turned < times * twin + 0.15; }
    // "1.21 s against 0.84 s (1.44 times)"
    QString text() const;
};

// Copies `twin` and `turned` into `folder` at quality 60. Given the `times`
// the turned copy may take, copies both again, up to eight times, while it
// takes more: a loaded machine slows one copy and not the next, and the
// least of more copies is nearer what each costs.
RvTwinCost rvTwinCost(const QString& twin, const QString& turned, const QString& folder, double times = 0);

#endif
