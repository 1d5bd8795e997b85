/*
 * Shows the entries of the current folder as rows of number, selection mark, name and size, and
 * turns clicks, double clicks and menu commands into previews, selections and moves between
 * folders. showFolder is the one path by which rows appear. It either patches the existing rows
 * through updateInPlace, when folder, mode, subfolder choice and listing shape still match the
 * last fill, or clears the model and rebuilds it through fillRows. fillRows records per-row names,
 * icon keys, selection marks and the row-to-record map that later lookups and patches compare
 * against. Moves change context->currentDir first and then go through showMovedFolder, which takes
 * a cached folder record or lists the folder anew.
 */
#include "browse/currentfilesview.h"

#include "browse/foldersview.h"
#include "browse/previewarea.h"
#include "browse/previewfile.h"
#include "browse/selectedfilesview.h"
#include "browse/sizetext.h"
#include "browse/thumbnailpass.h"
#include "browse/treeitemdelegate.h"
#include "browse/viewmode.h"
#include "core/appcontext.h"
#include "core/iconview.h"
#include "core/modeledit.h"
#include "naming/renameview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <utility>

namespace {

// The entry names of the parent and of the folder itself: mapRows drops the own entry and lifts
// parent entries above all others.
const QString ParentName = QStringLiteral("..");
const QString OwnName = QStringLiteral(".");

// Loads a picture from the application's compiled-in resources, which live under ":/images/".
QIcon imageIcon(const char* name)
{
    return QIcon(QStringLiteral(":/images/") + QLatin1String(name));
}

// Moves into a subfolder by its entry name. The name goes in as "./name":
// a bare name that begins with ":" would take the toolkit into its compiled-in
// pictures instead of the folder on disk.
bool enterSubfolder(QDir* folder, const QString& name)
{
    return folder->cd(QStringLiteral("./") + name);
}

} // namespace

// Every pointer starts null and is set by the create steps in the body.
RvCurrentFilesView::RvCurrentFilesView(RvAppContext* context)
    : QGroupBox(nullptr), loadSessionButton(nullptr), upperSeparator(nullptr),
      lowerSeparator(nullptr), selectAllButton(nullptr), recursiveSelectButton(nullptr),
      treeView(nullptr), renameAllButton(nullptr), viewMode(ListMode), modeLabel(nullptr),
      viewModeCombo(nullptr), subfoldersCheckBox(nullptr), shownFolder(nullptr), model(nullptr),
      showSubfolders(true), currentRecord(nullptr), previewRecord(nullptr),
      previewFileAction(nullptr), selectFileAction(nullptr), subfoldersAction(nullptr),
      listModeAction(nullptr), smallThumbnailsModeAction(nullptr),
      largeThumbnailsModeAction(nullptr), selectAllOpenedAction(nullptr),
      selectAllThisAction(nullptr), recursiveThisAction(nullptr), recursiveOpenedAction(nullptr),
      renameAllAction(nullptr), openSubfolderAction(nullptr), upFolderAction(nullptr),
      delegate(nullptr), modeLayout(nullptr), thumbnailLabel(nullptr), progressBar(nullptr),
      folderCaption(nullptr), folderLabel(nullptr), changeButton(nullptr), folderLayout(nullptr),
      gridLayout(nullptr), selectedFilesView(nullptr), previewArea(nullptr), foldersView(nullptr),
      renameView(nullptr), context(context)
{
    setTitle(QStringLiteral("Current Folder"));
    // The widgets must exist before the connections, actions and layout refer to them;
    // createWidgets also builds the model and the first, empty table.
    createWidgets();
    createConnections();
    createActions();
    createLayout();
    // Both are handed to the thumbnail pass in createThumbnails; they start hidden.
    thumbnailLabel->hide();
    progressBar->hide();
    treeView->setIconSize(RvViewModes::iconSize(ListMode));
    setMinimumWidth(230);
}

RvCurrentFilesView::~RvCurrentFilesView()
{
    // The filter goes first, so the viewport calls no eventFilter on a view whose members are
    // being deleted below.
    treeView->viewport()->removeEventFilter(this);
    delete previewFileAction;
    delete selectFileAction;
    delete subfoldersAction;
    delete listModeAction;
    delete smallThumbnailsModeAction;
    delete largeThumbnailsModeAction;
    delete selectAllOpenedAction;
    delete selectAllThisAction;
    delete recursiveThisAction;
    delete recursiveOpenedAction;
    delete renameAllAction;
    delete openSubfolderAction;
    delete upFolderAction;
    delete loadSessionButton;
    delete selectAllButton;
    delete recursiveSelectButton;
    delete renameAllButton;
    delete changeButton;
    delete upperSeparator;
    delete lowerSeparator;
    delete modeLabel;
    delete viewModeCombo;
    delete subfoldersCheckBox;
    delete thumbnailLabel;
    delete progressBar;
    delete folderCaption;
    delete folderLabel;
    delete treeView;
    delete model;
    delete delegate;
    delete folderLayout;
    delete modeLayout;
    delete gridLayout;
    delete renameView;
}

