/*
 * Lists the file entries of the shared selection (context->selectedFiles) in a three-column tree
 * of number, new name with icon or thumbnail, and size, and drives the Preview tab from it. Every
 * change funnels into rebuild, which either patches the model row by row through updateInPlace or
 * clears it and refills it through appendRows, then picks a row to scroll to and sets the buttons.
 * The vectors rowToRecord, shownNames, shownSizes and shownIcons mirror the model one entry per
 * row and must keep its row count. Clicks, middle-clicks and the context menu make a row current
 * through setCurrentModelItem, which hands the record and both list pointers to the preview tab.
 */
#include "browse/selectedfilesview.h"

#include "browse/currentfilesview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/sizetext.h"
#include "browse/thumbnailpass.h"
#include "browse/treeitemdelegate.h"
#include "browse/viewmode.h"
#include "core/appcontext.h"
#include "core/iconview.h"
#include "core/modeledit.h"
#include "naming/copyview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

// rowCount and currentRecordIndex start at -1, meaning no list has been shown and no row is
// current.
RvSelectedFilesView::RvSelectedFilesView(RvAppContext* context)
    : QGroupBox(nullptr), rowCount(-1), currentRecordIndex(-1), separator(nullptr),
      previewFileAction(nullptr), unselectFileAction(nullptr), listModeAction(nullptr),
      smallThumbnailsModeAction(nullptr), largeThumbnailsModeAction(nullptr),
      unselectAllAction(nullptr), viewMode(ListMode), totalsLabel(nullptr), delegate(nullptr),
      treeView(nullptr), model(nullptr), deselectAllButton(nullptr), copyButton(nullptr),
      viewModeCombo(nullptr), modeLayout(nullptr), thumbnailLabel(nullptr),
      progressBar(nullptr), gridLayout(nullptr), copyView(nullptr), currentFilesView(nullptr),
      previewArea(nullptr), context(context)
{
    setTitle(QStringLiteral("Selected Files"));

    separator = new RvIconView(QStringLiteral(":/images/line.png"));
    separator->setMinimumSize(1, 1);
    auto* modeCaption = new QLabel(tr("View files with:"));
    viewModeCombo = new QComboBox;
    viewModeCombo->addItems(RvViewModes::comboTexts());
    // Index 1 matches the setViewMode(1) call at the end of the constructor, so the combo and the
    // mode start in step.
    viewModeCombo->setCurrentIndex(1);
    modeLayout = new QGridLayout;
    modeLayout->addWidget(modeCaption, 1, 0);
    modeLayout->addWidget(viewModeCombo, 1, 1);
    modeLayout->setColumnStretch(1, 8);
    totalsLabel = new QLabel;
    deselectAllButton = new QPushButton(QIcon(QStringLiteral(":/images/unselectall.png")),
                                        QStringLiteral(" Deselect All Files "));
    copyButton = new QPushButton(QIcon(QStringLiteral(":/images/copyfiles.png")),
                                 QStringLiteral(" Copy These Files... "));

    // QStandardItemModel::clear() also drops the header items, so setHeaders is run again after
    // every clear in rebuild.
    model = new QStandardItemModel(0, 3);
    setHeaders();
    delegate = new RvTreeItemDelegate(this);
    // 21 pixels fits the 28x21 icons set below; setViewMode replaces both values together for each
    // mode.
    delegate->rowHeight = 21;
    treeView = new QTreeView;
    treeView->setModel(model);
    treeView->setItemDelegate(delegate);
    treeView->setRootIsDecorated(false);
    treeView->setAlternatingRowColors(true);
    treeView->setUniformRowHeights(true);
    treeView->header()->setDefaultAlignment(Qt::AlignLeft);
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setIconSize(QSize(28, 21));
    treeView->resizeColumnToContents(0);
    treeView->setColumnWidth(1, 126);
    treeView->resizeColumnToContents(2);

    thumbnailLabel = new QLabel(tr("Creating of thumbnails..."));
    progressBar = new QProgressBar;

    gridLayout = new QGridLayout;
    gridLayout->addLayout(modeLayout, 1, 0);
    gridLayout->addWidget(thumbnailLabel, 2, 0, 1, 2);
    gridLayout->addWidget(progressBar, 3, 0, 1, 2);
    gridLayout->addWidget(treeView, 4, 0, 1, 2);
    gridLayout->addWidget(totalsLabel, 5, 0, 1, 2);
    gridLayout->addWidget(deselectAllButton, 8, 0, 1, 2);
    gridLayout->addWidget(separator, 9, 0, 1, 2);
    gridLayout->addWidget(copyButton, 10, 0, 1, 2);
    // Only the tree row stretches, so the labels and buttons keep their natural height.
    gridLayout->setRowStretch(4, 8);
    setLayout(gridLayout);

    previewFileAction = new QAction(QIcon(QStringLiteral(":/images/preview.png")),
                                    tr("Preview File"), this);
    unselectFileAction = new QAction(QIcon(QStringLiteral(":/images/unselect.png")),
                                     tr("Unselect File"), this);
    listModeAction = new QAction(tr("View Files With Icons"), this);
    smallThumbnailsModeAction = new QAction(tr("View Files With Small Thumbnails"), this);
    largeThumbnailsModeAction = new QAction(tr("View Files With Large Thumbnails"), this);
    unselectAllAction = new QAction(QIcon(QStringLiteral(":/images/unselectall.png")),
                                    tr("Unselect All Files"), this);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);

    // These string-based connections are checked at run time only: a signature that does not match
    // fails with a warning when connecting, not at compile time.
    connect(treeView, SIGNAL(customContextMenuRequested(const QPoint &)), this,
            SLOT(showContextMenu(QPoint)));
    connect(previewFileAction, SIGNAL(triggered()), this, SLOT(previewAction()));
    connect(unselectFileAction, SIGNAL(triggered()), this, SLOT(unselectAction()));
    connect(listModeAction, SIGNAL(triggered()), this, SLOT(viewListAction()));
    connect(smallThumbnailsModeAction, SIGNAL(triggered()), this,
            SLOT(viewSmallThumbnailsAction()));
    connect(largeThumbnailsModeAction, SIGNAL(triggered()), this,
            SLOT(viewLargeThumbnailsAction()));
    connect(unselectAllAction, SIGNAL(triggered()), this, SLOT(unselectAllFilesAction()));
    connect(viewModeCombo, SIGNAL(activated(int)), this, SLOT(setViewMode(int)));
    connect(treeView, SIGNAL(clicked(const QModelIndex &)), this,
            SLOT(setCurrentModelItem(QModelIndex)));
    connect(treeView, SIGNAL(pressed(const QModelIndex &)), this,
            SLOT(pressModelItem(QModelIndex)));
    // Both activated and doubleClicked unselect, so one double-click can deliver two calls for the
    // same index.
    connect(treeView, SIGNAL(activated(const QModelIndex &)), this,
            SLOT(unselectCurrentModelItem(QModelIndex)));
    connect(treeView, SIGNAL(doubleClicked(const QModelIndex &)), this,
            SLOT(unselectCurrentModelItem(QModelIndex)));
    connect(deselectAllButton, SIGNAL(clicked()), this, SLOT(unselectAllFiles()));
    connect(copyButton, SIGNAL(clicked()), this, SLOT(openCopyDialog()));

    // The box stays disabled until rebuild finds a non-empty selection.
    setEnabled(false);
    thumbnailLabel->hide();
    progressBar->hide();
    // With no selection yet, rebuild returns at once, so this only sets icon size and row height.
    setViewMode(1);
    setMinimumWidth(230);
}

