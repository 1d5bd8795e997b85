/*
 * The panel of the "Preview" tab: it shows one file record from either the "Current Folder" or the
 * "Selected Files" list, with its name, a new-name field and Select, Back, Next and Rename
 * buttons. The shown record is the image view's own copy, returned by currentRecord. `source`
 * records which list the file came from; it sets the role of the select button and decides which
 * list Back and Next ask to preview a neighbouring row. Rename and select write back into the
 * cache, the selection and the lists, then ask the lists to redraw. currentFilesView and
 * selectedFilesView start null, and each use checks them.
 */
#include "browse/previewfile.h"

#include "browse/currentfilesview.h"
#include "browse/imageview.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "core/filerecord.h"
#include "core/folderrecord.h"
#include "files/folderhandle.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The first file record of `records` named `name` (and in `folder`, unless
// that is null), or null.
RvFileRecord* findFile(QVector<RvFileRecord>& records, const QString& name,
                       const QString& folder = QString())
{
    for (RvFileRecord& record : records) {
        // The kind check means a folder never matches, even when it has the same name.
        if ((record.kind & FileEntry) && record.name == name
            && (folder.isNull() || record.folder == folder))
            return &record;
    }
    return nullptr;
}

void giveName(RvFileRecord* record, const QString& name)
{
    // Null is ignored, so callers can pass findFile's result straight in.
    if (!record)
        return;
    record->name = name;
    // Setting newName as well leaves the record with no pending rename.
    record->newName = name;
}

} // namespace

RvPreviewFile::RvPreviewFile(RvAppContext* context)
    : QWidget(nullptr), placeholderRecord(nullptr), source(NoSource), sourceLabel(nullptr),
      statusLabel(nullptr), fileNameCaption(nullptr), nameLabel(nullptr), newNameCaption(nullptr),
      newNameEdit(nullptr), renameButton(nullptr), selectButton(nullptr), backButton(nullptr),
      nextButton(nullptr), gridLayout(nullptr), currentFilesView(nullptr),
      selectedFilesView(nullptr), imageView(nullptr), context(context)
{
    statusLabel = new QLabel;
    sourceLabel = new QLabel;
    fileNameCaption = new QLabel(QStringLiteral("File Name:"));
    nameLabel = new QLabel;
    nameLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    nameLabel->setAlignment(Qt::AlignLeft);
    // File names are shown as they are, never read as markup.
    nameLabel->setTextFormat(Qt::PlainText);
    newNameCaption = new QLabel(QStringLiteral("New Name:"));
    newNameEdit = new QLineEdit;
    renameButton = new QPushButton(QIcon(QStringLiteral(":/images/newname.png")),
                                   QStringLiteral(" Rename "), this);
    selectButton = new QPushButton(QIcon(QStringLiteral(":/images/select.png")),
                                   QStringLiteral("Select "), this);
    backButton = new QPushButton(QIcon(QStringLiteral(":/images/back.png")),
                                 QStringLiteral("Back "), this);
    nextButton = new QPushButton(QIcon(QStringLiteral(":/images/next.png")),
                                 QStringLiteral("Next "), this);
    // The image view starts with its own start-picture record; placeholderRecord is a second one
    // that clearPreview copies in.
    imageView = new RvImageView(nullptr);
    placeholderRecord = new RvFileRecord(QStringLiteral("startpreview.png"),
                                         QStringLiteral(":/images"), FileEntry, 0);
    // The thumbnail is made once here, so each clearPreview copies a record whose thumbnail work
    // has already been done.
    placeholderRecord->createThumbnail();

    gridLayout = new QGridLayout;
    gridLayout->addWidget(imageView, 1, 0, 1, 6);
    gridLayout->addWidget(sourceLabel, 2, 0, 1, 6);
    gridLayout->addWidget(statusLabel, 3, 0, 1, 6);
    gridLayout->addWidget(fileNameCaption, 4, 0);
    gridLayout->addWidget(nameLabel, 4, 1);
    gridLayout->addWidget(selectButton, 4, 2);
    gridLayout->addWidget(backButton, 4, 4);
    gridLayout->addWidget(nextButton, 4, 5);
    gridLayout->addWidget(newNameCaption, 5, 0);
    gridLayout->addWidget(newNameEdit, 5, 1);
    gridLayout->addWidget(renameButton, 5, 2);
    gridLayout->setColumnStretch(1, 8);
    gridLayout->setColumnStretch(3, 1);
    gridLayout->setRowStretch(3, 1);
    setLayout(gridLayout);

    connect(backButton, SIGNAL(clicked()), this, SLOT(previousFile()));
    connect(nextButton, SIGNAL(clicked()), this, SLOT(nextFile()));
    connect(selectButton, SIGNAL(clicked()), this, SLOT(selectPreviewFile()));
    connect(renameButton, SIGNAL(clicked()), this, SLOT(rename()));
    connect(newNameEdit, SIGNAL(textChanged(const QString &)), this, SLOT(newNameChanged()));

    // Passing 0 skips the source check, so the panel starts with every control disabled.
    resetControls(false, 0);
}

