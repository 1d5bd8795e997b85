/*
 * Builds the program window over a temporary home folder and reads its "Current Folder" table back
 * as texts, icons and menu entries. The constructor writes the entries, then points HOME at the
 * folder, then creates the window, so the list's first folder already holds them. Every reading
 * helper goes through list(), the window's current-files view, and its model: names() collects
 * column 2 of each row and rowOf searches that list. The call helpers invoke the view's slots by
 * name, and QVERIFY marks the test failed when a slot is missing or its arguments do not match.
 */
#include "support/browsefixture.h"

#include "browse/currentfilesview.h"
#include "support/testsupport.h"

#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

void rvWriteEntries(const QString& folder, const QStringList& entries)
{
    // mkpath also makes missing parents, so a nested folder such as "a/b" works.
    QDir().mkpath(folder);
    for (const QString& entry : entries) {
        const QString target = folder + QLatin1Char('/') + entry;
        // A trailing "/" marks a folder: "sub/" becomes the folder home + "/sub/".
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(target);
        else if (entry.endsWith(QLatin1String(".png")) || entry.endsWith(QLatin1String(".jpg")))
            rvWritePicture(target, 40, 30);
        else
            rvWriteFile(target, "data");
    }
}

RvBrowseFixture::RvBrowseFixture(const QStringList& homeEntries)
{
    rvWriteEntries(home.path(), homeEntries);
    // HOME is set after the entries are written and before the window exists; a window built
    // earlier would not start in this folder.
    qputenv("HOME", home.path().toLocal8Bit());
    window.reset(new RvMainWindow(&context));
}

RvBrowseFixture::~RvBrowseFixture() = default;

QString RvBrowseFixture::path(const QString& relative) const
{
    // An empty relative gives the home folder itself, with no trailing slash; "a/b" gives home +
    // "/a/b".
    return relative.isEmpty() ? home.path() : home.path() + QLatin1Char('/') + relative;
}

RvCurrentFilesView* RvBrowseFixture::list() const
{
    return window->currentFilesView;
}

void RvBrowseFixture::open(const QString& folder)
{
    // The queued answer lives only until open returns, so it serves just the chooser that
    // changeFolder opens.
    RvAnswers answers;
    answers.chooseFolder(folder);
    list()->changeFolder();
}

QStringList RvBrowseFixture::names() const
{
    QStringList result;
    // A row without a column-2 item contributes an empty string through cell().
    for (int row = 0; row < list()->model->rowCount(); ++row)
        result << cell(row, 2);
    return result;
}

QString RvBrowseFixture::cell(int row, int column) const
{
    const QStandardItem* item = list()->model->item(row, column);
    return item ? item->text() : QString();
}

bool RvBrowseFixture::hasCell(int row, int column) const
{
    return list()->model->item(row, column) != nullptr;
}

int RvBrowseFixture::rowOf(const QString& name) const
{
    // Gives -1 when no row shows the name, and the first row when several do.
    return names().indexOf(name);
}

QModelIndex RvBrowseFixture::index(int row) const
{
    return list()->model->index(row, 0);
}

bool RvBrowseFixture::cellShows(int row, int column, const QIcon& icon) const
{
    const QStandardItem* item = list()->model->item(row, column);
    // Cache keys match for copies of the same QIcon; a missing item gives false.
    return item && item->icon().cacheKey() == icon.cacheKey();
}

void RvBrowseFixture::call(const char* slot)
{
    // QVERIFY returns from this helper only; the test is marked failed but its caller keeps
    // running.
    QVERIFY(QMetaObject::invokeMethod(list(), slot));
}

void RvBrowseFixture::callWithIndex(const char* slot, int row)
{
    // The index is in column 0; a row out of range gives an invalid index.
    QVERIFY(QMetaObject::invokeMethod(list(), slot, Q_ARG(QModelIndex, index(row))));
}

void RvBrowseFixture::callWithInt(const char* slot, int value)
{
    QVERIFY(QMetaObject::invokeMethod(list(), slot, Q_ARG(int, value)));
}

QStringList RvBrowseFixture::selectedPaths() const
{
    QStringList result;
    for (const RvFileRecord& record : context.selectedFiles) {
        // kind is tested as a bit set, so only records carrying FileEntry are listed.
        if (record.kind & FileEntry)
            result << record.fullPath();
    }
    return result;
}

QStringList RvBrowseFixture::menuEntries(QMenu* menu) const
{
    QStringList result;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            // Runs of separators collapse into one "-", and leading ones are dropped: [sep, A,
            // sep, sep, disabled B] gives ["A", "-", "!B"].
            if (!result.isEmpty() && result.last() != QLatin1String("-"))
                result << QStringLiteral("-");
        } else {
            result << (action->isEnabled() ? QString() : QStringLiteral("!")) + action->text();
        }
    }
    return result;
}
