/*
 * Lets the user choose the current and destination folders, and turns the current folder's entries
 * into file records for the "Current Folder" list. listFolder reads the entries through
 * RvFolderListing and applies one RvParentEntryRule. The rule decides whether a ".." record of the
 * code's own making goes first and whether a listed ".." is dropped. showCurrentFolder lists the
 * folder and gives the files view either the cache's record for the key or a new record built from
 * the listing. The chosen folders are kept in the context's QDir objects, which are made on first
 * choice, and are mirrored into the heap path strings and the labels.
 */
#include "browse/foldersview.h"

#include "browse/currentfilesview.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "files/folderlisting.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// labelText keeps only the last 60 characters of a longer path, behind " ...", so a 75-character
// path is shown as 64 characters.
const int LabelPathLength = 60;

QString labelText(const QString& path)
{
    if (path.size() > LabelPathLength)
        return QStringLiteral(" ...") + path.right(LabelPathLength);
    return path;
}

QLabel* pathLabel(const QString& text)
{
    QLabel* label = new QLabel(text);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignLeft);
    return label;
}

// Points the context's folder object at `path`, making it on first use.
void pointAt(QDir*& folder, const QString& path)
{
    if (folder)
        folder->setPath(path);
    else
        folder = new QDir(path);
}

// The chooser offers folders only and leaves symbolic links unresolved, so the chosen path keeps a
// link's own name.
const QFileDialog::Options FolderChooserOptions = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;

} // namespace

RvFoldersView::RvFoldersView(RvAppContext* context, RvCurrentFilesView* currentFilesView)
    : QGroupBox(nullptr), currentFilesView(currentFilesView), context(context)
{
    // "none" stands in the labels until the context holds a folder.
    currentPath = new QString(QStringLiteral("none"));
    destinationPath = new QString(QStringLiteral("none"));

    currentCaptionLabel = new QLabel(QStringLiteral("Current Folder: "));
    // At start-up the label shows only dirName, the last part of the path; later choices write the
    // full path.
    currentPathLabel = pathLabel(context->currentDir ? context->currentDir->dirName() : *currentPath);
    currentChangeButton = new QPushButton(QStringLiteral(" Change... "));
    destinationCaptionLabel = new QLabel(QStringLiteral("Destination Folder: "));
    destinationPathLabel = pathLabel(context->destinationDir ? context->destinationDir->dirName()
                                                             : *destinationPath);
    destinationChangeButton = new QPushButton(QStringLiteral(" Change... "));

    layout = new QGridLayout;
    layout->addWidget(currentCaptionLabel, 1, 0);
    layout->addWidget(currentPathLabel, 1, 1);
    layout->addWidget(currentChangeButton, 1, 2);
    layout->addWidget(destinationCaptionLabel, 2, 0);
    layout->addWidget(destinationPathLabel, 2, 1);
    layout->addWidget(destinationChangeButton, 2, 2);
    layout->setColumnStretch(1, 8);
    setLayout(layout);

    connect(currentChangeButton, SIGNAL(clicked()), this, SLOT(changeCurrentFolder()));
    connect(destinationChangeButton, SIGNAL(clicked()), this, SLOT(changeDestinationFolder()));
}

// Deleting each child widget explicitly removes it from this widget's children, so QObject's own
// cleanup does not delete it a second time.
RvFoldersView::~RvFoldersView()
{
    delete currentPath;
    delete destinationPath;
    delete currentCaptionLabel;
    delete currentPathLabel;
    delete currentChangeButton;
    delete destinationCaptionLabel;
    delete destinationPathLabel;
    delete destinationChangeButton;
    delete layout;
}