// Deleting a child QObject removes it from its parent, so the group box's own cleanup of children
// does not reach these again.
RvSelectedFilesView::~RvSelectedFilesView()
{
    delete separator;
    delete deselectAllButton;
    delete copyButton;
    delete viewModeCombo;
    delete gridLayout; // deletes modeLayout, its child
    delete totalsLabel;
    delete treeView;
    delete model;
    delete delegate;
    delete thumbnailLabel;
    delete progressBar;
    delete previewFileAction;
    delete unselectFileAction;
    delete listModeAction;
    delete smallThumbnailsModeAction;
    delete largeThumbnailsModeAction;
    delete unselectAllAction;
}

// Null until previewArea is set; every caller checks the result before use.
RvPreviewFile* RvSelectedFilesView::preview() const
{
    return previewArea ? previewArea->previewTab : nullptr;
}

void RvSelectedFilesView::setHeaders()
{
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("#"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Name"), Qt::EditRole);
    model->setHeaderData(2, Qt::Horizontal, QStringLiteral("Size ( Mb)"), Qt::EditRole);
}

// rowToShow is the row to scroll to when no previewed row is found; -1 leaves the last row in
// view.
void RvSelectedFilesView::rebuild(int rowToShow)
{
    // Empty only before the first selection: unselected entries stay behind.
    if (context->selectedFiles.isEmpty())
        return;
    setEnabled(true);
    // Disabled first and enabled again at the end only when at least one row is shown.
    deselectAllButton->setEnabled(false);
    copyButton->setEnabled(false);
    // Any earlier row choice is dropped, so unselectFile does nothing until a row is clicked
    // again.
    currentRecordIndex = -1;
    updateTotals();

    // Large thumbnails get a wider name column, 210 instead of 170 pixels.
    const int nameWidth = RvViewModes::isLarge(viewMode) ? 210 : 170;
    if (updateInPlace()) {
        // What a rebuild leaves besides the cells: no current row, the
        // columns from their start (a rebuild drops them with the model; an
        // empty list has no row to scroll to), the mode's width.
        treeView->selectionModel()->clear();
        treeView->horizontalScrollBar()->setValue(0);
        treeView->setColumnWidth(1, nameWidth);
    } else {
        model->clear();
        model->setColumnCount(3);
        setHeaders();
        treeView->setColumnWidth(1, nameWidth);
        // Thumbnails are made before the rows are filled, under a wait cursor, so nameIcon finds
        // them ready.
        if (RvViewModes::showsThumbnails(viewMode)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            createThumbnails();
            QApplication::restoreOverrideCursor();
        }
        rowToRecord.clear();
        shownNames.clear();
        shownSizes.clear();
        shownIcons.clear();
        appendRows(fileRecords());
        // Records the mode these rows were built in; updateInPlace refuses to patch rows built in
        // another mode.
        filledMode = viewMode;
    }

    RvPreviewFile* previewTab = preview();
    // The preview tab is searched only when its source carries the SelectedFilesSource bit.
    const RvFileRecord* previewed = previewTab && (previewTab->source & SelectedFilesSource)
        ? previewTab->currentRecord() : nullptr;
    const QVector<RvFileRecord>& records = context->selectedFiles;
    const int rows = rowToRecord.size();
    int previewedRow = -1;
    // Names only: of two same-named files from different folders the later wins.
    for (int row = 0; previewed && row < rows; ++row) {
        if (records[rowToRecord[row]].name == previewed->name)
            previewedRow = row;
    }
    treeView->resizeColumnToContents(0);

    // The previewed row wins, then rowToShow if still in range, else the last row; unselecting row
    // 4 of 5 calls rebuild(4), four rows remain, 4 is out of range, so row 3 is scrolled to. With
    // no rows nothing is scrolled.
    int rowInView = rows - 1;
    if (previewedRow >= 0)
        rowInView = previewedRow;
    else if (rowToShow >= 0 && rowToShow < rows)
        rowInView = rowToShow;
    if (rowInView >= 0)
        treeView->scrollTo(model->index(rowInView, 0), QAbstractItemView::EnsureVisible);
    // previewFile compares against this count to disable Next on the last row.
    rowCount = rows;

    if (rows > 0) {
        deselectAllButton->setEnabled(true);
        copyButton->setEnabled(true);
    } else if (previewTab && (previewTab->source & SelectedFilesSource)) {
        previewTab->clearPreview();
    }
}

// Indices into selectedFiles of entries with the FileEntry bit, in their order; other entries
// appear neither in the list nor in the totals.
QVector<int> RvSelectedFilesView::fileRecords() const
{
    QVector<int> indexes;
    const QVector<RvFileRecord>& records = context->selectedFiles;
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].kind & FileEntry)
            indexes.append(i);
    }
    return indexes;
}

