// The size text comes from integer arithmetic; it must read exactly as the
// two-decimal print of the size in megabytes, clamped at 0.01, for any size.
#include "browse/sizetext.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Reference text in floating point: the byte count is multiplied by 1/1024 twice, clamped up to
// 0.01 so zero and negative sizes read "0.01", then rounded by the two-decimal print. For example,
// 10485 bytes gives 0.00999…, which is clamped to "0.01", and 2621440 bytes gives exactly 2.5,
// which prints "2.50".
QString printed(qint64 size)
{
    double megabytes = double(size) * (1.0 / 1024.0) * (1.0 / 1024.0);
    if (megabytes < 0.01)
        megabytes = 0.01;
    return QString::asprintf("%.2f", megabytes);
}

} // namespace

class TestSizeText : public QObject
{
    Q_OBJECT
private slots:
    void readsAsThePrintedQuotient_data();
    void readsAsThePrintedQuotient();
};

void TestSizeText::readsAsThePrintedQuotient_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("step");
    // The clamp takes over below 0.01 × 1048576 = 10485.76 bytes, so sizes 10000 to 11999 cover
    // both sides of it.
    QTest::newRow("around 0.01") << qint64(10000) << qint64(2000) << qint64(1);
    QTest::newRow("negative") << qint64(-3000) << qint64(3000) << qint64(1);
    QTest::newRow("first quarter megabyte") << qint64(0) << qint64(1 << 18) << qint64(1);
    QTest::newRow("first megabytes") << qint64(0) << qint64(3 << 20) << qint64(13);
    // Sizes just below and above 2^31 bytes; the next row does the same around 2^50 bytes.
    QTest::newRow("around 2 GiB") << (qint64(1) << 31) - 20000 << qint64(40000) << qint64(1);
    QTest::newRow("around 1 PiB") << (qint64(1) << 50) - 20000 << qint64(40000) << qint64(1);
}

void TestSizeText::readsAsThePrintedQuotient()
{
    QFETCH(qint64, first);
    QFETCH(qint64, count);
    QFETCH(qint64, step);
    // Each row walks first, first + step, … up to but not including first + count. The failure
    // message names the size and both strings.
    for (qint64 size = first; size < first + count; size += step) {
        if (rvSizeText(size) != printed(size))
            QFAIL(qPrintable(QStringLiteral("%1 bytes: %2, printed %3").arg(size).arg(rvSizeText(size), printed(size))));
    }
    // Exact halves of a hundredth, and sizes at random.
    for (qint64 size = 5243; size < (qint64(1) << 40); size = size * 3 + 1) {
        // The expression size * 100 >> 20 is the whole number h of hundredths of a megabyte.
        // Shifting it back and setting bit 19 adds exactly half a hundredth, scaled by 100. When
        // tie is a multiple of 100, tie / 100 bytes lies exactly halfway between two printed
        // values, so both sides must round ties the same way.
        const qint64 tie = ((size * 100 >> 20) << 20 | (qint64(1) << 19));
        if (tie % 100 == 0)
            QCOMPARE(rvSizeText(tie / 100), printed(tie / 100));
    }
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        // Shifts of 0 to 59 spread sizes over every magnitude. With no shift, a set top bit makes
        // the size negative.
        const qint64 size = qint64(random.generate64() >> (i % 60));
        QCOMPARE(rvSizeText(size), printed(size));
    }
    QCOMPARE(rvSizeText(std::numeric_limits<qint64>::max()), printed(std::numeric_limits<qint64>::max()));
}

QTEST_MAIN(TestSizeText)
#include "tst_sizetext.moc"
