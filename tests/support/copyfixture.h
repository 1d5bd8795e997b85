#ifndef QUORVIX_COPYFIXTURE_H
#define QUORVIX_COPYFIXTURE_H

#include "core/appcontext.h"
#include "naming/copyview.h"
#include "support/testsupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A copy view over a context of its own, with every folder under a temporary
// root and every message box answered (and recorded) by `answers`.
class RvCopyFixture
{
public:
    RvCopyFixture();

    // A path below the temporary root.
    QString path(const QString& relative) const;
    // Puts the file (which need not exist) into the selection as a FileEntry record.
    RvFileRecord& select(const QString& path);
    // Chooses the destination with the dialog's choose button.
    void chooseDestination(const QString& folder);

    // Opens the dialog, runs `inside` in its modal loop, then closes it.
    void inDialog(const std::function<void()>& inside);
    // Opens the dialog and presses its copy button once.
    void copy();

    // The texts of one column of the copy history, one entry a row.
    QStringList column(int column) const;
    // Every entry of a folder, hidden ones included, in name order.
    static QStringList entries(const QString& folder);

    QTemporaryDir temporary;
    RvAppContext context;
    RvCopyView view;
    RvAnswers answers;
};

#endif
