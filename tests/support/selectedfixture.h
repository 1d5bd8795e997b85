#ifndef QUORVIX_SELECTEDFIXTURE_H
#define QUORVIX_SELECTEDFIXTURE_H

#include "core/appcontext.h"

#include <QString>
#include <QTemporaryDir>

class RvCurrentFilesView;
class RvPreviewArea;
class RvPreviewFile;
class RvSelectedFilesView;

// The two lists and the tab area wired as the main window wires them, over a
// temporary folder, with the "Selected Files" list shown so rows can be clicked.
class RvSelectedFixture
{
public:
    RvSelectedFixture();
    ~RvSelectedFixture();

    // A path below the temporary folder.
    QString path(const QString& relative) const;
    // Selects a record for `relative` (its size read from the disk when the
    // file exists, else `size`) without rebuilding.
    void addSelection(const QString& relative, qint64 size = 0);
    // Selects and rebuilds the list, as the "Current Folder" list does.
    void select(const QString& relative, qint64 size = 0);
    // A left click on the row's "Name" cell.
    void clickRow(int row);
    // Previews `record` the way the "Current Folder" list does.
    void previewFromCurrentFolder(RvFileRecord* record);
    // The "Name" texts of the list's rows.
    QStringList names() const;

    QTemporaryDir dir;
    RvAppContext context;
    RvPreviewArea* previewArea;
    RvCurrentFilesView* currentFilesView;
    RvSelectedFilesView* selectedFilesView;
    RvPreviewFile* preview;
};

#endif
