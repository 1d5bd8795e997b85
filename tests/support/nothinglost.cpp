/*
 * Builds a fixture tree, drives the program's window over it as a user would, and checks that
 * every change is explained by an "ok" history row. add() and writeRaw() fill the tree in raw
 * bytes; mark() snapshots its manifest and both history models' row counts and clears the boxes;
 * the step methods click through the views, collecting message boxes; problems() replays the new
 * "ok" rows onto the snapshot and compares the result with the tree as it now is.
 */
#include "support/nothinglost.h"

#include "browse/currentfilesview.h"
#include "browse/selectedfilesview.h"
#include "naming/copyingoptionsview.h"
#include "naming/copyview.h"
#include "naming/historyrow.h"
#include "naming/renameview.h"
#include "pictures/pictureformats.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks a re-encoded copy in the expected tree: its bytes are new, but it must read as a picture.
const QByteArray Reencoded("re-encoded picture");

// Runs `inside` in the modal loop that `open` starts, answering every box
// with OK (which goes on past the questions) and recording it.
void inModalLoop(QObject* context, const std::function<void()>& open,
                 const std::function<void(RvAnswers&)>& inside, QList<RvSeenBox>& boxes)
{
    RvAnswers answers;
    // Queued with zero delay, the lambda runs once open() has entered the modal loop; `answers`
    // lives on this stack yet stays valid, as open() returns only when that loop ends.
    QTimer::singleShot(0, context, [&answers, inside] { inside(answers); });
    open();
    boxes += answers.boxes;
}

} // namespace