RvPreviewFile::~RvPreviewFile()
{
    delete statusLabel;
    delete sourceLabel;
    delete fileNameCaption;
    delete nameLabel;
    delete newNameCaption;
    delete newNameEdit;
    delete renameButton;
    delete selectButton;
    delete backButton;
    delete nextButton;
    delete gridLayout;
    delete imageView;
    delete placeholderRecord;
}

void RvPreviewFile::showStatus(bool selected)
{
    // Only the selected case touches the button; for a file not yet selected, updateSelectStatus
    // re-enables Select itself.
    if (selected) {
        statusLabel->setText(tr("Status:   The file has been already selected"));
        selectButton->setEnabled(false);
    } else {
        statusLabel->setText(tr("Status:   The file has not been selected yet"));
    }
}

void RvPreviewFile::showFile(RvFileRecord* record)
{
    // Only files from the "Current Folder" list get a select status; for the other list, the
    // button and the status are turned off.
    if (source == CurrentFolderSource) {
        statusLabel->setEnabled(true);
        // `record` must not be null, since it is dereferenced here and below.
        showStatus(context->isSelected(*record));
    } else {
        selectButton->setEnabled(false);
        statusLabel->setText(tr("Status:   "));
        statusLabel->setEnabled(false);
    }
    nameLabel->setText(record->name);
    newNameEdit->setText(record->newName);
    // The view copies the record, so later changes to the list's record are not shown until
    // showFile runs again.
    imageView->setRecord(record);
    imageView->update();
    // A record whose newName equals its name, "a.jpg" and "a.jpg" for example, leaves Rename
    // disabled.
    renameButton->setEnabled(record->newName != record->name);
}

void RvPreviewFile::setSource(int source)
{
    this->source = source;
    if (source == CurrentFolderSource) {
        sourceLabel->setText(tr("Source:   \"Current Folder\" list"));
        selectButton->setIcon(QIcon(QStringLiteral(":/images/select.png")));
        selectButton->setText(QStringLiteral(" Select "));
    } else if (source == SelectedFilesSource) {
        sourceLabel->setText(tr("Source:   \"Selected Files\" list"));
        selectButton->setIcon(QIcon(QStringLiteral(":/images/unselect.png")));
        selectButton->setText(QStringLiteral(" Deselect "));
        // In the "Selected Files" role, the button shows "Deselect" but starts disabled.
        selectButton->setEnabled(false);
    }
}

void RvPreviewFile::setBackEnabled(bool enabled)
{
    backButton->setEnabled(enabled);
}

void RvPreviewFile::setNextEnabled(bool enabled)
{
    nextButton->setEnabled(enabled);
}

