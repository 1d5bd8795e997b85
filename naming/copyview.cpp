#include "naming/copyview.h"

#include "core/appcontext.h"
#include "core/dialogs.h"
#include "naming/copyengine.h"
#include "naming/copyingoptionsview.h"
#include "naming/historyrow.h"
#include "naming/historyview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

namespace {

void showMessage(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Quorvix: Copy Selected Files Message"), text,
                    QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));
    RvDialogs::exec(box);
}

} // namespace

RvCopyView::RvCopyView(RvAppContext* context)
    : QWidget(nullptr), context(context)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/windowicon.png")));

    tabWidget = new QTabWidget;

    destinationCaption = new QLabel(tr("Destination Folder:"));
    destinationLabel = new QLabel(tr("Choose destination folder ->"));
    destinationLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    destinationLabel->setAlignment(Qt::AlignRight);
    chooseButton = new QPushButton(QStringLiteral(" Choose... "));
    destinationLayout = new QGridLayout;
    destinationLayout->addWidget(destinationCaption, 1, 0);
    destinationLayout->addWidget(destinationLabel, 1, 1);
    destinationLayout->addWidget(chooseButton, 1, 2);
    destinationLayout->setColumnStretch(1, 8);

    fileCount = 0;
    historyRowCount = 0;

    historyModel = new QStandardItemModel(0, 6);
    historyModel->setHorizontalHeaderLabels({QStringLiteral("#"), tr("Source File"), tr("Status"),
                                             tr("Output File"), tr("Copying Time")});

    statusLabel = new QLabel(tr("Processing files"));
    spacerLabel = new QLabel;
    progressBar = new QProgressBar;
    copyButton = new QPushButton(tr(" Copy Files"));
    closeButton = new QPushButton(tr(" Close Dialog"));
    buttonLayout = new QGridLayout;
    buttonLayout->addWidget(copyButton, 1, 2);
    buttonLayout->addWidget(closeButton, 1, 3);
    buttonLayout->setColumnStretch(1, 8);

    copyingOptionsView = new RvCopyingOptionsView(QStringLiteral("aaa/bbb/ccc"));
    historyView = new RvHistoryView(tr("Copying"), historyModel);
    tabWidget->addTab(copyingOptionsView, QStringLiteral("Set Copying Options"));
    tabWidget->addTab(historyView, QStringLiteral("View Copying History"));

    dialogLayout = new QGridLayout;
    // One empty label spaces all three rows.
    dialogLayout->addWidget(spacerLabel, 1, 0, 1, 4);
    dialogLayout->addLayout(destinationLayout, 2, 0, 1, 4);
    dialogLayout->addWidget(spacerLabel, 3, 0, 1, 4);
    dialogLayout->addWidget(tabWidget, 4, 0, 1, 4);
    dialogLayout->addWidget(spacerLabel, 5, 0);
    dialogLayout->addWidget(statusLabel, 6, 0, 1, 4);
    dialogLayout->addWidget(progressBar, 7, 0, 1, 4);
    dialogLayout->addLayout(buttonLayout, 8, 0, 1, 4);
    dialogLayout->setColumnStretch(2, 8);

    dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("Quorvix: Copy Selected Files Dialog"));
    dialog->setLayout(dialogLayout);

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
    int count = 0;
    for (const RvFileRecord& record : context->selectedFiles)
        if (record.kind & FileEntry)
            ++count;
    return count;
}

void RvCopyView::openDialog()
{
    copyingOptionsView->setDestinationFolder(destinationLabel->text());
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
    const QString chosen = RvDialogs::existingDirectory(
        this, tr("Change Destination Folder"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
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
    if (!RvCopyEngine::isUsableDestination(context->destinationDir)) {
        showMessage(QMessageBox::Warning,
                    tr("The destination folder is unwritable or no longer exists."));
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QDir& destination = *context->destinationDir;
    const RvCopyEngine engine(copyingOptionsView->nameParts(), destination,
                              copyingOptionsView->reducesQuality(), copyingOptionsView->quality());
    context->invalidateCacheEntry(destination.path());
    copyButton->setText(tr(" Copy Files "));
    copyButton->setEnabled(false);
    copyButton->repaint();
    closeButton->setEnabled(false);
    closeButton->repaint();
    int errors = 0;
    int counter = 0;
    progressBar->setRange(0, selectedFileCount());

    for (const RvFileRecord& record : qAsConst(context->selectedFiles)) {
        if (!(record.kind & FileEntry))
            continue;
        ++counter;
        const RvCopyEngine::Result result = engine.copy(record, counter);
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
        statusLabel->repaint();
        progressBar->setValue(counter);
    }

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

    historyView->sourceModel = historyModel;
    historyView->refresh(historyModel, 0, false);
}

void RvCopyView::closeDialog()
{
    dialog->close();
}