QVector<RvFileRecord> RvFoldersView::listFolder(const QDir& folder, int parentRule)
{
    // A fresh QDir, so no entry list cached by the caller's object is reused.
    const QDir dir(folder.path());
    const QVector<RvFolderListing::Entry> entries = RvFolderListing::read(dir);
    const QString entryFolder = RvFolderListing::entryPath(dir);
    const bool root = dir.isRoot();
    const QString dotDot = QStringLiteral("..");

    // Checks whether the file system listed ".." itself; ParentEntryWhenMissing depends on this.
    bool listedParent = false;
    for (const RvFolderListing::Entry& entry : entries) {
        if (entry.name == dotDot) {
            listedParent = true;
            break;
        }
    }

    bool addParent = false;
    bool dropListedParent = false;
    // Under ParentEntryWhenEmpty, the default, ".." is added only when read returned nothing at
    // all, for example for a folder that could not be opened.
    switch (parentRule) {
    // Gives exactly one ".." row: the code's own record goes first and any listed one is dropped.
    case ParentEntryAlways:
        addParent = true;
        dropListedParent = true;
        break;
    case ParentEntryWhenMissing:
        // A listed ".." keeps its sorted place among the folders, and no extra record is made.
        addParent = !listedParent;
        break;
    default:
        addParent = entries.isEmpty();
        break;
    }
    // A root has no parent, even where the file system lists ".." for it.
    if (root) {
        addParent = false;
        dropListedParent = true;
    }

    QVector<RvFileRecord> records;
    // The extra slot is for the code's own ".." record.
    records.reserve(entries.size() + 1);
    if (addParent)
        records.append(RvFileRecord(dotDot, QString(), DirectoryEntry, 0));
    for (const RvFolderListing::Entry& entry : entries) {
        if (dropListedParent && entry.name == dotDot)
            continue;
        records.append(RvFileRecord(entry.name, entryFolder, entry.isDir ? DirectoryEntry : FileEntry, entry.size));
    }
    return records;
}

void RvFoldersView::showCurrentFolder(int parentRule, const QString& key)
{
    // Listing happens first; when the cache holds `key`, its record is shown, otherwise a new
    // record from this listing goes to showListing.
    const QVector<RvFileRecord> records = listFolder(*context->currentDir, parentRule);
    if (RvFolderRecord* cached = context->cacheEntry(key))
        currentFilesView->showFolder(cached, -1);
    else
        currentFilesView->showListing(RvFolderRecord(key, records));
}

void RvFoldersView::changeCurrentFolder()
{
    QString chosen;
    if (!context->currentDir) {
        chosen = QDir::homePath();
    } else {
        chosen = RvDialogs::existingDirectory(this, tr("Open Folder to Read"),
                                              context->currentDir->dirName(), FolderChooserOptions);
    }
    if (chosen.isEmpty())
        return;

    // The context's folder is pointed at the choice before showing, because showCurrentFolder
    // lists *context->currentDir.
    pointAt(context->currentDir, chosen);
    // A fresh choice always gets a ".." row first, except at a root.
    showCurrentFolder(ParentEntryAlways, chosen);
    *currentPath = chosen;
    // The full chosen path is written here, without the shortening that setCurrentFolderLabel
    // applies.
    currentPathLabel->setText(chosen);
}

void RvFoldersView::rereadCurrentFolder()
{
    // Needs context->currentDir to be set; the key is the folder's path, and a listed ".." is
    // kept.
    showCurrentFolder(ParentEntryWhenMissing, context->currentDir->path());
}

void RvFoldersView::setCurrentFolderLabel(const QString& path)
{
    *currentPath = path;
    currentPathLabel->setText(labelText(path));
}

void RvFoldersView::setDestinationFolderLabel(const QString& path)
{
    *destinationPath = path;
    destinationPathLabel->setText(labelText(path));
}

void RvFoldersView::changeDestinationFolder()
{
    const QString start = context->destinationDir ? context->destinationDir->dirName() : *destinationPath;
    const QString chosen = RvDialogs::existingDirectory(this, tr("Change Destination Folder"), start,
                                                        FolderChooserOptions);
    if (chosen.isEmpty())
        return;
    // The destination folder is only recorded and labelled; nothing is listed for it.
    pointAt(context->destinationDir, chosen);
    setDestinationFolderLabel(chosen);
}
