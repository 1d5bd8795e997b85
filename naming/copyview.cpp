/*
 * Runs the Copy Selected Files dialog from a window that is never shown itself. The constructor
 * creates the widgets and hands them to RvEngineDialog, whose dialog is a child of this view;
 * openDialog refreshes the folder, the file count and the status and runs it modally. Choosing a
 * folder updates the destination QDir in the application context, which copySelectedFiles then
 * gives, with the options page's name parts and quality, to an RvCopyEngine. Each file the engine
 * reports becomes a history row and a progress step, and the number of failed rows picks the
 * closing message.
 */
#include "naming/copyview.h"

#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/enginedialog.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include <memory>

namespace {

// Every notice of this dialog goes out under the same window title.
void showMessage(QMessageBox::Icon icon, const QString& text)
{
    RvEngineDialog::showMessage(icon, QStringLiteral("Quorvix: Copy Selected Files Message"), text);
}

} // namespace

// No parent: the view lives on its own and owns the dialog built below.
RvCopyView::RvCopyView(RvAppContext* context)
    : QWidget(nullptr), context(context)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));

    tabWidget = new QTabWidget;

    destinationCaption = new QLabel(tr("Destination Folder:"));
    destinationLabel = new QLabel(tr("Choose destination folder ->"));
    chooseButton = new QPushButton(QStringLiteral(" Choose... "));
    destinationLayout =
        RvEngineDialog::folderRow(destinationCaption, destinationLabel, chooseButton);

    fileCount = 0;
    // historyRowCount only grows, so rows of later runs are numbered after those of earlier ones.
    historyRowCount = 0;

    historyModel = new QStandardItemModel(0, 6);
    historyModel->setHorizontalHeaderLabels({QStringLiteral("#"), tr("Source File"), tr("Status"),
                                             tr("Output File"), tr("Copying Time")});

    statusLabel = new QLabel(tr("Processing files"));
    spacerLabel = new QLabel;
    progressBar = new QProgressBar;
    copyButton = new QPushButton(tr(" Copy Files"));
    closeButton = new QPushButton(tr(" Close Dialog"));
    buttonLayout = RvEngineDialog::buttonRow(copyButton, closeButton);

    // openDialog and changeDestinationFolder give the page the destination label's text before it
    // is seen.
    copyingOptionsView = new RvCopyingOptionsView(QStringLiteral("aaa/bbb/ccc"));
    historyView = new RvHistoryView(tr("Copying"), historyModel);
    tabWidget->addTab(copyingOptionsView, QStringLiteral("Set Copying Options"));
    tabWidget->addTab(historyView, QStringLiteral("View Copying History"));

    dialogLayout = RvEngineDialog::dialogLayout(spacerLabel, destinationLayout, tabWidget,
                                                statusLabel, progressBar, buttonLayout);
    dialog = RvEngineDialog::dialog(this, QStringLiteral("Quorvix: Copy Selected Files Dialog"),
                                    dialogLayout);

    connect(chooseButton, &QPushButton::clicked, this, &RvCopyView::changeDestinationFolder);
    connect(copyButton, &QPushButton::clicked, this, &RvCopyView::copySelectedFiles);
    connect(closeButton, &QPushButton::clicked, this, &RvCopyView::closeDialog);
}

RvCopyView::~RvCopyView()
{
    // The dialog takes its layouts, tabs and pages along; the model has no parent.
    delete dialog;
    delete historyModel;
}

int RvCopyView::selectedFileCount()
{
    // Only records whose kind has the FileEntry bit count, the same ones copyAll copies: a
    // selection of three records with two files gives 2.
    int count = 0;
    for (const RvFileRecord& record : context->selectedFiles)
        if (record.kind & FileEntry)
            ++count;
    return count;
}

void RvCopyView::openDialog()
{
    copyingOptionsView->setDestinationFolder(destinationLabel->text());
    // Counted once per opening; each progress line of the run shows it as the total.
    fileCount = selectedFileCount();
    if (fileCount == 1)
        statusLabel->setText(tr("Copying 1 file (is not started)"));
    else
        statusLabel->setText(tr("Copying ") + QString::number(fileCount)
                             + tr(" files (is not started) "));
    copyButton->setText(tr(" Copy Files"));
    progressBar->reset();
    dialog->exec();
}

