#include "support/hostilefiles.h"

#include "support/forgedjpeg.h"
#include "support/photofixtures.h"
#include "support/picturebytes.h"
#include "support/tiffbytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

using namespace RvForgedJpeg;
using namespace RvPictureBytes;
using RvHostileFiles::detailed;
using RvHostileFiles::flat;

QImage RvHostileFiles::flat(int width, int height, bool grey)
{
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    return image;
}

QImage RvHostileFiles::detailed(int width, int height, bool grey)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int n = int(noise & 31);
            image.setPixel(x, y, qRgb((x * 3 + n) & 255, (y * 5 + x + n) & 255, (x * y / 7 + 2 * n) & 255));
        }
    }
    return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

namespace {

// A small real PNG with `chunks` compressed text chunks of distinct keywords,
// half before its pixels and half after, each inflating to almost 8 MB (the
// PNG library's limit for one chunk).
QByteArray textPng(int chunks, bool international)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    static const QByteArray text = qCompress(QByteArray(7900000, 'a'), 9).mid(4);
    QByteArray before, after;
    for (int i = 0; i < chunks; ++i) {
        const QByteArray keyword = "Comment" + QByteArray::number(i);
        const QByteArray chunk = international
                                     ? pngChunk("iTXt", keyword + QByteArray("\0\1\0\0\0", 5) + text)
                                     : pngChunk("zTXt", keyword + QByteArray("\0\0", 2) + text);
        (i % 2 ? after : before) += chunk;
    }
    // After the header chunk, and before the end chunk.
    const qsizetype pixels = 8 + 25;
    return plain.left(pixels) + before + plain.mid(pixels, plain.size() - pixels - 12) + after + plain.right(12);
}

// An RLE8 BMP of 30 lines of 8388648 pixels, each line a few runs and its end.
QByteArray runLengthBmp(int bits)
{
    QByteArray data;
    for (int y = 0; y < 30; ++y)
        data += QByteArray("\xff\x01\xff\x02\x10\x03", 6).repeated(7) + QByteArray("\x00\x00", 2);
    data += QByteArray("\x00\x01", 2);
    return bmp(8388648, 30, bits, bits == 8 ? 1 : 2, data);
}

// A GIF whose logical screen is `side` x `side` (within the toolkit's own
// limit), its one frame a single pixel.
QByteArray screenGif(int side)
{
    return QByteArray("GIF89a") + little(side, 2) + little(side, 2) + QByteArray("\x80\x00\x00", 3)
           + QByteArray(6, '\0') + "," + little(0, 4) + little(1, 2) + little(1, 2) + QByteArray(1, '\0')
           + QByteArray("\x02\x02\x44\x01\x00;", 6);
}

const quint32 most = 2147483647;

// A text chunk whose length field claims about 2 GiB, in a file of a few hundred bytes.
QByteArray lyingPng()
{
    return pngHeader(100, 100, 8, 2) + big32(0x7ffffff0) + "tEXt" + "Comment" + QByteArray(1, '\0')
           + QByteArray(300, 'x');
}

// A valid PNG of 30000x30000 black pixels.
QByteArray oneColourPng()
{
    const int width = 30000, height = 30000;
    const QByteArray rows(qsizetype(height) * (1 + width / 8), '\0');
    return pngHeader(width, height, 1, 0) + pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", {});
}

// A real progressive JPEG, its frame made to declare 20000x20000, cut short
// soon after its first scan starts.
QByteArray cutProgressiveJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype frame = bytes.indexOf("\xff\xc2");
    const qsizetype scan = bytes.indexOf("\xff\xda");
    if (frame < 0 || scan < 0)
        return QByteArray();
    qToBigEndian<quint16>(20000, bytes.data() + frame + 5);
    qToBigEndian<quint16>(20000, bytes.data() + frame + 7);
    const int scanLength = qFromBigEndian<quint16>(bytes.constData() + scan + 2);
    return bytes.left(scan + 2 + scanLength + 8);
}

QByteArray hugeGif()
{
    return QByteArray("GIF89a") + little(65535, 2) + little(65535, 2) + QByteArray("\xf0\x00\x00", 3)
           + QByteArray(6, '\0') + "," + little(0, 4) + little(65535, 2) + little(65535, 2) + QByteArray(1, '\0')
           + QByteArray("\x02\x02\x44\x01\x00;", 6);
}

