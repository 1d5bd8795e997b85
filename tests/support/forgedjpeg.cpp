/*
 * Drives libjpeg in memory to write JPEG files, and edits their marker bytes. Each libjpeg object
 * reports errors through a Failure whose handler longjmps back to the setjmp in the calling
 * function, which destroys the objects, frees the output buffer and returns an empty array;
 * messages are dropped. encode turns a QImage into rows for encodeRows, rescanned moves existing
 * coefficients into new scans without decoding them, and the Script builders make the scan lists
 * that useScript hands to the compressor.
 */
#include "support/forgedjpeg.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace {

struct Failure
{
    // pub comes first, so libjpeg's err pointer can be cast back to the Failure in fail().
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void fail(j_common_ptr info)
{
    // Never returns to libjpeg: control goes back to the setjmp of the caller.
    longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

void quiet(j_common_ptr)
{
}

jpeg_error_mgr* failures(Failure* failure)
{
    jpeg_std_error(&failure->pub);
    failure->pub.error_exit = fail;
    // Warnings would otherwise be printed; here they are dropped.
    failure->pub.output_message = quiet;
    return &failure->pub;
}

void useScript(j_compress_ptr info, const RvForgedJpeg::Script& script)
{
    // An empty script keeps the scans that jpeg_set_defaults or the copied parameters chose.
    if (script.empty())
        return;
    // libjpeg keeps this pointer, so the script must live until compression ends; both callers
    // hold it for the whole call.
    info->scan_info = script.data();
    info->num_scans = int(script.size());
}

QByteArray taken(unsigned char* buffer, unsigned long size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied first and then freed here.
    std::free(buffer);
    return bytes;
}

jpeg_scan_info scan(int component, int ss, int se, int ah, int al)
{
    // One component; Ss to Se is the coefficient range, Ah the bit sent before and Al the bit sent
    // now.
    jpeg_scan_info info{};
    info.comps_in_scan = 1;
    info.component_index[0] = component;
    info.Ss = ss;
    info.Se = se;
    info.Ah = ah;
    info.Al = al;
    return info;
}

jpeg_scan_info dcScan(int components, int ah, int al)
{
    jpeg_scan_info info = scan(0, 0, 0, ah, al);
    info.comps_in_scan = components;
    // The DC scan interleaves the components: for 3, indexes 0, 1 and 2.
    for (int c = 0; c < components; ++c)
        info.component_index[c] = c;
    return info;
}

} // namespace

QByteArray RvForgedJpeg::encode(const QImage& picture, bool arithmetic, const Script& script, bool cmyk)
{
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    // CMYK input is also converted to RGB, since its four bytes are derived from the RGB ones.
    const QImage pixels = grey ? picture : picture.convertToFormat(QImage::Format_RGB888);
    const int components = grey ? 1 : cmyk ? 4 : 3;
    return encodeRows(pixels.width(), pixels.height(), components, arithmetic, script, [&](int y, uchar* row) {
        const uchar* line = pixels.constScanLine(y);
        if (!cmyk) {
            std::copy(line, line + pixels.width() * components, row);
            return;
        }
        for (int x = 0; x < pixels.width(); ++x) {
            const uchar* rgb = line + 3 * x;
            // For (200, 100, 0): k = 200, and out is 255, 127, 0, 200.
            const uchar k = std::max({rgb[0], rgb[1], rgb[2]});
            uchar* out = row + 4 * x;
            for (int i = 0; i < 3; ++i)
                out[i] = k ? uchar(255 * rgb[i] / k) : 0; // inverted, as Adobe writes it
            out[3] = k;
        }
    });
}

QByteArray RvForgedJpeg::encodeRows(int width, int height, int components, bool arithmetic, const Script& script,
                                    const std::function<void(int, uchar*)>& row)
{
    // One row buffer is reused for every scanline.
    std::vector<uchar> line(size_t(width) * components);
    jpeg_compress_struct info;
    Failure failure;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = failures(&failure);
    // buffer is still null until jpeg_mem_dest, so freeing it in the handler is harmless.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Defaults must follow the colour space, which they read, and precede the settings that
    // override them.
    jpeg_set_defaults(&info);
    info.arith_code = arithmetic ? TRUE : FALSE;
    useScript(&info, script);
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by one on each write, so `row` receives y = 0, 1, 2 and so on.
    while (info.next_scanline < info.image_height) {
        row(int(info.next_scanline), line.data());
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return taken(buffer, size);
}

QByteArray RvForgedJpeg::rescanned(const QByteArray& jpeg, bool arithmetic, const Script& script)
{
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    Failure failure;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Both objects share one manager, so an error in either jumps to the same handler.
    in.err = out.err = failures(&failure);
    // Both are created before setjmp, so the handler always destroys created objects.
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    // APP1 segments up to 0xffff bytes are kept so they can be copied to the output.
    jpeg_save_markers(&in, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.arith_code = arithmetic ? TRUE : FALSE;
    // Huffman tables are rebuilt for the new scans; arithmetic coding has no tables to optimize.
    out.optimize_coding = arithmetic ? FALSE : TRUE;
    useScript(&out, script);
    jpeg_write_coefficients(&out, coefficients);
    // Extra markers are written after jpeg_write_coefficients and before finishing, where libjpeg
    // accepts them.
    for (jpeg_saved_marker_ptr marker = in.marker_list; marker; marker = marker->next)
        jpeg_write_marker(&out, marker->marker, marker->data, marker->data_length);
    jpeg_finish_compress(&out);
    // The input is finished only after the output, because the coefficient arrays it owns are read
    // while compressing.
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    return taken(buffer, size);
}

RvForgedJpeg::Script RvForgedJpeg::manyScans(int components, int count)
{
    // libjpeg allows successive approximation down from bit 10.
    const int steps = 11;
    Script script{dcScan(components, 0, 0)};
    for (int k = 1; k < 64; ++k) {
        for (int c = 0; c < components; ++c) {
            // With count 5 and one component: after the DC scan, levels = min(11, 4) = 4, giving
            // scans at Al 3, 2, 1, 0; then levels is 0 and the script returns.
            const int levels = std::min<int>(steps, count - int(script.size()));
            if (levels <= 0)
                return script;
            // The first scan of coefficient k sends its top bits down to Al = levels - 1, and each
            // refinement lowers Al by one.
            script.push_back(scan(c, k, k, 0, levels - 1));
            for (int al = levels - 2; al >= 0; --al)
                script.push_back(scan(c, k, k, al + 1, al));
        }
    }
    return script;
}

RvForgedJpeg::Script RvForgedJpeg::bandedScans(int components, int bands)
{
    Script script{dcScan(components, 0, 1)};
    // With 3 bands the bounds are 1, 22, 43 and 64, giving the ranges 1 to 21, 22 to 42 and 43 to
    // 63.
    auto band = [bands](int b) { return 1 + 63 * b / bands; };
    for (int c = 0; c < components; ++c) {
        for (int b = 0; b < bands; ++b)
            script.push_back(scan(c, band(b), band(b + 1) - 1, 0, 1));
    }
    // Refines bit 0 of the DC coefficients, whose first scan stopped at Al 1.
    script.push_back(dcScan(components, 1, 0));
    for (int c = 0; c < components; ++c) {
        for (int b = 0; b < bands; ++b)
            script.push_back(scan(c, band(b), band(b + 1) - 1, 1, 0));
    }
    return script;
}

RvForgedJpeg::Script RvForgedJpeg::refinementScans(int components, int refinements)
{
    Script script{dcScan(components, 0, 0)};
    for (int c = 0; c < components; ++c)
        script.push_back(scan(c, 1, 63, 0, refinements));
    for (int al = refinements - 1; al >= 0; --al) {
        for (int c = 0; c < components; ++c)
            script.push_back(scan(c, 1, 63, al + 1, al));
    }
    return script;
}

RvForgedJpeg::Script RvForgedJpeg::libjpegScript(int components)
{
    jpeg_compress_struct info;
    Failure failure;
    info.err = failures(&failure);
    jpeg_create_compress(&info);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    // jpeg_simple_progression leaves scan_info in libjpeg's memory, so it is copied before destroy
    // frees it.
    const Script script(info.scan_info, info.scan_info + info.num_scans);
    jpeg_destroy_compress(&info);
    return script;
}

QByteArray RvForgedJpeg::segment(int marker, const QByteArray& data)
{
    QByteArray bytes("\xff");
    bytes.append(char(marker));
    // The length counts its own two bytes but not the marker: 10 data bytes give 0x00 0x0c.
    bytes.append(char((data.size() + 2) >> 8)).append(char((data.size() + 2) & 0xff));
    return bytes + data;
}

QByteArray RvForgedJpeg::inserted(QByteArray jpeg, const QByteArray& segments, int scan)
{
    // Starting at 2 skips the start marker, so scan 0 inserts right after it.
    qsizetype pos = 2;
    for (int n = 0; n < scan && pos >= 0; ++n)
        pos = jpeg.indexOf("\xff\xda", n == 0 ? 2 : pos + 2);
    if (pos < 0)
        return QByteArray();
    return jpeg.insert(pos, segments);
}

QByteArray RvForgedJpeg::declaring(QByteArray jpeg, int width, int height)
{
    for (qsizetype pos = 2; pos + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[pos + 1]);
        // These are the frame markers: 0xc4, 0xc8 and 0xcc are excluded from the 0xc0 to 0xcf
        // range.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            // In a frame, height sits at pos + 5 and width at pos + 7, after the marker, the
            // length and the precision byte.
            qToBigEndian<quint16>(quint16(height), jpeg.data() + pos + 5);
            qToBigEndian<quint16>(quint16(width), jpeg.data() + pos + 7);
            return jpeg;
        }
        // Steps to the next marker by the segment's length, plus the two marker bytes.
        pos += 2 + qFromBigEndian<quint16>(jpeg.constData() + pos + 2);
    }
    return QByteArray();
}

int RvForgedJpeg::scans(const QByteArray& jpeg)
{
    // Coded data stuffs a zero after every 0xff, so each start of scan is a
    // marker.
    int count = 0;
    for (qsizetype pos = jpeg.indexOf("\xff\xda"); pos >= 0; pos = jpeg.indexOf("\xff\xda", pos + 2))
        ++count;
    return count;
}