void RvCurrentFilesView::createWidgets()
{
    upperSeparator = new RvIconView(QStringLiteral(":/images/line.png"));
    upperSeparator->setMinimumSize(1, 1);
    lowerSeparator = new RvIconView(QStringLiteral(":/images/line.png"));
    lowerSeparator->setMinimumSize(1, 1);

    subfoldersCheckBox = new QCheckBox(QStringLiteral("Show Subfolders "));
    subfoldersCheckBox->setChecked(true);

    folderCaption = new QLabel(tr("Folder:"));
    folderLabel = new QLabel;
    folderLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    folderLabel->setAlignment(Qt::AlignRight);
    changeButton = new QPushButton(QStringLiteral(" Change... "));

    modeLabel = new QLabel(tr("View files with:"));
    viewModeCombo = new QComboBox;
    // The combo's index is what setViewMode turns into a mode; the three view actions use indexes
    // 0, 1 and 2.
    viewModeCombo->addItems(RvViewModes::comboTexts());
    viewModeCombo->setCurrentIndex(0);

    thumbnailLabel = new QLabel(tr("Creating of thumbnails..."));
    progressBar = new QProgressBar;

    selectAllButton = new QPushButton(imageIcon("selectall.png"), tr(" Select All Files in Opened Folder "));
    // Enabled by showFolder or updateInPlace according to the shown folder's hasFiles.
    selectAllButton->setEnabled(false);
    recursiveSelectButton = new QPushButton(imageIcon("selectall.png"),
                                            tr(" Recursively Select All Files in Opened Folder "));
    recursiveSelectButton->setEnabled(false);
    renameAllButton = new QPushButton(imageIcon("newname.png"), QStringLiteral(" Rename All Files in Opened Folder... "));
    // Enabled once a fill or a patch leaves rows beyond the parent rows.
    renameAllButton->setEnabled(false);
    loadSessionButton = new QPushButton(imageIcon("windowicon.png"), tr(" Load Quorvix Session... "));
    loadSessionButton->setEnabled(false);

    // openRenameDialog opens this view and reads its resultFlags afterwards.
    renameView = new RvRenameView(context);

    delegate = new RvTreeItemDelegate(this);
    // setViewMode sets this height again for each mode, together with the icon size.
    delegate->rowHeight = RvViewModes::rowHeight(ListMode);

    treeView = new QTreeView;
    treeView->setRootIsDecorated(false);
    treeView->setAlternatingRowColors(true);
    treeView->setItemDelegate(delegate);
    treeView->header()->setDefaultAlignment(Qt::AlignLeft);
    // Uniform heights let the view size every row from one, which matters with thousands of rows;
    // the delegate gives one height per mode.
    treeView->setUniformRowHeights(true);
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView->setIconSize(RvViewModes::iconSize(ListMode));
    // Requests come as customContextMenuRequested, which createActions connects to
    // showContextMenu.
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The narrow columns are 20 pixels wide; the style's minimum would widen them.
    treeView->header()->setMinimumSectionSize(20);
    // The toolkit reports clicks of the left button only; the others are caught here.
    treeView->viewport()->installEventFilter(this);

    // Four columns: number, selection mark, name and size.
    model = new QStandardItemModel(0, 4);
    // With no folder, showFolder only sets the headers and widths and clears filledFolder, so the
    // first real call cannot take the patch path.
    showFolder(nullptr, -1);
    treeView->setModel(model);
    // The widths are set again after setModel, when the header has the model's four columns.
    treeView->setColumnWidth(0, 20);
    treeView->setColumnWidth(1, 20);
    treeView->setColumnWidth(2, 126);
    treeView->resizeColumnToContents(3);
}

void RvCurrentFilesView::createConnections()
{
    // showFolders compares the state with Qt::Checked, so a partly checked box counts as off.
    connect(subfoldersCheckBox, SIGNAL(stateChanged(int)), this, SLOT(showFolders(int)));
    connect(viewModeCombo, SIGNAL(activated(int)), this, SLOT(setViewMode(int)));
    // A double click or an activation selects a file or enters a folder; a single click only makes
    // the row current and previews a file.
    connect(treeView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(selectModelItem(QModelIndex)));
    connect(changeButton, SIGNAL(clicked()), this, SLOT(changeFolder()));
    connect(selectAllButton, SIGNAL(clicked()), this, SLOT(selectAllFiles()));
    connect(treeView, SIGNAL(activated(QModelIndex)), this, SLOT(selectModelItem(QModelIndex)));
    connect(treeView, SIGNAL(clicked(QModelIndex)), this, SLOT(setCurrentModelItem(QModelIndex)));
    connect(renameAllButton, SIGNAL(clicked()), this, SLOT(openRenameDialog()));
}

