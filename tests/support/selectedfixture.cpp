/*
 * Wires the preview area and both file lists to each other over one application context, shows the
 * selected-files list, and drives it the way a user would: records are selected, the list is
 * rebuilt, rows are clicked and names are read back from column 1 of the list's model.
 */
#include "support/selectedfixture.h"

#include "browse/currentfilesview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

// The member order builds context before the views that take its address, and builds previewArea
// before preview is read from it.
RvSelectedFixture::RvSelectedFixture()
    : previewArea(new RvPreviewArea(&context)), currentFilesView(new RvCurrentFilesView(&context)),
      selectedFilesView(new RvSelectedFilesView(&context)), preview(previewArea->previewTab)
{
    selectedFilesView->previewArea = previewArea;
    selectedFilesView->currentFilesView = currentFilesView;
    currentFilesView->selectedFilesView = selectedFilesView;
    currentFilesView->previewArea = previewArea;
    selectedFilesView->resize(300, 500);
    selectedFilesView->show();
    // A window that never appears only logs a warning; the test goes on.
    if (!QTest::qWaitForWindowExposed(selectedFilesView))
        qWarning("the selected-files list was not exposed");
}

RvSelectedFixture::~RvSelectedFixture()
{
    // The views are deleted in the reverse of the order they were made.
    delete selectedFilesView;
    delete currentFilesView;
    delete previewArea;
}

QString RvSelectedFixture::path(const QString& relative) const
{
    return dir.filePath(relative);
}

void RvSelectedFixture::addSelection(const QString& relative, qint64 size)
{
    const QFileInfo info(path(relative));
    // A file missing on disk gets the given size, so a test can select records for files that do
    // not exist.
    context.selectRecord(RvFileRecord(info.fileName(), info.path(), FileEntry,
                                      info.exists() ? info.size() : size));
}

void RvSelectedFixture::select(const QString& relative, qint64 size)
{
    addSelection(relative, size);
    selectedFilesView->rebuild(-1);
}

void RvSelectedFixture::clickRow(int row)
{
    QTreeView* tree = selectedFilesView->treeView;
    const QModelIndex index = selectedFilesView->model->index(row, 1);
    // Scrolling first puts the row inside the viewport, so the centre of its visual rectangle is a
    // point the click can hit.
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

QStringList RvSelectedFixture::names() const
{
    QStringList names;
    const QStandardItemModel* model = selectedFilesView->model;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->item(row, 1)->text();
    return names;
}

void RvSelectedFixture::previewFromCurrentFolder(RvFileRecord* record)
{
    preview->resetControls(true, 0);
    preview->setSource(CurrentFolderSource);
    preview->showFile(record);
    preview->currentFilesView = currentFilesView;
    preview->selectedFilesView = selectedFilesView;
}
