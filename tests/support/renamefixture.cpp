/*
 * Builds a throwaway folder tree and the rename view over it, then reads back what renaming did:
 * file names, file contents keyed by relative path, and the texts of the view's history rows. The
 * constructor writes the starting files before it creates the view, so the view's first count sees
 * them; files added afterwards need recount().
 */
#include "support/renamefixture.h"

#include "naming/renameview.h"
#include "naming/renamingoptionsview.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardItemModel>

// QTemporaryDir replaces the XXXXXX with a unique suffix, so fixtures that run side by side never
// share a folder.
RvRenameFixture::RvRenameFixture(const QStringList& files, const QString& under)
    : temp(under.isEmpty() ? QDir::tempPath() + QStringLiteral("/quorvix-rename-XXXXXX")
                           : under + QStringLiteral("/rename-XXXXXX"))
{
    QDir().mkpath(path());
    context.currentDir = new QDir(path());
    add(files);
    view.reset(new RvRenameView(&context));
}

RvRenameFixture::~RvRenameFixture() = default;

void RvRenameFixture::add(const QStringList& files)
{
    for (const QString& file : files) {
        if (file.endsWith(QLatin1Char('/')))
            QDir().mkpath(path(file));
        else
            rvWriteFile(path(file), file.toUtf8());
    }
}

QString RvRenameFixture::path(const QString& relative) const
{
    const QString root = temp.path() + QStringLiteral("/Root");
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}

QStringList RvRenameFixture::names(const QString& folder) const
{
    return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
}

QMap<QString, QString> RvRenameFixture::contents() const
{
    QMap<QString, QString> result;
    const QDir root(path());
    // Walks every subfolder. Keys are relative to Root, such as "a/b.txt", and files that cannot
    // be opened are left out.
    QDirIterator it(path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            result.insert(root.relativeFilePath(file), QString::fromUtf8(f.readAll()));
    }
    return result;
}

QList<QStringList> RvRenameFixture::rows() const
{
    QList<QStringList> result;
    QStandardItemModel* model = view->historyModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->item(row, column)->text();
        result << cells;
    }
    return result;
}

RvRenamingOptionsView& RvRenameFixture::options() const
{
    return *view->renamingOptionsView;
}

void RvRenameFixture::recount()
{
    // The parent folder is set again before updateFolderInfo recounts it.
    view->parentFolder = path();
    view->updateFolderInfo();
}