void RvCurrentFilesView::createActions()
{
    // Each action has this view as its parent; createContextMenu gathers them into a fresh menu
    // each time.
    previewFileAction = new QAction(imageIcon("preview.png"), tr("Preview File"), this);
    selectFileAction = new QAction(imageIcon("select.png"), tr("Select File"), this);
    subfoldersAction = new QAction(tr("Show Subfolders"), this);
    listModeAction = new QAction(tr("View Files With Icons"), this);
    smallThumbnailsModeAction = new QAction(tr("View Files With Small Thumbnails"), this);
    largeThumbnailsModeAction = new QAction(tr("View Files With Large Thumbnails"), this);
    selectAllOpenedAction = new QAction(imageIcon("selectall.png"), tr("Select All Files in Opened Folder"), this);
    selectAllThisAction = new QAction(imageIcon("selectall.png"), tr("Select All Files in This Folder"), this);
    // The "This Folder" and recursive actions start disabled, and createContextMenu disables them
    // again on every menu.
    selectAllThisAction->setEnabled(false);
    recursiveThisAction = new QAction(imageIcon("selectall.png"),
                                      tr("Recursively Select All Files in This Folder"), this);
    recursiveThisAction->setEnabled(false);
    recursiveOpenedAction = new QAction(imageIcon("selectall.png"),
                                        tr("Recursively Select All Files in Opened Folder"), this);
    recursiveOpenedAction->setEnabled(false);
    renameAllAction = new QAction(imageIcon("newname.png"), tr("Rename All Files in Opened Folder"), this);
    openSubfolderAction = new QAction(imageIcon("openfolder.png"), tr("Open Folder"), this);
    upFolderAction = new QAction(imageIcon("upperfolder.png"), tr("Go One Folder Level Up"), this);

    connect(previewFileAction, SIGNAL(triggered()), this, SLOT(previewAction()));
    connect(selectFileAction, SIGNAL(triggered()), this, SLOT(selectAction()));
    connect(subfoldersAction, SIGNAL(triggered()), this, SLOT(showFoldersAction()));
    connect(listModeAction, SIGNAL(triggered()), this, SLOT(viewListAction()));
    connect(smallThumbnailsModeAction, SIGNAL(triggered()), this, SLOT(viewSmallThumbnailsAction()));
    connect(largeThumbnailsModeAction, SIGNAL(triggered()), this, SLOT(viewLargeThumbnailsAction()));
    connect(selectAllOpenedAction, SIGNAL(triggered()), this, SLOT(selectAllAction()));
    connect(renameAllAction, SIGNAL(triggered()), this, SLOT(openRenameDialog()));
    connect(openSubfolderAction, SIGNAL(triggered()), this, SLOT(openFolderAction()));
    connect(upFolderAction, SIGNAL(triggered()), this, SLOT(goUpAction()));
    connect(treeView, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showContextMenu(QPoint)));
}

// The tree view sits in row 6, whose stretch of 8 gives it the extra height.
void RvCurrentFilesView::createLayout()
{
    folderLayout = new QGridLayout;
    folderLayout->addWidget(folderCaption, 1, 0);
    folderLayout->addWidget(folderLabel, 1, 1);
    folderLayout->addWidget(changeButton, 1, 2);
    folderLayout->setColumnStretch(1, 8);

    modeLayout = new QGridLayout;
    modeLayout->addWidget(modeLabel, 1, 0);
    modeLayout->addWidget(viewModeCombo, 1, 1);
    modeLayout->setColumnStretch(1, 8);

    gridLayout = new QGridLayout;
    gridLayout->addLayout(folderLayout, 1, 0, 1, 2);
    gridLayout->addWidget(subfoldersCheckBox, 2, 0, 1, 2);
    gridLayout->addLayout(modeLayout, 3, 0);
    gridLayout->addWidget(thumbnailLabel, 4, 0, 1, 2);
    gridLayout->addWidget(progressBar, 5, 0, 1, 2);
    gridLayout->addWidget(treeView, 6, 0, 1, 2);
    gridLayout->addWidget(selectAllButton, 7, 0, 1, 2);
    gridLayout->addWidget(recursiveSelectButton, 8, 0, 1, 2);
    gridLayout->addWidget(upperSeparator, 9, 0, 1, 2);
    gridLayout->addWidget(renameAllButton, 10, 0, 1, 2);
    gridLayout->addWidget(lowerSeparator, 11, 0, 1, 2);
    gridLayout->addWidget(loadSessionButton, 12, 0, 1, 2);
    gridLayout->setRowStretch(6, 8);
    setLayout(gridLayout);
}