// Absent items give empty cells, so every row has columnCount() cells; a `first` at or past the
// end gives no rows.
QList<QStringList> rvHistoryRows(const QStandardItemModel* model, int first)
{
    QList<QStringList> rows;
    for (int row = first; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QStandardItem* item = model->item(row, column);
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

RvNothingLostFixture::RvNothingLostFixture() = default;

RvNothingLostFixture::~RvNothingLostFixture()
{
    // QTemporaryDir cannot remove names that are not UTF-8; links are removed, never followed.
    ::nftw(QFile::encodeName(path()).constData(),
           [](const char* entry, const struct stat*, int type, FTW*) {
               // FTW_DEPTH reports a folder only after its contents, so rmdir finds it empty; a
               // nonzero result ends the walk. The root itself is removed too.
               return type == FTW_DP ? ::rmdir(entry) : ::unlink(entry);
           },
           16, FTW_DEPTH | FTW_PHYS);
}

QString RvNothingLostFixture::path(const QString& relative) const
{
    return browse.path(relative);
}

QByteArray RvNothingLostFixture::rawPath(const QByteArray& relative) const
{
    return QFile::encodeName(path()) + '/' + relative;
}

void RvNothingLostFixture::writeRaw(const QByteArray& relative, const QByteArray& bytes)
{
    // Folder by folder in bytes: a name that is not UTF-8 would not survive a QString.
    QByteArray folder = QFile::encodeName(path());
    // Every part but the last is a folder: "a/b/c.jpg" makes a, then a/b, accepting folders that
    // already exist.
    const QList<QByteArray> parts = relative.split('/');
    for (int i = 0; i + 1 < parts.size(); ++i) {
        folder += '/' + parts[i];
        QVERIFY2(::mkdir(folder.constData(), 0755) == 0 || errno == EEXIST, folder.constData());
    }
    const QByteArray target = rawPath(relative);
    FILE* file = std::fopen(target.constData(), "wb");
    QVERIFY2(file, target.constData());
    // A null `bytes` (the default) makes the file hold its relative name; an empty but non-null
    // array makes it empty.
    const QByteArray contents = bytes.isNull() ? relative : bytes;
    const bool written = std::fwrite(contents.constData(), 1, size_t(contents.size()), file)
                         == size_t(contents.size());
    // fclose is checked as well, so an error flushing the bytes fails the test like a short write.
    QVERIFY(std::fclose(file) == 0 && written);
}

void RvNothingLostFixture::add(const QStringList& files)
{
    for (const QString& file : files) {
        // Other entries hold their own path, e.g. "x/y.jpg" holds the bytes "x/y.jpg".
        if (file.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(path(file)));
        else
            writeRaw(QFile::encodeName(file));
    }
}

void RvNothingLostFixture::mark()
{
    // Row counts are kept so renameRows() and copyRows() see only rows written from here on.
    before = rvTakeManifest(path());
    renameRowsBefore = renameView().historyModel->rowCount();
    copyRowsBefore = copyView().historyModel->rowCount();
    boxes.clear();
}

QList<QStringList> RvNothingLostFixture::renameRows() const
{
    return rvHistoryRows(renameView().historyModel, renameRowsBefore);
}

QList<QStringList> RvNothingLostFixture::copyRows() const
{
    return rvHistoryRows(copyView().historyModel, copyRowsBefore);
}

QList<RvNothingLostFixture::Step> RvNothingLostFixture::okSteps(const QList<QStringList>& rows,
                                                                QStringList& found) const
{
    // Compared as bytes with the root's trailing slash: with root "/t/", "/t/a.jpg" becomes
    // "a.jpg" while "/tx/a.jpg" is reported.
    const QByteArray root = QFile::encodeName(path()) + '/';
    QList<Step> steps;
    for (const QStringList& row : rows) {
        if (row[CodeColumn] != QLatin1String("ok"))
            continue;
        const QByteArray from = QFile::encodeName(row[SourceColumn]);
        const QByteArray to = QFile::encodeName(row[OutputColumn]);
        if (from.startsWith(root) && to.startsWith(root))
            steps.append({from.mid(root.size()), to.mid(root.size()), row[SourceColumn]});
        else
            found << QStringLiteral("outside the tree: ") + row.join(QLatin1Char('|'));
    }
    return steps;
}

QStringList RvNothingLostFixture::problems() const
{
    const RvManifest after = rvTakeManifest(path());
    QStringList found;
    RvManifest expected = before;

    // Renames first, in the order they were made: a chain moves one name after another.
    for (const Step& rename : okSteps(renameRows(), found)) {
        // A rename counts only when its source is still expected and its target free; a→b then b→c
        // moves one entry twice, ending under c.
        if (!expected.contains(rename.from) || expected.contains(rename.to))
            found << QStringLiteral("rename row without a free move: ") + rename.source;
        else
            expected.insert(rename.to, expected.take(rename.from));
    }

    // With reduced quality a copy of a readable picture gets new bytes, so its expected entry
    // becomes the marker with size 0.
    const bool reencodes = copying().reducesQuality();
    QList<QByteArray> copies;
    for (const Step& copy : okSteps(copyRows(), found)) {
        // Looked up after the renames, so a copy of a renamed file must name its new path.
        if (!expected.contains(copy.from) || expected.contains(copy.to)) {
            found << QStringLiteral("copy row without a source or onto a file: ") + copy.source;
            continue;
        }
        RvManifestEntry entry = expected.value(copy.from);
        if (reencodes && !RvPictureFormats::read(copy.source).isNull())
            entry = {0, Reencoded};
        expected.insert(copy.to, entry);
        copies << copy.to;
    }

    // `originals` drops the copy outputs and is held against the snapshot; `compared` is the whole
    // tree with each existing re-encoded copy given the marker entry once it reads as a picture,
    // so only its presence and readability are judged.
    RvManifest originals = after;
    RvManifest compared = after;
    for (const QByteArray& key : copies) {
        originals.remove(key);
        if (expected.value(key).checksum != Reencoded)
            continue;
        if (!compared.contains(key))
            continue; // reported as gone below
        if (RvPictureFormats::read(QFile::decodeName(rawPath(key))).isNull())
            found << QStringLiteral("re-encoded copy is no picture: ") + QFile::decodeName(key);
        compared[key] = expected.value(key);
    }
    found += rvContentsKept(before, originals);
    found += rvUnchanged(expected, compared);
    return found;
}

void RvNothingLostFixture::show(const QString& folder)
{
    RvAnswers answers;
    answers.chooseFolder(folder);
    browse.list()->changeButton->click();
    boxes += answers.boxes;
}

void RvNothingLostFixture::setViewModes(int index)
{
    // The current list is reached through the browse fixture, the selected list by its slot, whose
    // absence fails the test.
    browse.callWithInt("setViewMode", index);
    QVERIFY(QMetaObject::invokeMethod(&selectedList(), "setViewMode", Q_ARG(int, index)));
}

void RvNothingLostFixture::doubleClick(const QString& name)
{
    const int row = browse.rowOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    browse.callWithIndex("selectModelItem", row);
}

void RvNothingLostFixture::selectAll()
{
    QVERIFY(browse.list()->selectAllButton->isEnabled());
    browse.list()->selectAllButton->click();
}

void RvNothingLostFixture::renameAll()
{
    RvRenameView& view = renameView();
    QVERIFY(browse.list()->renameAllButton->isEnabled());
    // Renaming and then closing ends the dialog's modal loop, which lets the click in `open`
    // return.
    inModalLoop(
        &view, [this] { browse.list()->renameAllButton->click(); },
        [&view](RvAnswers&) {
            view.renameButton->click();
            view.closeButton->click();
        },
        boxes);
}

void RvNothingLostFixture::copySelected(const QString& destination)
{
    RvCopyView& view = copyView();
    QVERIFY(selectedList().copyButton->isEnabled() && selectedList().isEnabled());
    inModalLoop(
        &view, [this] { selectedList().copyButton->click(); },
        [&view, destination](RvAnswers& answers) {
            // Set before the choose button so that its folder dialog takes `destination`; closing
            // ends the dialog's loop.
            answers.chooseFolder(destination);
            view.chooseButton->click();
            view.copyButton->click();
            view.closeButton->click();
        },
        boxes);
}

RvRenamingOptionsView& RvNothingLostFixture::renaming() const
{
    // View accessors dereference pointers held by the browse fixture's list or window; the options
    // views come through the rename and copy views.
    return *renameView().renamingOptionsView;
}

RvCopyingOptionsView& RvNothingLostFixture::copying() const
{
    return *copyView().copyingOptionsView;
}

RvRenameView& RvNothingLostFixture::renameView() const
{
    return *browse.list()->renameView;
}

RvCopyView& RvNothingLostFixture::copyView() const
{
    return *browse.window->copyView;
}

RvSelectedFilesView& RvNothingLostFixture::selectedList() const
{
    return *browse.window->selectedFilesView;
}