// List mode shares the context's file icon for every row; thumbnail modes give the record's ready
// thumbnail, the no-thumbnail icon when none can be made, or null for no icon.
const QIcon* RvSelectedFilesView::nameIcon(const RvFileRecord& record) const
{
    if (!RvViewModes::showsThumbnails(viewMode))
        return context->fileIcon;
    if (record.thumbnailState & ThumbnailReady)
        return &record.thumbnail;
    if (record.thumbnailState & ThumbnailUnavailable)
        return context->noThumbnailIcon;
    return nullptr;
}

QStandardItem* RvSelectedFilesView::newNameItem(const RvFileRecord& record) const
{
    auto* item = new QStandardItem(record.newName);
    if (const QIcon* icon = nameIcon(record))
        item->setIcon(*icon);
    return item;
}

void RvSelectedFilesView::appendRows(const QVector<int>& indexes)
{
    const QVector<RvFileRecord>& records = context->selectedFiles;
    QList<QStandardItem*> cells;
    // Three cells per row, laid out flat row after row.
    cells.reserve(indexes.size() * 3);
    for (int index : indexes) {
        const RvFileRecord& record = records[index];
        const QIcon* icon = nameIcon(record);
        rowToRecord.append(index);
        shownNames.append(record.newName);
        shownSizes.append(record.size);
        // A cache key of 0 stands for no icon; updateInPlace compares keys to spot a changed icon.
        shownIcons.append(icon ? icon->cacheKey() : 0);
        // The number is the 1-based position just taken: the third row appended shows "3".
        cells << new QStandardItem(QString::number(rowToRecord.size())) << newNameItem(record)
              << new QStandardItem(rvSizeText(record.size));
    }
    RvModelEdit(model).appendRows(cells, 3);
}