bool RvCurrentFilesView::eventFilter(QObject* watched, QEvent* event)
{
    // A click of any button makes a row current. The left one comes as the
    // view's clicked(), the right one asks for the context menu on its press.
    if (watched == treeView->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // For the other buttons a click is a press and a release over the same cell: the press
        // stores the cell, and the release makes its row current only on a match. A press on row 3
        // and a release on row 5 make nothing current.
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
            const QModelIndex index = treeView->indexAt(mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress)
                otherButtonPressed = index;
            else if (index.isValid() && index == otherButtonPressed)
                setCurrentModelItem(index);
        }
    }
    // The event always goes on; the filter only watches and never consumes.
    return QGroupBox::eventFilter(watched, event);
}

RvPreviewFile* RvCurrentFilesView::previewPanel() const
{
    // Null when no preview area is attached, so every caller checks the result.
    return previewArea ? previewArea->previewTab : nullptr;
}

void RvCurrentFilesView::applyColumnWidths()
{
    // Large thumbnail modes widen the mark column from 20 to 59 and the name column from 160 to
    // 210; the size column is left as it is.
    const bool large = RvViewModes::isLarge(viewMode);
    treeView->setColumnWidth(0, 20);
    treeView->setColumnWidth(1, large ? 59 : 20);
    treeView->setColumnWidth(2, large ? 210 : 160);
}

// The int argument is not read; callers pass a row or -1.
void RvCurrentFilesView::showFolder(RvFolderRecord* folder, int)
{
    // The folder on show again: the rows are brought up to date where they
    // differ from a fresh fill, which is then not needed.
    if (folder && folder == shownFolder && updateInPlace())
        return;
    // Cleared before anything can stop early, so a fill that ends at a missing listing leaves no
    // earlier fill for updateInPlace to patch.
    filledFolder = nullptr;

    // Only a change to another folder turns the preview panel's back and next buttons off.
    if (folder && folder != shownFolder) {
        if (RvPreviewFile* panel = previewPanel()) {
            panel->setBackEnabled(false);
            panel->setNextEnabled(false);
        }
    }
    QScrollBar* scrollBar = treeView->verticalScrollBar();
    // Kept across the clear and restored by finishFill, so a refill of the same folder stays at
    // the same place in the list.
    const int scrollPosition = scrollBar ? scrollBar->value() : 0;

    // clear drops the header items and sets the column count to zero, so both are set again.
    model->clear();
    model->setColumnCount(4);
    model->setHorizontalHeaderLabels({ QStringLiteral("#"), QStringLiteral("Selected"),
                                       QStringLiteral("Name"), QStringLiteral("Size ( Mb)") });
    applyColumnWidths();
    shownFolder = folder;
    // shownFolder is already set, so an empty table with headers remains and a later refresh tries
    // this folder again.
    if (!folder || !folder->hasListing())
        return;

    selectAllButton->setEnabled(folder->hasFiles);
    // The pass runs before the rows are filled, so nameIcon already sees each record's thumbnail
    // state; the wait cursor covers the whole pass.
    if (!folder->thumbnailsDone && RvViewModes::showsThumbnails(viewMode)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        createThumbnails();
        QApplication::restoreOverrideCursor();
    }

    fillRows(std::as_const(*folder).files());
    finishFill(scrollPosition, true);
}

void RvCurrentFilesView::finishFill(int scrollPosition, bool newRows)
{
    // Column 0 is fitted to the widest row number.
    treeView->resizeColumnToContents(0);
    // The folder line comes from the context's current folder, not from the shown record.
    folderLabel->setText(context->currentDir ? context->currentDir->path() : QString());
    if (QScrollBar* scrollBar = treeView->verticalScrollBar()) {
        // The range follows new rows only once they are laid out.
        if (newRows)
            treeView->doItemsLayout();
        scrollBar->setValue(scrollPosition);
    }
}

// Fills rows with indexes into files, one per table row, and returns how many of them are parent
// rows. For [".", "..", "a" (folder), "b.jpg"] it gives [1, 2, 3] and 1, or [1, 3] and 1 with
// subfolders hidden.
int RvCurrentFilesView::mapRows(const QVector<RvFileRecord>& files, QVector<int>& rows) const
{
    // The ".." row goes on top, wherever the listing holds it.
    QVector<int> parentRecords;
    rows.clear();
    rows.reserve(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const RvFileRecord& record = files[i];
        if (record.name == OwnName)
            continue;
        if (record.name == ParentName) {
            // prepend puts several ".." entries in reverse listing order.
            parentRecords.prepend(i);
            continue;
        }
        // The ".." entry was handled above, so it stays even when subfolders are hidden.
        if ((record.kind & DirectoryEntry) && !showSubfolders)
            continue;
        rows.append(i);
    }
    if (!parentRecords.isEmpty())
        rows = parentRecords + rows;
    return int(parentRecords.size());
}

