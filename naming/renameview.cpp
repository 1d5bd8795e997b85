/*
 * Builds the rename dialog's widgets once, keeps the parent folder and its two file counts
 * current, and on Rename runs a rename engine synchronously inside the click handler. The folder
 * starts as the context's current directory. Opening the dialog or picking another folder recounts
 * the files and pushes the counts into the options tab, whose status rule then sets the status
 * line and the Rename button. After a run, the engine's error count picks the closing message, its
 * flags are added to resultFlags, and the history tab is refreshed from the shared history model.
 */
#include "naming/renameview.h"

#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/enginedialog.h"
#include "naming/historyview.h"
#include "naming/renamingoptionsview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

const char* const MessageTitle = "Quorvix: Rename All Files in Folder Message";

void showMessage(QMessageBox::Icon icon, const QString& text)
{
    RvEngineDialog::showMessage(icon, QString::fromLatin1(MessageTitle), text);
}

} // namespace

RvRenameView::RvRenameView(RvAppContext* context)
    : QWidget(nullptr), errorCount(0), resultFlags(0), filesInFolder(0), filesWithSubfolders(0),
      context(context)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    parentFolder = currentFolder();

    tabWidget = new QTabWidget;
    folderCaption = new QLabel(tr("Parent Folder:"));
    folderLabel = new QLabel(parentFolder);
    changeButton = new QPushButton(QStringLiteral(" Change... "), this);
    folderLayout = RvEngineDialog::folderRow(folderCaption, folderLabel, changeButton);
    historyModel = new QStandardItemModel(0, 6);
    statusLabel = new QLabel(tr("Processing files"));
    spacerLabel = new QLabel;
    progressBar = new QProgressBar;
    renameButton = new QPushButton(tr(" Rename Files"));
    closeButton = new QPushButton(tr(" Close Dialog"));
    buttonLayout = RvEngineDialog::buttonRow(renameButton, closeButton);

    renamingOptionsView =
        new RvRenamingOptionsView(filesInFolder, filesWithSubfolders, statusLabel, renameButton);
    historyView = new RvHistoryView(tr("Renaming"), historyModel);
    tabWidget->addTab(renamingOptionsView, QStringLiteral("Set Renaming Options"));
    tabWidget->addTab(historyView, QStringLiteral("View Renaming History"));

    dialogLayout = RvEngineDialog::dialogLayout(spacerLabel, folderLayout, tabWidget, statusLabel,
                                                progressBar, buttonLayout);
    dialog = RvEngineDialog::dialog(
        this, QStringLiteral("Quorvix: Rename All Files in Folder Dialog"), dialogLayout);

    connect(changeButton, SIGNAL(clicked()), this, SLOT(changeDestinationFolder()));
    connect(renameButton, SIGNAL(clicked()), this, SLOT(renameFiles()));
    connect(closeButton, SIGNAL(clicked()), this, SLOT(closeDialog()));

    // Runs last because it writes to the folder label and the options tab, both created above;
    // until then the options tab holds zero counts.
    updateFolderInfo();
}

// The dialog owns every widget and layout through its layout; the history
// model has no parent.
RvRenameView::~RvRenameView()
{
    delete dialog;
    delete historyModel;
}

QString RvRenameView::currentFolder() const
{
    // An empty path when the context has no current directory, for which the counts are 0.
    return context->currentDir ? context->currentDir->path() : QString();
}

int RvRenameView::countFiles(const QString& path, bool recursive) const
{
    return RvRenameEngine::countFiles(path, recursive);
}

void RvRenameView::updateFolderInfo()
{
    folderLabel->setText(parentFolder);
    // The recursive count walks every subfolder, hence the wait cursor. The counts must reach the
    // options tab before applyStatusRule, which reads them through filesToRename.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    filesInFolder = countFiles(parentFolder, false);
    filesWithSubfolders = countFiles(parentFolder, true);
    QApplication::restoreOverrideCursor();
    renamingOptionsView->setFileCounts(filesInFolder, filesWithSubfolders);
    renamingOptionsView->applyStatusRule();
}

void RvRenameView::openDialog()
{
    renameButton->setText(tr(" Rename Files "));
    const QString folder = currentFolder();
    // A folder picked with Change... is replaced by the current folder at the next opening,
    // because the two then differ and trigger a recount.
    if (folder != parentFolder) {
        parentFolder = folder;
        updateFolderInfo();
    }
    // Runs even without a recount, because a previous run left "Renaming is complete" in the
    // status line.
    renamingOptionsView->applyStatusRule();
    progressBar->reset();
    dialog->exec();
}

void RvRenameView::changeDestinationFolder()
{
    const QString folder = RvDialogs::existingDirectory(
        this, tr("Change Parent Folder"), parentFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means the pick was cancelled, so the folder and its counts stay as they
    // were.
    if (folder.isEmpty())
        return;
    parentFolder = folder;
    updateFolderInfo();
}

void RvRenameView::closeDialog()
{
    dialog->close();
}

void RvRenameView::renameFiles()
{
    QMessageBox question(
        QMessageBox::Question, QString::fromLatin1(MessageTitle),
        tr("Are you sure you want to rename all files in the folder? There is no way to \"Undo\" "
           "this operation.\n\nTip: Always have a copy of the folder where you want to rename all "
           "files. In case if you do not like new names, you will have a chanse to rename them "
           "again."),
        QMessageBox::Yes | QMessageBox::No);
    question.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    if (RvDialogs::exec(question) == QMessageBox::No)
        return;

    const QDir folder(parentFolder);
    // Checked after the question, so a folder removed while the dialog was open is caught before
    // any file is touched.
    if (!folder.isReadable() || !folder.exists()) {
        showMessage(QMessageBox::Warning, tr("The parent folder is unreadable or no longer exists."));
        return;
    }
    if (renamingOptionsView->keepsOriginalNames()) {
        showMessage(QMessageBox::Warning, tr("At least one renaming option should be checked."));
        return;
    }

    // Disabled and repainted at once because the run below holds the event loop until it ends, so
    // no second run or close can start midway.
    renameButton->setEnabled(false);
    renameButton->repaint();
    closeButton->setEnabled(false);
    closeButton->repaint();
    errorCount = 0;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Taken from the counts of the last folder update, with or without subfolders as the
    // hierarchical box selects; it sets the progress range and the engine's status line.
    const int total = renamingOptionsView->filesToRename();
    progressBar->setRange(0, total);
    progressBar->setValue(0);

    RvRenameEngine engine(context, renamingOptionsView, historyModel);
    engine.showProgressIn(statusLabel, progressBar);
    engine.run(parentFolder, total);
    errorCount = engine.errorCount();
    // OR-ed in, so a later run that touches nothing cannot clear what an earlier run reported.
    resultFlags |= engine.resultFlags();

    progressBar->setValue(0);
    statusLabel->setText(tr("Renaming is complete"));
    renameButton->setText(tr(" Rename Files One More Time "));
    renameButton->setEnabled(true);
    closeButton->setEnabled(true);
    QApplication::restoreOverrideCursor();

    if (errorCount == 0)
        showMessage(QMessageBox::Information,
                    tr("The file renaming has been completed successfully. "));
    else if (errorCount == 1)
        showMessage(QMessageBox::Warning,
                    tr("There was 1 error during file renaming. See renaming history for details. "));
    else
        showMessage(QMessageBox::Warning, tr("There were %1 errors during file renaming. See "
                                             "renaming history for details. ")
                                              .arg(errorCount));

    // Shows the rows the engine just appended to the shared model.
    historyView->sourceModel = historyModel;
    historyView->refresh(historyModel, 0, false);
}