// Returns false to ask for a full rebuild; every false return happens before the model or the
// mirrors are touched.
bool RvSelectedFilesView::updateInPlace()
{
    // A new mode, a mirror out of step with the model or reordered columns all need the full
    // rebuild.
    if (filledMode != viewMode || model->rowCount() != rowToRecord.size()
        || treeView->header()->sectionsMoved())
        return false;
    const QVector<RvFileRecord>& records = context->selectedFiles;
    // A rebuild that makes thumbnails shows an empty list meanwhile.
    if (RvViewModes::showsThumbnails(viewMode)) {
        for (const RvFileRecord& record : records) {
            if ((record.kind & FileEntry) && (record.thumbnailState & ThumbnailNeeded))
                return false;
        }
    }

    // Rows of entries no longer selected go; entries selected since come at
    // the end, as the list only grows. Anything else takes a rebuild.
    const QVector<int> wanted = fileRecords();
    QVector<int> gone;
    int kept = 0;
    // Walks shown rows against wanted indices: shown [0,2,5] and wanted [0,5,7] keep rows 0 and 2,
    // mark row 1 gone, and leave 7 to append.
    for (int row = 0; row < rowToRecord.size(); ++row) {
        if (kept < wanted.size() && wanted[kept] == rowToRecord[row])
            ++kept;
        else
            gone.append(row);
    }
    // A new index not past the last shown one would have to go between rows: shown [0,5] and
    // wanted [0,3,5] stop with kept 1 and 3 <= 5, so false.
    if (!rowToRecord.isEmpty() && kept < wanted.size() && wanted[kept] <= rowToRecord.last())
        return false;

    // From the bottom up, a run of neighbouring rows at a time.
    for (int end = gone.size(); end > 0;) {
        int begin = end - 1;
        while (begin > 0 && gone[begin - 1] == gone[begin] - 1)
            --begin;
        const int row = gone[begin];
        const int count = end - begin;
        model->removeRows(row, count);
        rowToRecord.remove(row, count);
        shownNames.remove(row, count);
        shownSizes.remove(row, count);
        shownIcons.remove(row, count);
        end = begin;
    }
    // The new entries get correct numbers from appendRows, as rowToRecord already lacks the
    // removed rows.
    appendRows(wanted.mid(kept));

    // The kept rows show what a rebuild would: their new numbers, and the
    // names and icons their entries have now.
    RvModelEdit edit(model);
    // Rows above the first removed row keep their numbers; with nothing removed no row is
    // renumbered.
    const int renumberFrom = gone.isEmpty() ? rowToRecord.size() : gone.first();
    for (int row = 0; row < rowToRecord.size(); ++row) {
        const RvFileRecord& record = records[rowToRecord[row]];
        if (row >= renumberFrom)
            edit.setText(row, 0, QString::number(row + 1));
        const QIcon* icon = nameIcon(record);
        const qint64 iconKey = icon ? icon->cacheKey() : 0;
        // Only a cell whose name or icon key differs from what is shown is replaced, keeping the
        // rest of the view unchanged.
        if (record.newName != shownNames[row] || iconKey != shownIcons[row]) {
            shownNames[row] = record.newName;
            shownIcons[row] = iconKey;
            edit.setItem(row, 1, newNameItem(record));
        }
        if (record.size != shownSizes[row]) {
            shownSizes[row] = record.size;
            edit.setText(row, 2, rvSizeText(record.size));
        }
    }
    return true;
}