const QIcon& RvCurrentFilesView::nameIcon(const RvFileRecord& record) const
{
    // Any entry that is not a file, a folder included, gets the folder icon; parent rows never
    // reach here.
    if (!(record.kind & FileEntry))
        return *context->folderIcon;
    if (!RvViewModes::showsThumbnails(viewMode))
        return *context->fileIcon;
    // A ready thumbnail wins over an unavailable one; a file in neither state gets the waiting
    // icon.
    if (record.thumbnailState & ThumbnailReady)
        return record.thumbnail;
    if (record.thumbnailState & ThumbnailUnavailable)
        return *context->noThumbnailIcon;
    return *context->thumbnailIcon;
}

QStandardItem* RvCurrentFilesView::newSelectMark() const
{
    // Large modes take the large mark; the new item goes to the model, which keeps it.
    const QIcon& selectMark = RvViewModes::isLarge(viewMode) ? *context->selectLargeIcon : *context->selectIcon;
    return new QStandardItem(selectMark, QString());
}

void RvCurrentFilesView::fillRows(const QVector<RvFileRecord>& files)
{
    // parentRows and rowToRecord come from the same mapping that updateInPlace repeats to check a
    // patch.
    parentRows = mapRows(files, rowToRecord);
    const int rowCount = rowToRecord.size();
    // These per-row copies are what updateInPlace compares against; rowKeys stays empty for every
    // row that is not a file, and that emptiness marks folder rows later.
    rowKeys = QVector<QString>(rowCount);
    rowNames = QVector<QString>(rowCount);
    rowIcons = QVector<qint64>(rowCount, 0);
    rowMarks = QVector<bool>(rowCount, false);

    // All rows go in at once: a model signal per row costs more than the row.
    QList<QStandardItem*> cells(qsizetype(rowCount) * 4, nullptr);
    // cells is row after row, four cells to a row; a cell left null stays empty in the table.
    QStandardItem** cell = cells.data();
    int row = 0;
    // Parent rows carry only a name cell: no number, mark or size.
    for (; row < parentRows; ++row, cell += 4) {
        rowNames[row] = ParentName;
        rowIcons[row] = context->upperFolderIcon->cacheKey();
        cell[2] = new QStandardItem(*context->upperFolderIcon, tr("Go one folder level up"));
    }
    // Numbers start at 1 after the parent rows: with one ".." and two files the rows read "..",
    // "1" and "2".
    for (int number = 1; row < rowCount; ++row, ++number, cell += 4) {
        const RvFileRecord& record = files[rowToRecord[row]];
        const QIcon& icon = nameIcon(record);
        rowNames[row] = record.name;
        rowIcons[row] = icon.cacheKey();
        cell[0] = new QStandardItem(QString::number(number));
        cell[2] = new QStandardItem(icon, record.name);
        if (record.kind & FileEntry) {
            // The full path is the key by which the context tells whether the file is selected.
            rowKeys[row] = record.fullPath();
            if (context->isPathSelected(rowKeys[row])) {
                rowMarks[row] = true;
                cell[1] = newSelectMark();
            }
            cell[3] = new QStandardItem(rvSizeText(record.size));
        }
    }
    // The whole block of cells is handed over at once, four to a row.
    RvModelEdit(model).appendRows(cells, 4);

    // A table of parent rows only leaves the rename button as it was.
    if (rowCount > parentRows)
        renameAllButton->setEnabled(true);
    // What this fill was made for, so that updateInPlace can tell whether the rows still match.
    filledFolder = shownFolder;
    filledMode = viewMode;
    filledSubfolders = showSubfolders;
    filledRecords = files.size();
}

