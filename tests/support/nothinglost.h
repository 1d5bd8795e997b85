#ifndef QUORVIX_NOTHINGLOST_H
#define QUORVIX_NOTHINGLOST_H

#include "support/browsefixture.h"
#include "support/manifest.h"
#include "support/testsupport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QStandardItemModel;
class RvCopyingOptionsView;
class RvCopyView;
class RvRenameView;
class RvRenamingOptionsView;
class RvSelectedFilesView;

// The rows of a history model from `first` on, six cells each.
QList<QStringList> rvHistoryRows(const QStandardItemModel* model, int first = 0);

// The program's window over a fixture tree (its home folder), driven through
// the views as a user drives it. mark() takes the tree's manifest; problems()
// then holds the tree against what the histories written since say: every
// original file still there under exactly one name with its contents, moved
// only by an "ok" rename row, and nothing new but the outputs of "ok" copy
// rows, each holding its source's contents (or, re-encoded, a picture).
class RvNothingLostFixture
{
public:
    RvNothingLostFixture();
    ~RvNothingLostFixture();

    QString path(const QString& relative = QString()) const;
    QByteArray rawPath(const QByteArray& relative) const;
    // Writes a file under a name of raw bytes (not necessarily valid UTF-8),
    // creating its folders. Holds `bytes`, or its own name when none are given.
    void writeRaw(const QByteArray& relative, const QByteArray& bytes = QByteArray());
    // Writes each file holding its own relative path (a trailing "/" makes a folder).
    void add(const QStringList& files);

    void mark();
    QStringList problems() const;
    // The rows each engine wrote since mark().
    QList<QStringList> renameRows() const;
    QList<QStringList> copyRows() const;

    // The user's steps.
    // Shows a folder with the "Current Folder" list's "Change..." button.
    void show(const QString& folder);
    // The view mode of both lists, as their combo boxes choose it (0, 1, 2).
    void setViewModes(int index);
    // A double-click on the row of that name in the "Current Folder" list.
    void doubleClick(const QString& name);
    void selectAll();
    // "Rename All Files in Opened Folder...", then " Rename Files", then " Close Dialog".
    void renameAll();
    // The "Selected Files" list's copy button, the destination chosen in the
    // dialog, " Copy Files", then " Close Dialog".
    void copySelected(const QString& destination);

    RvRenamingOptionsView& renaming() const;
    RvCopyingOptionsView& copying() const;
    RvRenameView& renameView() const;
    RvCopyView& copyView() const;
    RvSelectedFilesView& selectedList() const;

    RvBrowseFixture browse;
    // Every message box the program showed, in order.
    QList<RvSeenBox> boxes;

private:
    // An "ok" row's source and output, relative to the tree.
    struct Step
    {
        QByteArray from;
        QByteArray to;
        QString source;
    };
    QList<Step> okSteps(const QList<QStringList>& rows, QStringList& found) const;

    RvManifest before;
    int renameRowsBefore = 0;
    int copyRowsBefore = 0;
};

#endif