// Counts FileEntry records and sums their sizes as a double to avoid integer overflow on large
// selections.
void RvSelectedFilesView::updateTotals()
{
    totalsLabel->setAlignment(Qt::AlignLeft);
    int files = 0;
    double bytes = 0;
    for (const RvFileRecord& record : context->selectedFiles) {
        if (record.kind & FileEntry) {
            ++files;
            bytes += double(record.size);
        }
    }
    // 0.0009765625 is 1/1024, so this divides by 1024 twice; a non-empty total below 0.01 shows as
    // 0.01, so 5000 bytes (about 0.0048) reads 0.01, not 0.00.
    double megabytes = bytes * 0.0009765625 * 0.0009765625;
    if (megabytes != 0 && megabytes < 0.01)
        megabytes = 0.01;
    if (files == 0)
        totalsLabel->setText(QStringLiteral("Total Size: 0 Mb Files: 0"));
    else
        totalsLabel->setText(QStringLiteral("Total Size: ") + QString::asprintf("%.2f", megabytes)
                             + QStringLiteral(" Mb  ") + QStringLiteral("Files: ")
                             + QString::number(files));
}

void RvSelectedFilesView::createThumbnails()
{
    // The pass gets the whole selection together with the label and progress bar it reports
    // through.
    RvThumbnailPass::run(context->selectedFiles, this, thumbnailLabel, progressBar);
}

void RvSelectedFilesView::setCurrentModelItem(QModelIndex index)
{
    // Ignores indexes from another model and rows past the mirror, such as ones a rebuild has
    // removed.
    if (!index.isValid() || index.model() != model || index.row() >= rowToRecord.size())
        return;
    currentRecordIndex = rowToRecord[index.row()];
    // The row is stored in the record so previewFile can tell the first and last rows.
    context->selectedFiles[currentRecordIndex].row = index.row();
    previewFile();
}

void RvSelectedFilesView::previewFile()
{
    RvPreviewFile* previewTab = preview();
    if (!previewTab || currentRecordIndex < 0)
        return;
    RvFileRecord* record = &context->selectedFiles[currentRecordIndex];
    // All controls are enabled first, then Back is disabled on row 0 and Next on the row equal to
    // rowCount - 1.
    previewTab->resetControls(true, 0);
    previewTab->setSource(SelectedFilesSource);
    if (record->row == 0)
        previewTab->setBackEnabled(false);
    if (record->row + 1 == rowCount)
        previewTab->setNextEnabled(false);
    previewTab->showFile(record);
    // The list pointers are set on every preview, so the tab's Back and Next reach the list that
    // showed the file.
    previewTab->selectedFilesView = this;
    previewTab->currentFilesView = currentFilesView;
}

void RvSelectedFilesView::pressModelItem(QModelIndex index)
{
    // The toolkit reports clicks of the left button only, and a right click
    // asks for the context menu: a middle click previews its row here.
    if (QApplication::mouseButtons() == Qt::MiddleButton)
        setCurrentModelItem(index);
}

// Moves the highlight and previews; setCurrentRow below only moves the highlight.
void RvSelectedFilesView::previewRow(int row)
{
    const QModelIndex index = model->index(row, 0);
    treeView->setCurrentIndex(index);
    setCurrentModelItem(index);
}

void RvSelectedFilesView::setCurrentRow(int row)
{
    treeView->setCurrentIndex(model->index(row, 0));
}

void RvSelectedFilesView::refreshCurrentFolder()
{
    if (currentFilesView)
        currentFilesView->refresh();
}

