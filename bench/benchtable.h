#ifndef QUORVIX_BENCHTABLE_H
#define QUORVIX_BENCHTABLE_H

#include <cstdio>

// One measured figure beside its baseline from the same run. Besides the
// readable lines, every benchmark prints one "FIGURE" line per figure, which
// scripts/bench.sh gathers into a single table.
inline void rvPrintFigure(const char* name, double measured, double baseline, const char* unit,
                          const char* baselineName, const char* target)
{
    const double ratio = baseline > 0 ? measured / baseline : 0;
    std::printf("%-36s %10.3f %s   %-22s %10.3f %s   ratio %.3f   target %s\n", name, measured, unit,
                baselineName, baseline, unit, ratio, target);
    std::printf("FIGURE\t%s\t%.4f\t%s\t%.4f\t%s\t%.4f\t%s\n", name, measured, baselineName, baseline, unit,
                ratio, target);
    std::fflush(stdout);
}

#endif