void RvPreviewFile::resetControls(bool enabled, int forSource)
{
    // A reset meant for one list is ignored while the other list's file is shown; 0, or no shown
    // source, always resets.
    if (forSource != 0 && source != NoSource && source != forSource)
        return;
    nameLabel->clear();
    newNameEdit->clear();
    const QList<QWidget*> controls = {statusLabel, sourceLabel, fileNameCaption, nameLabel,
                                      selectButton, backButton, nextButton, newNameCaption,
                                      newNameEdit, renameButton};
    // Only enabled states change; the name fields were cleared above, and the status and source
    // texts stay as they were.
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void RvPreviewFile::clearPreview()
{
    imageView->setRecord(placeholderRecord);
    imageView->update();
    // With NoSource, the next resetControls acts whatever forSource it is given.
    source = NoSource;
    statusLabel->setText(tr("Status:   "));
    statusLabel->setEnabled(false);
    sourceLabel->setText(tr("Source:   "));
    sourceLabel->setEnabled(false);
    resetControls(false, 0);
}

void RvPreviewFile::updateSelectStatus()
{
    // showStatus(true) and the "Selected Files" role both disable Select, and in either case
    // nothing is updated.
    if (!selectButton->isEnabled())
        return;
    const bool selected = context->isSelected(*currentRecord());
    showStatus(selected);
    // Re-enabled here because showStatus(false) leaves the button as it was.
    if (!selected)
        selectButton->setEnabled(true);
}

RvFileRecord* RvPreviewFile::currentRecord()
{
    // imageView is made in the constructor, so this returns the view's record.
    return imageView ? imageView->record : nullptr;
}

void RvPreviewFile::newNameChanged()
{
    // The comparison is with the name shown in nameLabel, which rename updates after a success.
    renameButton->setEnabled(newNameEdit->text() != nameLabel->text());
}

void RvPreviewFile::showRenameOutcome(bool renamed)
{
    QMessageBox box(renamed ? QMessageBox::Information : QMessageBox::Warning,
                    QStringLiteral("Quorvix: Rename File Message"),
                    renamed ? tr("The file has been renamed.") : tr("Can not rename the file."),
                    QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    RvDialogs::exec(box);
}

void RvPreviewFile::rename()
{
    RvFileRecord* shown = currentRecord();
    const QString folder = shown->folder;
    const QString oldName = nameLabel->text();
    const QString typedName = newNameEdit->text();
    // The paths join the record's folder and each name with one "/"; they are used only as
    // selection marks.
    const QString oldPath = folder + QLatin1Char('/') + oldName;
    const QString newPath = folder + QLatin1Char('/') + typedName;

    // Renamed inside the folder's handle, never over anything that exists, a
    // file, a folder or a link alike; a link at the old name is renamed itself.
    // A typed name must stay a name in that folder: a separator would move the
    // file elsewhere, and "", "." and ".." name the folders themselves.
    const RvFolderHandle shownFolder = RvFolderHandle::chosen(folder);
    // On failure, a warning is shown and nothing in the cache, the selection or the lists changes.
    if (!shownFolder.renameNoReplace(oldName, typedName)) {
        showRenameOutcome(false);
        return;
    }

    if (RvFolderRecord* cached = context->cacheEntry(folder))
        giveName(findFile(cached->files(), oldName), typedName);
    // A file of the same name from another folder keeps its entry.
    if (context->isSelected(*shown)) {
        // Passing the folder restricts the match to this folder's entry among the selected files.
        giveName(findFile(context->selectedFiles, oldName, folder), typedName);
        if (selectedFilesView)
            selectedFilesView->rebuild(-1);
        // Selection marks are full paths: with folder "/p", renaming "a.jpg" to "b.jpg" unmarks
        // "/p/a.jpg" and marks "/p/b.jpg".
        context->markUnselected(oldPath);
        context->markSelected(newPath);
    }
    showRenameOutcome(true);

    // The shown record is renamed only after the selection steps above, so they see it as it was
    // under its old name.
    giveName(shown, typedName);
    // The shown listing is a copy of its own unless it came from the cache,
    // where the record has its new name already.
    if (context->currentDir && context->currentDir->path() == folder && currentFilesView
        && currentFilesView->shownFolder)
        giveName(findFile(currentFilesView->shownFolder->files(), oldName), typedName);
    // refresh rebuilds the "Current Folder" list from shownFolder, which now carries the new name.
    if (currentFilesView)
        currentFilesView->refresh();
    if (selectedFilesView)
        selectedFilesView->rebuild(-1);
    // Later renames and newNameChanged compare against this label, so it must show the new name.
    nameLabel->setText(typedName);
}

void RvPreviewFile::previousFile()
{
    // The controls are enabled first, and then the direction just left is enabled too, because a
    // row lies beyond it; previewRow then sets Back, Next and Select afresh.
    resetControls(true, 0);
    nextButton->setEnabled(true);
    // `row` is the record's place in its source list, so row - 1 is the row above it.
    previewSourceRow(currentRecord()->row - 1);
}

void RvPreviewFile::nextFile()
{
    resetControls(true, 0);
    backButton->setEnabled(true);
    previewSourceRow(currentRecord()->row + 1);
}

void RvPreviewFile::previewSourceRow(int row)
{
    // The list previews the row again, which sets Back, Next and Select afresh.
    if (source == CurrentFolderSource) {
        if (currentFilesView)
            currentFilesView->previewRow(row);
    } else if (selectedFilesView) {
        selectedFilesView->previewRow(row);
    }
}

void RvPreviewFile::selectPreviewFile()
{
    RvFileRecord* shown = currentRecord();
    // Once selectRecord has run, the status is shown as selected without asking the context again.
    context->selectRecord(*shown);
    showStatus(true);
    // The row of the "Current Folder" list is redrawn so its select mark appears.
    if (currentFilesView)
        currentFilesView->refreshItem(shown->row);
    if (selectedFilesView)
        selectedFilesView->rebuild(-1);
}
