/*
 * Checks three browse helpers with QtTest's data-driven slots: the size text, the mapping from a
 * view-mode combo index to a mode with its icon size and row height, and the tree item delegate's
 * size hint. Each _data slot lists rows that its paired slot runs one at a time. The size rows pin
 * a mebibyte text with two decimals and a floor of 0.01, and the mode rows pin indices 0 to 2 as
 * list, small and large thumbnails, with any other index falling back to the list mode.
 */
#include "browse/sizetext.h"
#include "browse/treeitemdelegate.h"
#include "browse/viewmode.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>

class TestViewMode : public QObject
{
    Q_OBJECT
private slots:
    void sizeText_data();
    void sizeText();
    void modeFromComboIndex_data();
    void modeFromComboIndex();
    void delegateFixesOnlyTheHeight();
};

void TestViewMode::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << qint64(0) << "0.01";
    // 10485 bytes is 0.009999 MiB, which rounds to 0.01.
    QTest::newRow("just below 0.01") << qint64(10485) << "0.01";
    QTest::newRow("0.01") << qint64(10486) << "0.01";
    // 15728 bytes is 0.014999 MiB and 15729 is 0.0150003 MiB, so the pair pins where rounding to
    // two places flips.
    QTest::newRow("rounds down") << qint64(15728) << "0.01";
    QTest::newRow("rounds up") << qint64(15729) << "0.02";
    QTest::newRow("half") << qint64(524288) << "0.50";
    QTest::newRow("one") << qint64(1048576) << "1.00";
    QTest::newRow("one and a half") << qint64(1572864) << "1.50";
    QTest::newRow("largest 32-bit") << qint64(2147483647) << "2048.00";
    // Sizes past 32 bits must not wrap: 3 GiB is 3072 MiB.
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << "3072.00";
    QTest::newRow("negative") << qint64(-5) << "0.01";
}

void TestViewMode::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(rvSizeText(bytes), text);
}

void TestViewMode::modeFromComboIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<int>("rowHeight");
    QTest::newRow("icons") << 0 << int(ListMode) << QSize(28, 21) << 21;
    QTest::newRow("small") << 1 << int(SmallThumbnailsMode) << QSize(28, 21) << 21;
    QTest::newRow("large") << 2 << int(LargeThumbnailsMode) << QSize(100, 75) << 75;
    QTest::newRow("none chosen") << -1 << int(ListMode) << QSize(28, 21) << 21;
    QTest::newRow("out of range") << 3 << int(ListMode) << QSize(28, 21) << 21;
}

void TestViewMode::modeFromComboIndex()
{
    QFETCH(int, index);
    QFETCH(int, mode);
    QFETCH(QSize, iconSize);
    QFETCH(int, rowHeight);
    QCOMPARE(RvViewModes::fromIndex(index), mode);
    QCOMPARE(RvViewModes::iconSize(mode), iconSize);
    QCOMPARE(RvViewModes::rowHeight(mode), rowHeight);
    // Only indices 0 to 2 have a mode of their own, so only they are expected back from toIndex.
    if (index >= 0 && index <= 2) {
        QCOMPARE(RvViewModes::toIndex(mode), index);
        QCOMPARE(RvViewModes::showsThumbnails(mode), index != 0);
    }
}

void TestViewMode::delegateFixesOnlyTheHeight()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("a rather long file name.jpg")));
    const QModelIndex index = model.index(0, 0);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);

    RvTreeItemDelegate delegate;
    // The base class's hint sets the expected width, so the test holds whatever the font.
    const int baseWidth = delegate.QItemDelegate::sizeHint(option, index).width();
    // The height is two more than the row height: 23 before rowHeight is set, 77 once it is 75.
    QCOMPARE(delegate.sizeHint(option, index), QSize(baseWidth, 23));
    delegate.rowHeight = 75;
    QCOMPARE(delegate.sizeHint(option, index), QSize(baseWidth, 77));
}

QTEST_MAIN(TestViewMode)
#include "tst_viewmode.moc"
