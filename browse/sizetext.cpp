#include "browse/sizetext.h"

QString rvSizeText(qint64 size)
{
    // size / 2^20 is exact in a double, so "%.2f" rounds the exact quotient:
    // to the nearest hundredth, halves up. Integers do the same without
    // a formatted print per row, which a list of 100,000 files would feel.
    const qint64 belowOneHundredth = 10485; // the largest size whose quotient is below 0.01
    if (size <= belowOneHundredth)
        return QStringLiteral("0.01");
    if (size >= (qint64(1) << 50)) {
        const double megabytes = double(size) * (1.0 / 1024.0) * (1.0 / 1024.0);
        return QString::asprintf("%.2f", megabytes);
    }
    const qint64 scaled = size * 100;
    qint64 hundredths = scaled >> 20;
    const qint64 rest = scaled & ((qint64(1) << 20) - 1);
    if (rest >= (qint64(1) << 19))
        ++hundredths;
    const qint64 fraction = hundredths % 100;
    return QString::number(hundredths / 100) + QLatin1Char('.') + QLatin1Char(char('0' + fraction / 10))
        + QLatin1Char(char('0' + fraction % 10));
}