// Returns false, touching nothing, whenever a fresh fill could give different rows; showFolder
// then rebuilds.
bool RvCurrentFilesView::updateInPlace()
{
    if (filledFolder != shownFolder || filledMode != viewMode || filledSubfolders != showSubfolders)
        return false;
    const QVector<RvFileRecord>& files = std::as_const(*shownFolder).files();
    // The record count and the model's row count must both be what the last fill left.
    if (files.size() != filledRecords || model->rowCount() != rowToRecord.size())
        return false;
    // A fill would run a thumbnail pass, or put moved columns back in order.
    if (RvViewModes::showsThumbnails(viewMode) && !shownFolder->thumbnailsDone) {
        for (const RvFileRecord& record : files) {
            if ((record.kind & FileEntry) && (record.thumbnailState & ThumbnailNeeded))
                return false;
        }
    }
    if (treeView->header()->sectionsMoved())
        return false;
    QVector<int> rows;
    // The same parent count and the same record for every row.
    if (mapRows(files, rows) != parentRows || rows != rowToRecord)
        return false;
    for (int row = parentRows; row < rows.size(); ++row) {
        // A file row must still be a file and a folder row still a folder, judged by whether the
        // row has a key.
        if (bool(files[rows[row]].kind & FileEntry) == rowKeys[row].isEmpty())
            return false;
    }

    QScrollBar* scrollBar = treeView->verticalScrollBar();
    const int scrollPosition = scrollBar ? scrollBar->value() : 0;
    {
        // The edit lives in its own block, so it is gone before the view's selection and scroll
        // bars are touched.
        RvModelEdit edit(model);
        for (int row = parentRows; row < rows.size(); ++row) {
            const RvFileRecord& record = files[rows[row]];
            // A renamed file row also gets its key from the new path; folder rows keep an empty
            // key.
            if (record.name != rowNames[row]) {
                rowNames[row] = record.name;
                edit.setText(row, 2, record.name);
                if (!rowKeys[row].isEmpty())
                    rowKeys[row] = record.fullPath();
            }
            const QIcon& icon = nameIcon(record);
            // Icons are compared by cache key: a thumbnail that became ready has a key other than
            // the waiting icon's, so only that row's icon is set.
            if (icon.cacheKey() != rowIcons[row]) {
                rowIcons[row] = icon.cacheKey();
                edit.setIcon(row, 2, icon);
            }
            // Folder rows never carry a selection mark.
            if (rowKeys[row].isEmpty())
                continue;
            const bool selected = context->isPathSelected(rowKeys[row]);
            if (selected != rowMarks[row]) {
                rowMarks[row] = selected;
                // A null item removes the mark from the cell.
                edit.setItem(row, 1, selected ? newSelectMark() : nullptr);
            }
        }
    }
    // What a fill leaves besides the cells: no current row, the columns
    // from their start (a fill drops them with the model, and no current
    // cell scrolls the view sideways again), the mode's column widths, the
    // buttons and the folder line.
    treeView->selectionModel()->clear();
    treeView->horizontalScrollBar()->setValue(0);
    applyColumnWidths();
    selectAllButton->setEnabled(shownFolder->hasFiles);
    if (rows.size() > parentRows)
        renameAllButton->setEnabled(true);
    // No new rows, so no layout pass is forced before the scroll position is put back.
    finishFill(scrollPosition, false);
    return true;
}

void RvCurrentFilesView::showListing(const RvFolderRecord& folder)
{
    // The new record is made before the old one goes, so showFolder sees a
    // folder of its own and not the address of the one it replaces.
    std::unique_ptr<RvFolderRecord> fresh(new RvFolderRecord(folder));
    showFolder(fresh.get(), -1);
    // The owned record replaces the previous one only after showFolder has moved shownFolder to
    // the new record.
    listedFolder = std::move(fresh);
}

void RvCurrentFilesView::refresh()
{
    // The same folder again, so this is a patch unless something a fill depends on has changed.
    showFolder(shownFolder, -1);
}

void RvCurrentFilesView::refreshItem(int)
{
    // The row number is not used; the whole table is refreshed.
    refresh();
}

void RvCurrentFilesView::createThumbnails()
{
    // Only a folder whose thumbnails were made here enters the cache.
    if (!RvThumbnailPass::run(shownFolder->files(), this, thumbnailLabel, progressBar))
        return;
    // Marked done, so showFolder does not run the pass on this folder again.
    shownFolder->thumbnailsDone = true;
    context->addCacheEntry(*shownFolder);
}

void RvCurrentFilesView::setViewMode(int index)
{
    const int mode = RvViewModes::fromIndex(index);
    // Picking the mode already in use changes nothing.
    if (viewMode == mode)
        return;
    viewMode = mode;
    treeView->setIconSize(RvViewModes::iconSize(mode));
    delegate->rowHeight = RvViewModes::rowHeight(mode);
    // filledMode now differs from viewMode, so this refresh rebuilds the rows rather than patching
    // them.
    refresh();
}

void RvCurrentFilesView::viewListAction()
{
    // setCurrentIndex does not emit the combo's activated signal, so the mode is set directly as
    // well.
    viewModeCombo->setCurrentIndex(0);
    setViewMode(0);
}

void RvCurrentFilesView::viewSmallThumbnailsAction()
{
    viewModeCombo->setCurrentIndex(1);
    setViewMode(1);
}

void RvCurrentFilesView::viewLargeThumbnailsAction()
{
    viewModeCombo->setCurrentIndex(2);
    setViewMode(2);
}

void RvCurrentFilesView::showFolders(int state)
{
    // filledSubfolders now differs, so the refresh rebuilds the rows.
    showSubfolders = state == Qt::Checked;
    refresh();
}

void RvCurrentFilesView::showFoldersAction()
{
    // The box's state change sets showSubfolders and refreshes.
    subfoldersCheckBox->setChecked(!subfoldersCheckBox->isChecked());
}

