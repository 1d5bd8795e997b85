/*
 * Drives a copy view over its own context and temporary root. select adds records to the context,
 * chooseDestination queues a folder answer and clicks the choose button, and inDialog runs code
 * while the view's dialog is open.
 */
#include "support/copyfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

RvCopyFixture::RvCopyFixture()
    : view(&context)
{
}

QString RvCopyFixture::path(const QString& relative) const
{
    return temporary.filePath(relative);
}

RvFileRecord& RvCopyFixture::select(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo gives size 0 for a file that does not exist.
    context.selectRecord(RvFileRecord(info.fileName(), info.path(), FileEntry, info.size()));
    return context.selectedFiles.last();
}

void RvCopyFixture::chooseDestination(const QString& folder)
{
    answers.chooseFolder(folder);
    view.chooseButton->click();
}

void RvCopyFixture::inDialog(const std::function<void()>& inside)
{
    // The zero timer fires only once openDialog's loop is running, so `inside` sees the open
    // dialog; clicking close afterwards is what lets openDialog return.
    QTimer::singleShot(0, &view, [this, inside] {
        inside();
        view.closeButton->click();
    });
    view.openDialog();
}

void RvCopyFixture::copy()
{
    inDialog([this] { view.copyButton->click(); });
}

QStringList RvCopyFixture::column(int column) const
{
    QStringList texts;
    for (int row = 0; row < view.historyModel->rowCount(); ++row)
        texts << view.historyModel->item(row, column)->text();
    return texts;
}

QStringList RvCopyFixture::entries(const QString& folder)
{
    // Hidden and System add dot files and special files; NoDotAndDotDot leaves out "." and "..".
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
