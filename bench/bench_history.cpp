// The history view's refresh at the end of an engine run, after many runs:
// run 60 of 1,000 rows each (60,000 rows in all) beside run 6, and beside a
// fresh view reading the whole history once, in the same rounds.
// Run with QT_QPA_PLATFORM=offscreen.
#include "bench/benchfolder.h"
#include "bench/benchtable.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>

#include <cstdio>

namespace {

const int RunRows = 1000;
const int Runs = 60;

// Row numbers continue from the model's row count, so run 2 starts at 1001 and run 60 ends at
// 60,000.
void writeRun(QStandardItemModel& model, int run)
{
    for (int i = 0; i < RunRows; ++i) {
        const int number = model.rowCount() + 1;
        // The number is zero-padded to six digits, so row 42 reads IMG_000042.JPG.
        RvHistoryRow row(number, QStringLiteral("/home/user/Pictures/2024/IMG_%1.JPG").arg(number, 6, 10, QLatin1Char('0')),
                         QStringLiteral(" Renamed "),
                         QStringLiteral("/home/user/Pictures/2024/%1_holiday_%2.JPG").arg(run).arg(number));
        // Rows 0, 97 and so on up to 970 of each run, 11 in all, are marked failed.
        if (i % 97 == 0)
            row.setFailed(QStringLiteral(" Not Renamed "));
        row.appendTo(&model);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStandardItemModel model(0, 6);
    RvHistoryView view(QStringLiteral("Renaming"), &model);
    view.resize(900, 500);
    view.show();
    // Lets the shown view lay out and paint before anything is timed.
    QCoreApplication::processEvents();

    std::vector<double> early, late, whole;
    for (int run = 1; run <= Runs; ++run) {
        writeRun(model, run);
        QElapsedTimer timer;
        timer.start();
        view.refresh(&model, 0, false);
        // Pending events run inside the timing, so the repaint counts in each run's figure.
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        // Runs 4 to 10 and runs 54 to 60 give seven samples each; runs 1 to 3 and 11 to 53 are not
        // recorded.
        if (run > 3 && run <= 10)
            early.push_back(ms);
        if (run > Runs - 7) {
            late.push_back(ms);
            // A fresh view over the same 54,000 to 60,000 rows is timed on one refresh, with no
            // event processing.
            RvHistoryView fresh(QStringLiteral("Renaming"), &model);
            timer.restart();
            fresh.refresh(&model, 0, false);
            whole.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    // A mismatch is only reported; the exit status stays 0.
    if (view.displayModel->rowCount() != model.rowCount())
        std::fprintf(stderr, "the view shows %d of %d rows\n", view.displayModel->rowCount(), model.rowCount());

    std::printf("runs of %d rows; medians of 7 runs\n", RunRows);
    rvPrintFigure("history refresh, runs 54-60", rvMedian(late), rvMedian(early), "ms", "runs 4-10",
                  "<= 1.5");
    rvPrintFigure("history refresh, runs 54-60 ", rvMedian(late), rvMedian(whole), "ms", "reading it all once",
                  "for reference");
    return 0;
}