void RvCurrentFilesView::changeFolder()
{
    foldersView->changeCurrentFolder();
    // The folder line is set only when a current folder exists after the change.
    if (!context->currentDir)
        return;
    const QString path = context->currentDir->path();
    foldersView->setCurrentFolderLabel(path);
    folderLabel->setText(path);
}

RvFileRecord* RvCurrentFilesView::recordAt(const QModelIndex& index)
{
    // Null for an index of another model, with no folder shown, or for a row outside the last
    // mapping; otherwise a pointer into the shown folder's records.
    if (!index.isValid() || index.model() != model || !shownFolder)
        return nullptr;
    const int row = index.row();
    if (row < 0 || row >= rowToRecord.size())
        return nullptr;
    return &shownFolder->files()[rowToRecord[row]];
}

void RvCurrentFilesView::showMovedFolder(int parentRule)
{
    // context->currentDir must be set.
    QDir* folder = context->currentDir;
    const QString path = folder->path();
    // A cached record is shown as it is; otherwise the folder is listed with the given parent rule
    // and its copy is owned through showListing.
    if (RvFolderRecord* cached = context->cacheEntry(path))
        showFolder(cached, -1);
    else
        showListing(RvFolderRecord(path, RvFoldersView::listFolder(*folder, parentRule)));
    if (foldersView)
        foldersView->setCurrentFolderLabel(path);
}

void RvCurrentFilesView::goUpAction()
{
    // A move that fails leaves the folder where it was; it is shown again.
    (void)context->currentDir->cdUp();
    // The menu's moves pass ParentEntryWhenEmpty, while double clicks pass ParentEntryAlways.
    showMovedFolder(ParentEntryWhenEmpty);
}

void RvCurrentFilesView::openFolderAction()
{
    // Acts on the row made current by the last click or menu request.
    if (!currentRecord)
        return;
    (void)enterSubfolder(context->currentDir, currentRecord->name);
    showMovedFolder(ParentEntryWhenEmpty);
}

void RvCurrentFilesView::setCurrentModelItem(QModelIndex index)
{
    RvFileRecord* record = recordAt(index);
    if (!record)
        return;
    // The row is kept in the record; selectFile passes it on to showFolder.
    record->row = index.row();
    currentRecord = record;
    previewRecord = record;
    // previewFile places the record by its address within this copy's list; a record outside it
    // skips the back and next checks.
    currentRecordFolder = *shownFolder;
    // Files are previewed at once; folders and parent rows only become current.
    if (record->kind & FileEntry)
        previewFile();
}

void RvCurrentFilesView::previewFile()
{
    RvPreviewFile* panel = previewPanel();
    if (!panel || !previewRecord)
        return;
    panel->resetControls(true, 0);
    panel->setSource(CurrentFolderSource);

    // The neighbours come from the listing the record belongs to, not from the rows.
    const QVector<RvFileRecord>& files = std::as_const(currentRecordFolder).files();
    // For [".", "..", "a.jpg", "b.jpg"], "a.jpg" is at 2 and its neighbour ".." is not a file, so
    // back goes off; "b.jpg" is last at 3, so next goes off.
    const qsizetype position = previewRecord - files.constData();
    if (position >= 0 && position < files.size()) {
        if (position == files.size() - 1)
            panel->setNextEnabled(false);
        if (position == 0 || !(files[position - 1].kind & FileEntry))
            panel->setBackEnabled(false);
    }
    panel->showFile(previewRecord);
    // The panel is given both views so it can reach them while it shows this file.
    panel->currentFilesView = this;
    panel->selectedFilesView = selectedFilesView;
}

void RvCurrentFilesView::previewAction()
{
    previewFile();
}

void RvCurrentFilesView::previewRow(int row)
{
    const QModelIndex index = model->index(row, 0);
    // The row becomes current both in the view and here before the preview.
    treeView->setCurrentIndex(index);
    setCurrentModelItem(index);
    previewFile();
}

void RvCurrentFilesView::selectModelItem(QModelIndex index)
{
    RvFileRecord* record = recordAt(index);
    if (!record)
        return;
    // The ".." row goes up and a folder row goes in; a move that fails shows the same folder
    // again.
    if (record->name == ParentName) {
        (void)context->currentDir->cdUp();
        showMovedFolder(ParentEntryAlways);
    } else if (record->kind & DirectoryEntry) {
        (void)enterSubfolder(context->currentDir, record->name);
        showMovedFolder(ParentEntryAlways);
    } else if (record->kind & FileEntry) {
        // A file already selected changes nothing.
        if (context->isSelected(*record))
            return;
        context->selectRecord(*record);
        if (selectedFilesView)
            selectedFilesView->rebuild(-1);
        // The same folder is shown again, which normally patches just the new mark.
        showFolder(shownFolder, index.row());
        if (RvPreviewFile* panel = previewPanel())
            panel->updateSelectStatus();
    }
}

