/*
 * Tests RvAppContext's selection list and folder cache through its public fields: clearing,
 * selecting and unselecting records, path lookups, and appending, invalidating and finding cache
 * entries. Each test builds a fresh context.
 */
#include "core/appcontext.h"

#include <QApplication>
#include <QTest>

class TestContext : public QObject
{
    Q_OBJECT
private slots:
    void clearSelectionLeavesOnePlaceholder();
    void selectingTwiceThenUnselectingOnce();
    void unselectRecordWithoutHitChangesNothing();
    void isSelectedInsertsNoKey();
    void cacheAppendInvalidateAndAppendAgain();
    void cacheEntryOfValidFolderIsKept();
    void cachedPointerSurvivesGrowth();
    void keysAreCaseSensitive();
};

void TestContext::clearSelectionLeavesOnePlaceholder()
{
    RvAppContext context;
    context.clearSelection();
    // A second clear checks that placeholders do not pile up.
    context.clearSelection();
    QCOMPARE(context.selectedFiles.size(), 1);
    QCOMPARE(context.selectedFiles[0].name, QStringLiteral("junk"));
    QCOMPARE(context.selectedFiles[0].kind, int(RemovedEntry));
    QVERIFY(context.selectedPaths.isEmpty());
}

void TestContext::selectingTwiceThenUnselectingOnce()
{
    RvAppContext context;
    const RvFileRecord record("a.jpg", "/p", FileEntry, 5);
    context.selectRecord(record);
    // The same record selected twice gives two entries. One unselect marks only the first as
    // removed and drops the path key, so the record no longer counts as selected although the
    // second entry is still a file.
    context.selectRecord(record);
    QCOMPARE(context.selectedFiles.size(), 2);
    QVERIFY(context.isSelected(record));
    context.unselectRecord(record);
    QCOMPARE(context.selectedFiles[0].kind, int(RemovedEntry));
    QCOMPARE(context.selectedFiles[1].kind, int(FileEntry));
    QVERIFY(!context.isSelected(record));
    QVERIFY(!context.isPathSelected("/p/a.jpg"));
}

void TestContext::unselectRecordWithoutHitChangesNothing()
{
    RvAppContext context;
    const RvFileRecord record("a.jpg", "/p", FileEntry, 5);
    context.selectRecord(record);
    // unselectAt(0) removes the entry, and markSelected brings back the key alone. The later
    // unselectRecord then finds no live entry and leaves the key, and unselecting an unknown
    // record changes nothing.
    context.unselectAt(0);
    context.markSelected("/p/a.jpg"); // key alone, entry stays removed
    context.unselectRecord(record);
    context.unselectRecord(RvFileRecord("b.jpg", "/p", FileEntry, 1));
    QVERIFY(context.isPathSelected("/p/a.jpg"));
    QCOMPARE(context.selectedFiles.size(), 1);
}

void TestContext::isSelectedInsertsNoKey()
{
    RvAppContext context;
    QVERIFY(!context.isSelected(RvFileRecord("x", "/q", FileEntry, 0)));
    QVERIFY(context.selectedPaths.isEmpty());
}

void TestContext::cacheAppendInvalidateAndAppendAgain()
{
    RvAppContext context;
    // An invalidated entry stays counted in folderCache, but cacheEntry no longer finds it. Adding
    // the path again appends a new entry, so the size grows to 2, and then to 3 with "/never".
    context.invalidateCacheEntry("/never");
    QVERIFY(!context.cacheEntry("/never"));
    RvFolderRecord first("/f", {RvFileRecord("a", "/f", FileEntry, 1)});
    context.addCacheEntry(first);
    QCOMPARE(context.cacheEntry("/f")->files().size(), 1);
    context.invalidateCacheEntry("/f");
    QVERIFY(!context.cacheEntry("/f"));
    RvFolderRecord second("/f", {});
    context.addCacheEntry(second);
    QCOMPARE(int(context.folderCache.size()), 2);
    QCOMPARE(context.cacheEntry("/f")->files().size(), 0);
    context.addCacheEntry(RvFolderRecord("/never", {}));
    QCOMPARE(int(context.folderCache.size()), 3);
}

void TestContext::cacheEntryOfValidFolderIsKept()
{
    RvAppContext context;
    context.addCacheEntry(RvFolderRecord("/f", {RvFileRecord("a", "/f", FileEntry, 1)}));
    // While the first "/f" entry is still valid, a second add is ignored and the first entry keeps
    // its one file.
    context.addCacheEntry(RvFolderRecord("/f", {}));
    QCOMPARE(int(context.folderCache.size()), 1);
    QCOMPARE(context.cacheEntry("/f")->files().size(), 1);
}

void TestContext::cachedPointerSurvivesGrowth()
{
    RvAppContext context;
    context.addCacheEntry(RvFolderRecord("/first", {}));
    RvFolderRecord* shown = context.cacheEntry("/first");
    // A thousand appends must not move the first entry, so a pointer taken before them still
    // points at it.
    for (int i = 0; i < 1000; ++i)
        context.addCacheEntry(RvFolderRecord(QString("/f%1").arg(i), {}));
    QCOMPARE(shown, context.cacheEntry("/first"));
    QCOMPARE(shown->path, QStringLiteral("/first"));
}

void TestContext::keysAreCaseSensitive()
{
    RvAppContext context;
    // Keys keep their case: "/p/A.jpg" is not "/p/a.jpg", and "/P" is not "/p".
    context.selectRecord(RvFileRecord("A.jpg", "/p", FileEntry, 1));
    QVERIFY(!context.isPathSelected("/p/a.jpg"));
    context.addCacheEntry(RvFolderRecord("/P", {}));
    QVERIFY(!context.cacheEntry("/p"));
}

QTEST_MAIN(TestContext)
#include "tst_context.moc"