void RvSelectedFilesView::unselectCurrentModelItem(QModelIndex index)
{
    // The second signal of a double-click carries an index the rebuild has
    // made invalid, so one double-click unselects one file.
    if (!index.isValid() || index.model() != model || index.row() >= rowToRecord.size())
        return;
    // The row is taken before rebuild so the list scrolls back near where the removed row was.
    const int row = index.row();
    setCurrentModelItem(index);
    context->unselectAt(currentRecordIndex);
    refreshCurrentFolder();
    rebuild(row);
    // Disables the preview's controls only while it shows selected files or nothing.
    if (RvPreviewFile* previewTab = preview())
        previewTab->resetControls(false, SelectedFilesSource);
}

void RvSelectedFilesView::unselectFile()
{
    // rebuild resets currentRecordIndex to -1, so repeating this without a new click does nothing.
    if (currentRecordIndex == -1)
        return;
    context->unselectAt(currentRecordIndex);
    refreshCurrentFolder();
    rebuild(-1);
    if (RvPreviewFile* previewTab = preview())
        previewTab->resetControls(false, SelectedFilesSource);
}

void RvSelectedFilesView::unselectAllFiles()
{
    context->clearSelection();
    refreshCurrentFolder();
    rebuild(-1);
    RvPreviewFile* previewTab = preview();
    // The preview is cleared here whenever it shows a selected file, apart from what rebuild does.
    if (previewTab && (previewTab->source & SelectedFilesSource))
        previewTab->clearPreview();
}

void RvSelectedFilesView::openCopyDialog()
{
    // With no copy view set, the button does nothing.
    if (copyView)
        copyView->openDialog();
}

void RvSelectedFilesView::previewAction()
{
    previewFile();
}

void RvSelectedFilesView::unselectAction()
{
    unselectFile();
}

void RvSelectedFilesView::unselectAllFilesAction()
{
    unselectAllFiles();
}

void RvSelectedFilesView::chooseViewMode(int index)
{
    // Setting the index does not emit activated(int), so the mode is set here.
    viewModeCombo->setCurrentIndex(index);
    setViewMode(index);
}

void RvSelectedFilesView::viewListAction()
{
    // Combo indices 0, 1 and 2 match the order of the three icons chosen in showContextMenu.
    chooseViewMode(0);
}

void RvSelectedFilesView::viewSmallThumbnailsAction()
{
    chooseViewMode(1);
}

void RvSelectedFilesView::viewLargeThumbnailsAction()
{
    chooseViewMode(2);
}

void RvSelectedFilesView::setViewMode(int index)
{
    const int mode = RvViewModes::fromIndex(index);
    // Choosing the current mode again does not rebuild.
    if (mode == viewMode)
        return;
    viewMode = mode;
    // Icon size and row height are set before rebuild so the new rows use them; the changed mode
    // makes updateInPlace refuse, forcing a full refill.
    treeView->setIconSize(RvViewModes::iconSize(mode));
    delegate->rowHeight = RvViewModes::rowHeight(mode);
    rebuild(-1);
}

void RvSelectedFilesView::showContextMenu(QPoint position)
{
    const QModelIndex index = treeView->indexAt(position);
    // A right-click outside any row shows no menu.
    if (!index.isValid())
        return;
    // A right-click is not reported as clicked(): make its row current here,
    // so that "Unselect File" acts on the row under the pointer.
    previewRow(index.row());

    // The action matching the combo's current index gets the "on" icon, marking the mode in use.
    const int combo = viewModeCombo->currentIndex();
    listModeAction->setIcon(QIcon(combo == 0 ? QStringLiteral(":/images/viewliston.png")
                                             : QStringLiteral(":/images/viewlist.png")));
    smallThumbnailsModeAction->setIcon(QIcon(combo == 1
        ? QStringLiteral(":/images/viewthumbnailson.png")
        : QStringLiteral(":/images/viewthumbnails.png")));
    largeThumbnailsModeAction->setIcon(QIcon(combo == 2
        ? QStringLiteral(":/images/viewlargethumbnailson.png")
        : QStringLiteral(":/images/viewlargethumbnails.png")));

    QMenu menu(this);
    menu.addAction(unselectFileAction);
    menu.addSeparator();
    menu.addAction(listModeAction);
    menu.addAction(smallThumbnailsModeAction);
    menu.addAction(largeThumbnailsModeAction);
    menu.addSeparator();
    menu.addAction(unselectAllAction);
    // exec blocks until the menu closes; the chosen action's slot runs through its connection.
    menu.exec(treeView->viewport()->mapToGlobal(position));
}