void RvCopyView::changeDestinationFolder()
{
    const QString start = context->destinationDir ? context->destinationDir->dirName() : QString();
    // Links are not resolved, so a link chosen as the destination stays a link; the engine follows
    // it once when it opens the folder.
    const QString chosen = RvDialogs::existingDirectory(
        this, tr("Change Destination Folder"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result, as from a cancelled chooser, keeps the previous destination.
    if (chosen.isEmpty())
        return;
    if (context->destinationDir)
        context->destinationDir->setPath(chosen);
    else
        context->destinationDir = new QDir(chosen);
    destinationLabel->setText(context->destinationDir->path());
    copyingOptionsView->setDestinationFolder(destinationLabel->text());
}

void RvCopyView::copySelectedFiles()
{
    // Without a destination there is no engine, and that case gets the same warning as a folder
    // that fails isUsable's probe.
    std::unique_ptr<RvCopyEngine> engine;
    if (context->destinationDir)
        engine = std::make_unique<RvCopyEngine>(copyingOptionsView->nameParts(), *context->destinationDir,
                                                copyingOptionsView->reducesQuality(),
                                                copyingOptionsView->quality());
    if (!engine || !engine->isUsable()) {
        showMessage(QMessageBox::Warning,
                    tr("The destination folder is unwritable or no longer exists."));
        return;
    }

    // copyAll runs on this thread with no event loop turning, so the buttons are disabled and
    // repainted by hand before it starts.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    context->invalidateCacheEntry(context->destinationDir->path());
    copyButton->setText(tr(" Copy Files "));
    copyButton->setEnabled(false);
    copyButton->repaint();
    closeButton->setEnabled(false);
    closeButton->repaint();
    int errors = 0;
    // The same count as the FileEntry records copied, so the last index reported fills the bar.
    progressBar->setRange(0, selectedFileCount());

    // Called once per copied file in list order, with counter starting at 1; errors and
    // historyRowCount are captured by reference and keep their changes after the call.
    engine->copyAll(context->selectedFiles, [&](const RvFileRecord& record, int counter,
                                                const RvCopyEngine::Result& result) {
        // Every row starts as a success; setFailed replaces the status and marks the code column,
        // which failed() reads back.
        RvHistoryRow row(historyRowCount + 1, record.fullPath(), tr(" saved as "), result.outputPath,
                         result.time);
        row.setSourceIcon(RvHistoryRow::sourceIcon(record, *context));
        switch (result.outcome) {
        case RvCopyEngine::Saved:
            break;
        case RvCopyEngine::NotReadable:
            row.setFailed(tr(" Error. File is not readable "));
            break;
        case RvCopyEngine::CopyFailed:
            row.setFailed(tr(" Error. File is not writable. "));
            break;
        case RvCopyEngine::SaveFailed:
            row.setFailed(tr(" Error. File is not writable "));
            break;
        }
        if (row.failed())
            ++errors;
        row.appendTo(historyModel);
        ++historyRowCount;

        statusLabel->setText(tr("Copying ") + QString::number(counter) + tr(" file of ")
                             + QString::number(fileCount) + tr(" files"));
        // Repainted at once, as no events are handled until copyAll returns.
        statusLabel->repaint();
        progressBar->setValue(counter);
    });

    // The bar is cleared and the buttons restored before the message, which waits for OK.
    progressBar->setValue(0);
    copyButton->setText(tr(" Copy Files One More Time "));
    statusLabel->setText(tr("Copying is complete"));
    copyButton->setEnabled(true);
    closeButton->setEnabled(true);
    QApplication::restoreOverrideCursor();

    if (errors == 0)
        showMessage(QMessageBox::Information, tr("The file copying has been successfully completed. "));
    else if (errors == 1)
        showMessage(QMessageBox::Warning,
                    tr("There was 1 error during file copying. See copying history for details. "));
    else
        showMessage(QMessageBox::Warning,
                    tr("There were ") + QString::number(errors)
                        + tr(" errors during file copying. See copying history for details. "));

    // The history tab is pointed at the model again and refreshed with the new rows.
    historyView->sourceModel = historyModel;
    historyView->refresh(historyModel, 0, false);
}

void RvCopyView::closeDialog()
{
    // Closing ends the exec() begun in openDialog.
    dialog->close();
}