// Comments of 60 KB each, `count` of them: bytes that hold no picture.
QByteArray padding(int count)
{
    QByteArray bytes;
    for (int n = 0; n < count; ++n)
        bytes += segment(0xfe, QByteArray(60000, 'x'));
    return bytes;
}

} // namespace

QByteArray RvHostileFiles::emptySegments(int count, const std::vector<int>& markers)
{
    QByteArray bytes;
    for (int n = 0; n < count; ++n)
        bytes += segment(markers[size_t(n) % markers.size()]);
    return bytes;
}

const std::vector<RvHostileFile> RvHostileFiles::forgedJpegs = {
    // A few bytes a scan, every scan over 7.6 million blocks.
    {"scans-499-22000-grey.jpg", [] { return declaring(encode(flat(64, 64, true), true, manyScans(1, 499)), 22000, 22000); }},
    {"scans-499-8000-grey.jpg", [] { return declaring(encode(flat(64, 64, true), true, manyScans(1, 499)), 8000, 8000); }},
    {"scans-501-8000-grey.jpg", [] { return declaring(encode(flat(64, 64, true), true, manyScans(1, 501)), 8000, 8000); }},
    {"scans-500-4000-colour.jpg", [] { return declaring(encode(detailed(420, 420), true, manyScans(3, 500)), 4000, 4000); }},
    {"scans-499-2000-huffman.jpg", [] { return encode(flat(2000, 2000, true), false, manyScans(1, 499)); }},
    // One scan whose data ends at once.
    {"arithmetic-65500-grey.jpg", [] { return declaring(encode(flat(8, 8, true), true), 65500, 65500); }},
    {"arithmetic-16000-turned.jpg", [] {
         return RvPhotoFixtures::withOrientation(declaring(encode(flat(16, 16, false), true), 16000, 16000), 6);
     }},
    // Real arithmetic-coded data that ends early: the rest of the scan is
    // read as zeros, which decode slowly after real data.
    {"arithmetic-after-data-8000-grey.jpg", [] { return declaring(encode(detailed(128, 128, true), true), 8000, 8000); }},
    {"arithmetic-after-data-4000-colour.jpg", [] {
         return declaring(encode(detailed(96, 96), true, bandedScans(3, 2)), 4000, 4000);
     }},
    // Empty segments by the ten thousand, before the first scan and between
    // scans: saving each would walk all those saved before it.
    {"segments-100000-comments.jpg", [] { return inserted(encode(flat(64, 64, true), false), emptySegments(100000, {0xfe})); }},
    {"segments-40000-applications.jpg", [] {
         return inserted(encode(flat(64, 64, false), false), emptySegments(40000, {0xe1, 0xe2, 0xfe, 0xe5, 0xe0, 0xee}));
     }},
    {"segments-40000-between-scans.jpg", [] {
         return inserted(encode(flat(64, 64, true), false, bandedScans(1, 2)), emptySegments(40000, {0xfe, 0xe1}), 3);
     }},
    // Arithmetic refinement scans over all 63 coefficients, each decoding a
    // decision for every coefficient of every block from almost nothing, the
    // larger ones with comments that pay for nothing.
    {"refinement-5792-grey.jpg", [] {
         return declaring(encode(flat(64, 64, true), true, refinementScans(1, 9)), 5792, 5792);
     }},
    {"refinement-11000-padded.jpg", [] {
         return inserted(declaring(encode(flat(64, 64, true), true, refinementScans(1, 9)), 11000, 11000), padding(1));
     }},
    {"refinement-22000-grey.jpg", [] {
         return declaring(encode(flat(64, 64, true), true, refinementScans(1, 9)), 22000, 22000);
     }},
    {"refinement-22000-padded.jpg", [] {
         return inserted(declaring(encode(flat(64, 64, true), true, refinementScans(1, 9)), 22000, 22000), padding(9));
     }},
};

const std::vector<RvHostileFile> RvHostileFiles::otherFormats = {
    {"rle8-8388648x30.bmp", [] { return runLengthBmp(8); }},
    {"rle4-8388648x30.bmp", [] { return runLengthBmp(4); }},
    {"screen-5600.gif", [] { return screenGif(5600); }},
    {"most.png", [] { return pngHeader(most, most, 8, 2) + pngChunk("IDAT", QByteArray(64, 'x')) + pngChunk("IEND", {}); }},
    {"most.bmp", [] { return bmp(qint32(most), qint32(most), 24, 0, QByteArray(64, '\0')); }},
    {"most-height.bmp", [] { return bmp(1, -qint32(most), 65535, 0, QByteArray(64, '\0')); }},
    {"most.ppm", [] { return QByteArray("P6\n2147483647 2147483647\n255\n") + QByteArray(100, '\x40'); }},
    {"most.xpm", [] {
         return QByteArray("/* XPM */\nstatic char *h[] = {\n\"2147483647 2147483647 1 999999999999\",\n\"a c #ff0000\",\n\"a\"};\n");
     }},
    {"most.tif", [] { return tiff(most, most, 64); }},
};

