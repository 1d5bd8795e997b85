// Scaling a band of rows at a time: an average of what each target pixel
// covers, whatever the format and however the rows come.
#include "pictures/bandedscaling.h"

#include <QtTest>

namespace {

// A picture of `format` whose every channel varies across and down, with
// alpha where the format has it.
QImage pattern(const QSize& size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 4099 + y * 37), quint16(y * 5003 + x * 11),
                                                         quint16((x * y * 131) & 0xffff), quint16(65535 - x * 97 - y * 89)));
        }
    }
    if (format == QImage::Format_Indexed8)
        return image.convertToFormat(format, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

// The largest difference of any channel, in 8-bit levels.
int difference(const QImage& one, const QImage& other)
{
    const QImage a = one.convertToFormat(QImage::Format_RGBA64_Premultiplied);
    const QImage b = other.convertToFormat(QImage::Format_RGBA64_Premultiplied);
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgba64* p = reinterpret_cast<const QRgba64*>(a.constScanLine(y));
        const QRgba64* q = reinterpret_cast<const QRgba64*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(p[x].red8() - q[x].red8()), std::abs(p[x].green8() - q[x].green8()),
                             std::abs(p[x].blue8() - q[x].blue8()), std::abs(p[x].alpha8() - q[x].alpha8())});
        }
    }
    return most;
}

} // namespace

class TestBandedScaling : public QObject
{
    Q_OBJECT

private slots:
    void averagesAsTheToolkitScales_data();
    void averagesAsTheToolkitScales();
    void bandsOfAnyHeightGiveOnePicture();
    void missingRowsGiveNoPicture();
};

void TestBandedScaling::averagesAsTheToolkitScales_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    const struct
    {
        const char* name;
        QImage::Format format;
    } formats[] = {
        {"grey8", QImage::Format_Grayscale8},   {"grey16", QImage::Format_Grayscale16},
        {"palette", QImage::Format_Indexed8},   {"argb32", QImage::Format_ARGB32},
        {"rgb32", QImage::Format_RGB32},        {"rgbx64", QImage::Format_RGBX64},
        {"rgb888", QImage::Format_RGB888},
    };
    for (const auto& format : formats) {
        // Whole and broken ratios, a band's rows and fewer, a single column.
        for (const auto& [from, to] : {std::pair{QSize(640, 480), QSize(80, 60)}, std::pair{QSize(997, 613), QSize(280, 210)},
                                       std::pair{QSize(500, 20), QSize(7, 3)}, std::pair{QSize(1, 301), QSize(1, 9)}}) {
            QTest::addRow("%s %dx%d to %dx%d", format.name, from.width(), from.height(), to.width(), to.height())
                << format.format << from << to;
        }
    }
}

void TestBandedScaling::averagesAsTheToolkitScales()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage source = pattern(from, format);
    const QImage scaled = RvBandedScaling::scaled(source, to);
    // The toolkit scales a palette picture back into a palette: it is
    // compared with the scaling of the colours averaged here.
    QImage averaged = source;
    if (format == QImage::Format_Indexed8)
        averaged = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = averaged.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(scaled.size(), to);
    // The toolkit's sums are of fixed-point fractions, rounded down.
    const int most = difference(scaled, expected);
    QVERIFY2(most <= 3, qPrintable(QString("%1 levels apart").arg(most)));
}

void TestBandedScaling::bandsOfAnyHeightGiveOnePicture()
{
    // However a reader cuts the picture, the sums are the same whole numbers.
    const QImage source = pattern(QSize(301, 257), QImage::Format_RGBA64);
    const QImage whole = RvBandedScaling::scaled(source, QSize(37, 23));
    for (const int rows : {1, 7, 64, 256}) {
        RvBandedScaling scaling(source.size(), QSize(37, 23));
        for (int y = 0; y < source.height(); y += rows)
            scaling.add(source.copy(0, y, source.width(), std::min(rows, source.height() - y)));
        QCOMPARE(scaling.result(), whole);
    }
}

void TestBandedScaling::missingRowsGiveNoPicture()
{
    const QImage source = pattern(QSize(64, 64), QImage::Format_ARGB32);
    RvBandedScaling scaling(source.size(), QSize(8, 8));
    scaling.add(source.copy(0, 0, 64, 63));
    QVERIFY(scaling.result().isNull());
    // Nor does a band of another format or width count.
    scaling.add(source.copy(0, 63, 64, 1).convertToFormat(QImage::Format_RGB32));
    scaling.add(source.copy(0, 63, 32, 1));
    QVERIFY(scaling.result().isNull());
    scaling.add(source.copy(0, 63, 64, 1));
    QCOMPARE(scaling.result(), RvBandedScaling::scaled(source, QSize(8, 8)));
}

QTEST_GUILESS_MAIN(TestBandedScaling)

#include "tst_bandedscaling.moc"