void RvCurrentFilesView::selectFile()
{
    // No current row, or a current file already selected, changes nothing.
    if (!currentRecord || context->isSelected(*currentRecord))
        return;
    context->selectRecord(*currentRecord);
    showFolder(shownFolder, currentRecord->row);
    updateAfterSelection();
}

void RvCurrentFilesView::updateAfterSelection()
{
    if (RvPreviewFile* panel = previewPanel())
        panel->updateSelectStatus();
    if (selectedFilesView)
        selectedFilesView->rebuild(-1);
}

void RvCurrentFilesView::selectAction()
{
    selectFile();
}

void RvCurrentFilesView::selectAllFiles()
{
    if (!shownFolder)
        return;
    // Every record not marked a folder and not yet selected is added; the refresh then patches the
    // marks.
    for (const RvFileRecord& record : std::as_const(*shownFolder).files()) {
        if (!(record.kind & DirectoryEntry) && !context->isSelected(record))
            context->selectRecord(record);
    }
    refresh();
    updateAfterSelection();
}

void RvCurrentFilesView::selectAllAction()
{
    selectAllFiles();
}

QMenu* RvCurrentFilesView::createContextMenu(const QPoint& position)
{
    // No menu where the position hits no row; otherwise a new menu, which the caller deletes.
    const RvFileRecord* record = recordAt(treeView->indexAt(position));
    if (!record)
        return nullptr;
    const bool parentRow = record->name == ParentName;

    QMenu* menu = new QMenu(this);
    selectAllThisAction->setEnabled(false);
    recursiveThisAction->setEnabled(false);
    // The ".." row gets no up action, since it already stands for that move.
    if (!parentRow) {
        menu->addAction(upFolderAction);
        menu->addSeparator();
    }
    if (record->kind & FileEntry) {
        // A file already selected shows the action greyed out.
        selectFileAction->setEnabled(!context->isSelected(*record));
        menu->addAction(selectFileAction);
        menu->addSeparator();
    } else if (!parentRow) {
        menu->addAction(openSubfolderAction);
        menu->addSeparator();
        menu->addAction(selectAllThisAction);
        menu->addAction(recursiveThisAction);
        menu->addSeparator();
    }
    menu->addAction(subfoldersAction);
    menu->addSeparator();
    menu->addAction(listModeAction);
    menu->addAction(smallThumbnailsModeAction);
    menu->addAction(largeThumbnailsModeAction);
    menu->addSeparator();
    menu->addAction(selectAllOpenedAction);
    menu->addAction(recursiveOpenedAction);
    menu->addSeparator();
    menu->addAction(renameAllAction);
    recursiveOpenedAction->setEnabled(false);

    // shownFolder is set here, since recordAt found a record in it.
    upFolderAction->setEnabled(shownFolder->hasParent);
    subfoldersAction->setIcon(imageIcon(subfoldersCheckBox->isChecked() ? "checkedtrue.png" : "checkedfalse.png"));
    const int index = viewModeCombo->currentIndex();
    // The current combo index marks its mode's picture as on; any index other than 0 or 1 counts
    // as the large mode.
    listModeAction->setIcon(imageIcon(index == 0 ? "viewliston.png" : "viewlist.png"));
    smallThumbnailsModeAction->setIcon(imageIcon(index == 1 ? "viewthumbnailson.png" : "viewthumbnails.png"));
    largeThumbnailsModeAction->setIcon(
        imageIcon(index != 0 && index != 1 ? "viewlargethumbnailson.png" : "viewlargethumbnails.png"));
    return menu;
}

void RvCurrentFilesView::showContextMenu(QPoint position)
{
    const QModelIndex index = treeView->indexAt(position);
    if (!index.isValid())
        return;
    // The press that asks for the menu comes before any click: the row is
    // made current here, so the menu's commands act on it.
    setCurrentModelItem(index);
    // exec blocks until the menu closes, and the unique_ptr then deletes it.
    std::unique_ptr<QMenu> menu(createContextMenu(position));
    if (menu)
        menu->exec(treeView->viewport()->mapToGlobal(position));
}

void RvCurrentFilesView::openRenameDialog()
{
    renameView->openDialog();
    // The flags are read after openDialog returns.
    const int flags = renameView->resultFlags;
    // A changed folder is read again by the folders view and then refreshed here.
    if (flags & FolderChangedFlag) {
        foldersView->rereadCurrentFolder();
        refresh();
    }
    if ((flags & SelectionChangedFlag) && selectedFilesView)
        selectedFilesView->rebuild(-1);
    // The preview is cleared whatever the dialog did.
    if (RvPreviewFile* panel = previewPanel())
        panel->clearPreview();
}