// Pictures whose text the decoder is never given.
const std::vector<RvHostileFile> RvHostileFiles::textPngs = {
    {"ztxt-287k.png", [] { return textPng(36, false); }},
    {"itxt-287k.png", [] { return textPng(36, true); }},
};

const std::vector<RvHostileFile> RvHostileFiles::lyingHeaders = {
    {"cut-progressive.jpg", cutProgressiveJpeg},
    {"lying-chunk.png", lyingPng},
    {"one-colour-30000.png", oneColourPng},
    {"huge.gif", hugeGif},
    {"huge-uncompressed.bmp", [] { return bmp(50000, 50000, 24, 0, QByteArray(64, '\0')); }},
    {"huge-rle.bmp", [] { return bmp(60000, -60000, 8, 1, QByteArray("\x00\x01", 2)); }},
    {"huge.tif", [] { return tiff(100000, 100000, 64); }},
    {"lying-strip.tif", [] { return tiff(100, 100, 1u << 30); }},
    {"huge.ppm", [] { return QByteArray("P6\n60000 60000\n255\n") + QByteArray(100, '\x40'); }},
    {"huge.pgm", [] { return QByteArray("P5 40000 40000 65535 ") + QByteArray(100, '\x40'); }},
    {"huge-plain.pbm", [] { return QByteArray("P1\n# made by hand\n30000 30000\n") + QByteArray(200, '1'); }},
    {"huge.xbm", [] {
         return QByteArray("#define h_width 30000\n#define h_height 30000\nstatic char h_bits[] = {\n0x00, 0xff };\n");
     }},
    {"huge.xpm", [] {
         return QByteArray("/* XPM */\nstatic char *h[] = {\n\"30000 30000 1 1\",\n\"a c #ff0000\",\n\"aaaa\"};\n");
     }},
};

QByteArray RvHostileFiles::paddedArithmetic()
{
    QImage flat(8, 8, QImage::Format_Grayscale8);
    flat.fill(90);
    const QByteArray jpeg = declaring(encode(flat, true), 65500, 65500);
    return jpeg + QByteArray(262 * 1024 - jpeg.size(), '\0');
}

namespace {

// A TIFF of one grey strip that is a progressive JPEG of 99 scans of a
// `side` x `side` picture, whose coded data end at once.
QByteArray progressiveStrip(int side)
{
    QImage flat(64, 64, QImage::Format_Grayscale8);
    flat.fill(200);
    const QByteArray strip = declaring(encode(flat, false, manyScans(1, 99)), side, side);
    return RvTiffBytes::jpegStrips(QSize(side, side), side, {strip},
                                   {{258, 3, {8}}, {262, 3, {1}}, {277, 3, {1}}, {530, 3, {1, 1}}});
}

// A 4000x16000 grey TIFF of 1,000 JPEG strips that all point at the bytes
// of one: every strip is sound, the file holds a thousandth of the picture.
QByteArray sharedStrips()
{
    QImage flat(4000, 16, QImage::Format_Grayscale8);
    flat.fill(60);
    QByteArray strip;
    QBuffer buffer(&strip);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(flat);
    const QList<quint64> offsets(1000, 8), counts(1000, quint64(strip.size()));
    return RvTiffBytes::jpegStrips(QSize(4000, 16000), 16, {strip},
                                   {{258, 3, {8}}, {262, 3, {1}}, {277, 3, {1}}, {530, 3, {1, 1}}, {273, 4, offsets},
                                    {279, 4, counts}});
}

// 16-bit grey, about 130 KB: the deflated rows at the best ratio there is.
QByteArray greyPng16()
{
    const int width = 8192, height = 8191;
    const QByteArray rows(qsizetype(height) * (1 + 2 * width), '\0');
    return pngHeader(width, height, 16, 0) + pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", {});
}

// 16-bit grey of 6000x4500 whose levels vary across and down, 12 bits of
// them significant: its reduced read scales as it decodes.
QByteArray greyPng16Shaded()
{
    const int width = 6000, height = 4500;
    QByteArray rows;
    rows.reserve(qsizetype(height) * (1 + 2 * width));
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x) {
            const quint16 level = quint16(x * 10 + y * 3 + (x / 7 % 2) * 4000);
            rows += char(level >> 8);
            rows += char(level & 0xff);
        }
    }
    return pngHeader(width, height, 16, 0) + pngChunk("sBIT", "\x0c") + pngChunk("IDAT", qCompress(rows, 1).mid(4))
           + pngChunk("IEND", {});
}

