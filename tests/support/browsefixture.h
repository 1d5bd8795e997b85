#ifndef QUORVIX_BROWSEFIXTURE_H
#define QUORVIX_BROWSEFIXTURE_H

#include "app/mainwindow.h"
#include "core/appcontext.h"

#include <QModelIndex>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QIcon;
class QMenu;
class RvCurrentFilesView;

// The program's window over a home folder of its own (HOME points into a
// temporary folder), so the "Current Folder" list starts there. Tests build
// folders under `home`, show them and read the table as a user would.
class RvBrowseFixture
{
public:
    // Writes the files (a trailing "/" makes a folder) before the window lists the home folder.
    explicit RvBrowseFixture(const QStringList& homeEntries = {});
    ~RvBrowseFixture();

    QString path(const QString& relative = QString()) const;
    RvCurrentFilesView* list() const;

    // Shows a folder through the "Change..." button's chooser.
    void open(const QString& folder);
    // What the table shows: the "Name" texts of the rows, and one cell.
    QStringList names() const;
    QString cell(int row, int column) const;
    bool hasCell(int row, int column) const;
    int rowOf(const QString& name) const;
    QModelIndex index(int row) const;
    // True when the cell's icon is the same picture as `icon`.
    bool cellShows(int row, int column, const QIcon& icon) const;

    // The list's slots, as the toolkit calls them.
    void call(const char* slot);
    void callWithIndex(const char* slot, int row);
    void callWithInt(const char* slot, int value);
    // The files of the "Selected Files" list, by full path, in order.
    QStringList selectedPaths() const;
    // The context menu's entries ("-" for one or more separators; "!" marks a disabled entry).
    QStringList menuEntries(QMenu* menu) const;

    QTemporaryDir home;
    RvAppContext context;
    std::unique_ptr<RvMainWindow> window;
};

// Writes the entries under `folder`: names ending in "/" are folders, names
// ending in ".png" or ".jpg" small pictures, all others files of a few bytes.
void rvWriteEntries(const QString& folder, const QStringList& entries);

#endif