// 8-bit RGB of 6000x6000, which the PNG reader scales as it decodes.
QByteArray rgbPng8()
{
    const int width = 6000, height = 6000;
    const QByteArray rows(qsizetype(height) * (1 + 3 * width), '\0');
    return pngHeader(width, height, 8, 2) + pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", {});
}

// 8192x8192 in runs of 255 pixels, two colours.
QByteArray bigRleBmp()
{
    QByteArray row;
    for (int x = 0; x + 255 <= 8192; x += 255)
        row += QByteArray("\xff", 1) + char((x / 255) % 2);
    row += QByteArray("\x20\x01\x00\x00", 4);
    QByteArray pixels;
    for (int y = 0; y < 8192; ++y)
        pixels += row;
    return bmp(8192, 8192, 8, 1, pixels + QByteArray("\x00\x01", 2));
}

} // namespace

const std::vector<RvHostileFile> RvHostileFiles::costlyStrips = {
    {"arithmetic-65500-padded.jpg", paddedArithmetic},
    {"shared-strips.tif", sharedStrips},
    {"progressive-strip-8000.tif", [] { return progressiveStrip(8000); }},
    {"progressive-strip-16000.tif", [] { return progressiveStrip(16000); }},
};

QByteArray RvHostileFiles::bigTiff(quint32 width, quint32 height, quint16 bits, quint16 samples, quint16 photometric,
                                   quint16 compression, quint16 orientation)
{
    RvTiffBytes::Picture layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerSample = bits;
    layout.samples = samples;
    layout.alpha = samples == 4;
    layout.photometric = photometric;
    layout.compression = compression;
    layout.orientation = orientation;
    layout.rowsPerStrip = 64;
    const qsizetype rowBytes = (qsizetype(width) * bits * samples + 7) / 8;
    // Rows of a few shades, so that a turn and a scaling have work to do.
    QByteArray strip;
    for (int y = 0; y < 64; ++y) {
        QByteArray row(rowBytes, '\0');
        for (qsizetype x = 0; x < rowBytes; x += 128)
            std::fill(row.begin() + x, row.begin() + std::min(rowBytes, x + 64), char(0x5a + y));
        strip += row;
    }
    layout.strips = {compression == 8 ? RvTiffBytes::deflated(strip) : RvTiffBytes::packBits(strip)};
    return RvTiffBytes::picture(layout);
}

const std::vector<RvHostileFile> RvHostileFiles::bigPictures = {
    {"grey16-8192.png", greyPng16},
    {"rgba8-8192x6144.tif", [] { return bigTiff(8192, 6144, 8, 4, 2, 8); }},
    {"rgba16-4096x6144.tif", [] { return bigTiff(4096, 6144, 16, 4, 2, 8); }},
    {"palette-8192.tif", [] { return bigTiff(8192, 8192, 8, 1, 3, 8); }},
    {"packbits-8192.tif", [] { return bigTiff(8192, 8192, 8, 1, 1, 32773); }},
    {"rle-8192.bmp", bigRleBmp},
    {"grey16-shaded.png", greyPng16Shaded},
    {"rgb8-6000.png", rgbPng8},
    // A last strip of fewer rows, and 16-bit grey.
    {"palette-8192x8190.tif", [] { return bigTiff(8192, 8190, 8, 1, 3, 8); }},
    {"grey16-8192x4100.tif", [] { return bigTiff(8192, 4100, 16, 1, 1, 32773); }},
    {"rgba8-16384.tif", [] { return bigTiff(16384, 16384, 8, 4, 2, 8); }},
    {"bilevel-16384.tif", [] { return bigTiff(16384, 16384, 1, 1, 0, 32773); }},
    {"bilevel-16384-turned.tif", [] { return bigTiff(16384, 16384, 1, 1, 0, 32773, 6); }},
};
