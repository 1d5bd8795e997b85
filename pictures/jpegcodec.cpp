#include "pictures/jpegcodec.h"

#include <QColorSpace>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QTransform>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <jpeglib.h>

// libjpeg reports errors by a long jump back into the function that started
// the work. Every C++ object that must survive one lives in a Job made before
// the jump target, and none is alive inside the library calls.

namespace {

// Legitimate progressive files have about ten scans; thousands of tiny scans
// would each walk the whole picture.
constexpr int maximumScans = 500;

// Every scan walks all the blocks of its components, whatever little data it
// holds, so the work of a file is counted in blocks visited. Real encoders
// visit each block at most about twenty times (libjpeg's own script for grey
// pictures six times). A file may spend six visits a block and 64 for each
// of its bytes, up to forty a block: a photo has far more than a byte a
// block, a blank Huffman-coded picture an eighth. Pictures of a few
// megapixels may always spend forty.
constexpr qint64 visitsForAnyFile = qint64(2) << 20;
constexpr qint64 visitsPerBlock = 6;
constexpr qint64 visitsPerByte = 64;
constexpr qint64 mostVisitsPerBlock = 40;
// A file of several scans has the decoder hold every coefficient at once, 128
// bytes a block, all cleared before the first scan: beyond 64 MB of them, a
// file must hold a byte for every 32 blocks. Huffman coding spends a bit a
// block on DC values alone; a picture of any detail, arithmetic coded, a byte
// for a few blocks.
constexpr qint64 heldBlocksForAnyFile = qint64(512) << 10;
constexpr qint64 heldBlocksPerByte = 32;

struct ErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool encoderFailed;
};

void errorExit(j_common_ptr info)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    if (!info->is_decompressor)
        manager->encoderFailed = true;
    longjmp(manager->jump, 1);
}

void quietMessage(j_common_ptr)
{
}

struct Progress
{
    jpeg_progress_mgr pub;
    qint64 fileBytes = 0;
    qint64 allowedVisits = std::numeric_limits<qint64>::max();
    qint64 visits = 0;
    int scan = 0;
};

qint64 blocksOf(const jpeg_component_info& component)
{
    return qint64(component.width_in_blocks) * component.height_in_blocks;
}

// Called before every step of the input: a scan is counted, and refused, as
// soon as its header has been read, before any of its blocks are visited.
void countWork(j_common_ptr info)
{
    j_decompress_ptr decoder = reinterpret_cast<j_decompress_ptr>(info);
    Progress* progress = reinterpret_cast<Progress*>(info->progress);
    if (decoder->input_scan_number == progress->scan)
        return;
    progress->scan = decoder->input_scan_number;
    if (decoder->input_scan_number > maximumScans)
        errorExit(info);
    for (int i = 0; i < decoder->comps_in_scan; ++i)
        progress->visits += blocksOf(*decoder->cur_comp_info[i]);
    if (progress->visits > progress->allowedVisits)
        errorExit(info);
}

// The visits a file of the decoder's picture and its own size may spend;
// refuses the file when the coefficients it would have held pass its size.
void boundWork(j_decompress_ptr info)
{
    Progress* progress = reinterpret_cast<Progress*>(info->progress);
    qint64 blocks = 0;
    for (int c = 0; c < info->num_components; ++c)
        blocks += blocksOf(info->comp_info[c]);
    if (jpeg_has_multiple_scans(info)
        && blocks > std::max(heldBlocksForAnyFile, progress->fileBytes * heldBlocksPerByte))
        errorExit(reinterpret_cast<j_common_ptr>(info));
    // (Beyond one byte a block the cap holds anyway.)
    const qint64 byData = blocks * visitsPerBlock + std::min(progress->fileBytes, blocks) * visitsPerByte;
    progress->allowedVisits = std::max(visitsForAnyFile, std::min(byData, blocks * mostVisitsPerBlock));
}

struct Source
{
    jpeg_source_mgr pub;
    QIODevice* device;
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr)
{
}

boolean fillInput(j_decompress_ptr info)
{
    Source* source = reinterpret_cast<Source*>(info->src);
    qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), sizeof source->buffer);
    if (count <= 0) {
        // A file that ends early ends as if complete, as the toolkit reads it.
        source->buffer[0] = 0xff;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = size_t(count);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    Source* source = reinterpret_cast<Source*>(info->src);
    if (count <= 0)
        return;
    while (count > long(source->pub.bytes_in_buffer)) {
        count -= long(source->pub.bytes_in_buffer);
        fillInput(info);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr)
{
}

struct Destination
{
    jpeg_destination_mgr pub;
    QByteArray* bytes;
};

void initDestination(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    destination->bytes->resize(1 << 20);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(destination->bytes->data());
    destination->pub.free_in_buffer = size_t(destination->bytes->size());
}

boolean growDestination(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    QByteArray* bytes = destination->bytes;
    const qsizetype used = bytes->size();
    if (used > (qsizetype(1) << 30))
        errorExit(reinterpret_cast<j_common_ptr>(info));
    bytes->resize(used * 2);
    destination->pub.next_output_byte = reinterpret_cast<JOCTET*>(bytes->data()) + used;
    destination->pub.free_in_buffer = size_t(bytes->size() - used);
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    Destination* destination = reinterpret_cast<Destination*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - qsizetype(destination->pub.free_in_buffer));
}

// What the toolkit's reader keeps of a file besides its pixels, and gives
// its writer to store again.
struct Metadata
{
    QMap<QString, QString> texts;
    QByteArray exif;
    QByteArray icc;
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;

    void take(j_decompress_ptr info)
    {
        for (jpeg_saved_marker_ptr marker = info->marker_list; marker; marker = marker->next) {
            const char* data = reinterpret_cast<const char*>(marker->data);
            const int length = int(marker->data_length);
            if (marker->marker == JPEG_COM) {
                const QString comment = QString::fromUtf8(data, length);
                const int separator = int(comment.indexOf(QLatin1String(": ")));
                if (separator == -1 || comment.indexOf(QLatin1Char(' ')) < separator)
                    texts.insert(QStringLiteral("Description"), comment);
                else
                    texts.insert(comment.left(separator), comment.mid(separator + 2));
            } else if (marker->marker == JPEG_APP0 + 1) {
                exif.append(data, length);
            } else if (marker->marker == JPEG_APP0 + 2) {
                if (length > 128 + 4 + 14 && std::strcmp(data, "ICC_PROFILE") == 0)
                    icc.append(data + 14, length - 14);
            }
        }
        densityUnit = info->density_unit;
        xDensity = info->X_density;
        yDensity = info->Y_density;
        turn = RvJpegCodec::orientation(exif);
    }

    void applyTo(QImage& image) const
    {
        if (densityUnit == 1) {
            image.setDotsPerMeterX(int(100. * xDensity / 2.54));
            image.setDotsPerMeterY(int(100. * yDensity / 2.54));
        } else if (densityUnit == 2) {
            image.setDotsPerMeterX(int(100. * xDensity));
            image.setDotsPerMeterY(int(100. * yDensity));
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            image.setText(it.key(), it.value());
        if (!icc.isEmpty())
            image.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
};

// What the encoder writes besides the rows, prepared before it starts.
struct Markers
{
    QByteArrayList comments;
    QByteArrayList icc;
    int densityUnit = 1;
    int xDensity = 72;
    int yDensity = 72;

    explicit Markers(const Metadata& metadata)
    {
        // Through a picture, so that the densities round as the writer's do.
        QImage probe(1, 1, QImage::Format_Grayscale8);
        metadata.applyTo(probe);
        const double dpmX = probe.dotsPerMeterX(), dpmY = probe.dotsPerMeterY();
        const double inch = std::abs(dpmX * 2.54 / 100. - std::round(dpmX * 2.54 / 100.))
                            + std::abs(dpmY * 2.54 / 100. - std::round(dpmY * 2.54 / 100.));
        const double cm = (std::abs(dpmX / 100. - std::round(dpmX / 100.))
                           + std::abs(dpmY / 100. - std::round(dpmY / 100.))) * 2.54;
        if (inch < cm) {
            densityUnit = 1;
            xDensity = int(std::round(dpmX * 2.54 / 100.));
            yDensity = int(std::round(dpmY * 2.54 / 100.));
        } else {
            densityUnit = 2;
            xDensity = (probe.dotsPerMeterX() + 50) / 100;
            yDensity = (probe.dotsPerMeterY() + 50) / 100;
        }
        for (const QString& key : probe.textKeys()) {
            QByteArray comment = key.toUtf8();
            if (!comment.isEmpty())
                comment += ": ";
            comment += probe.text(key).toUtf8();
            comment.truncate(65530);
            comments.append(comment);
        }
        const QByteArray profile = probe.colorSpace().iccProfile();
        const QByteArray signature("ICC_PROFILE", 12);
        const int chunk = 65533 - int(signature.size()) - 2;
        const int count = int((profile.size() + chunk - 1) / chunk);
        for (int i = 0; i < count && count < 256; ++i) {
            QByteArray block = signature;
            block.append(char(i + 1));
            block.append(char(count));
            block.append(profile.mid(qsizetype(i) * chunk, chunk));
            icc.append(block);
        }
    }
};

struct Decoder
{
    jpeg_decompress_struct info;
    ErrorManager error;
    Source source;
    Progress progress;

    Decoder(QIODevice* device, const RvJpegCodec::Limits& limits)
    {
        std::memset(&info, 0, sizeof info);
        info.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = errorExit;
        error.pub.output_message = quietMessage;
        error.encoderFailed = false;
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = long(limits.workBytes);
        source.device = device;
        source.pub.init_source = initSource;
        source.pub.fill_input_buffer = fillInput;
        source.pub.skip_input_data = skipInput;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = termSource;
        source.pub.bytes_in_buffer = 0;
        source.pub.next_input_byte = nullptr;
        info.src = &source.pub;
        progress.pub.progress_monitor = countWork;
        progress.fileBytes = std::max<qint64>(0, device->size() - device->pos());
        info.progress = &progress.pub;
        jpeg_save_markers(&info, JPEG_COM, 0xffff);
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The toolkit's pixel formats for the decoder's output: grey, colour, and
    // colour from CMYK.
    bool supported() const
    {
        return info.output_components == 1 || info.output_components == 3
               || (info.output_components == 4
                   && (info.out_color_space == JCS_CMYK || info.out_color_space == JCS_EXT_BGRA));
    }
};

// The toolkit's conversion of (inverted, as Adobe writes it) CMYK.
void cmykToRgb(const JSAMPLE* in, QRgb* out, JDIMENSION width)
{
    for (JDIMENSION i = 0; i < width; ++i, in += 4) {
        const int k = in[3];
        out[i] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

void rgbRow(const QRgb* in, JSAMPLE* out, JDIMENSION width)
{
    for (JDIMENSION i = 0; i < width; ++i) {
        out[3 * i] = JSAMPLE(qRed(in[i]));
        out[3 * i + 1] = JSAMPLE(qGreen(in[i]));
        out[3 * i + 2] = JSAMPLE(qBlue(in[i]));
    }
}

struct ReadJob
{
    QImage image;
    Metadata metadata;
};

// Decodes into job->image; false on any error or limit.
bool decode(Decoder& decoder, const QSize& size, const RvJpegCodec::Limits& limits, ReadJob* job)
{
    j_decompress_ptr info = &decoder.info;
    if (setjmp(decoder.error.jump))
        return false;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    boundWork(info);
    job->metadata.take(info);
    if (size.isValid()) {
        // The scaled size applies before the turn, so a turned photo is
        // decoded at the transposed size to come out as asked.
        int width = size.width(), height = size.height();
        if (job->metadata.turn & QImageIOHandler::TransformationRotate90)
            std::swap(width, height);
        const double factor = std::min(double(info->image_width) / width, double(info->image_height) / height);
        info->scale_num = JDIMENSION(qBound(1, int(std::ceil(8 / factor)), 8));
        info->scale_denom = 8;
    }
    if (info->out_color_space == JCS_RGB)
        info->out_color_space = JCS_EXT_BGRA; // straight into 32-bit pixels
    jpeg_calc_output_dimensions(info);
    if (!decoder.supported())
        return false;
    const bool grey = info->output_components == 1;
    const qint64 bytes = qint64(info->output_width) * info->output_height * (grey ? 1 : 4);
    if (bytes > limits.imageBytes)
        return false;
    job->image = QImage(int(info->output_width), int(info->output_height),
                        grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (job->image.isNull())
        return false;
    const bool cmyk = info->out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                        info->output_width * 4, 1)
                              : nullptr;
    jpeg_start_decompress(info);
    uchar* const pixels = job->image.bits();
    const qsizetype stride = job->image.bytesPerLine();
    while (info->output_scanline < info->output_height) {
        const JDIMENSION y = info->output_scanline;
        if (cmyk) {
            jpeg_read_scanlines(info, cmykRow, 1);
            cmykToRgb(cmykRow[0], reinterpret_cast<QRgb*>(pixels + y * stride), info->output_width);
        } else {
            JSAMPROW rows[16];
            const JDIMENSION count = std::min<JDIMENSION>(16, info->output_height - y);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels + (y + i) * stride;
            jpeg_read_scanlines(info, rows, count);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

struct Encoder
{
    jpeg_compress_struct info;
    Destination destination;

    Encoder(ErrorManager* error, QByteArray* bytes)
    {
        std::memset(&info, 0, sizeof info);
        info.err = &error->pub;
        jpeg_create_compress(&info);
        destination.bytes = bytes;
        destination.pub.init_destination = initDestination;
        destination.pub.empty_output_buffer = growDestination;
        destination.pub.term_destination = termDestination;
        info.dest = &destination.pub;
    }
    ~Encoder() { jpeg_destroy_compress(&info); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

struct TranscodeJob
{
    Metadata metadata;
    QByteArray* bytes;
    // Rows on their way to the encoder, and a turned photo's whole picture
    // (allocated so that a failure is a refusal).
    QByteArray rows;
    std::unique_ptr<JSAMPLE, decltype(&std::free)> picture{nullptr, &std::free};
    QByteArray cmyk;
    QByteArrayList comments;
    QByteArrayList icc;
    int densityUnit = 1, xDensity = 72, yDensity = 72;
};

void prepareMarkers(TranscodeJob* job)
{
    const Markers markers(job->metadata);
    job->comments = markers.comments;
    job->icc = markers.icc;
    job->densityUnit = markers.densityUnit;
    job->xDensity = markers.xDensity;
    job->yDensity = markers.yDensity;
}

// Reads up to `wanted` rows into `rows` as the encoder takes them: grey, or
// three bytes a pixel.
JDIMENSION readRows(j_decompress_ptr in, TranscodeJob* job, JSAMPROW* rows, JDIMENSION wanted)
{
    if (in->out_color_space != JCS_CMYK)
        return jpeg_read_scanlines(in, rows, wanted);
    JSAMPROW row = reinterpret_cast<JSAMPLE*>(job->cmyk.data());
    const JDIMENSION count = jpeg_read_scanlines(in, &row, 1);
    QRgb* converted = reinterpret_cast<QRgb*>(job->cmyk.data()) + in->output_width;
    cmykToRgb(row, converted, in->output_width);
    rgbRow(converted, rows[0], in->output_width);
    return count;
}

void mirrorRow(JSAMPLE* row, JDIMENSION width, int depth)
{
    for (JDIMENSION left = 0, right = width - 1; left < right; ++left, --right) {
        for (int k = 0; k < depth; ++k)
            std::swap(row[left * depth + k], row[right * depth + k]);
    }
}

// Rows `first` to `first + count` of the held picture (`width` x `height`,
// `depth` bytes a pixel) turned as the toolkit's automatic turning does:
// mirrored and flipped first, then turned a quarter clockwise.
void turnedRows(const JSAMPLE* picture, JDIMENSION width, JDIMENSION height, int depth,
                QImageIOHandler::Transformations turn, JDIMENSION first, JDIMENSION count, JSAMPROW* rows)
{
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    const qsizetype stride = qsizetype(width) * depth;
    if (!(turn & QImageIOHandler::TransformationRotate90)) {
        for (JDIMENSION r = 0; r < count; ++r) {
            const JDIMENSION y = first + r;
            std::memcpy(rows[r], picture + (flip ? height - 1 - y : y) * stride, size_t(stride));
            if (mirror)
                mirrorRow(rows[r], width, depth);
        }
        return;
    }
    // Output row y is a column of the picture, its pixels from the bottom
    // up (from the top down when flipped); the strip's columns lie side by
    // side in each picture row.
    for (JDIMENSION x = 0; x < height; ++x) {
        const JSAMPLE* line = picture + (flip ? x : height - 1 - x) * stride;
        for (JDIMENSION r = 0; r < count; ++r) {
            const JDIMENSION column = mirror ? width - 1 - (first + r) : first + r;
            std::memcpy(rows[r] + qsizetype(x) * depth, line + qsizetype(column) * depth, size_t(depth));
        }
    }
}

RvJpegCodec::Transcoding stream(Decoder& decoder, Encoder& encoder, int quality, const RvJpegCodec::Limits& limits,
                                TranscodeJob* job)
{
    j_decompress_ptr in = &decoder.info;
    j_compress_ptr out = &encoder.info;
    if (setjmp(decoder.error.jump))
        return decoder.error.encoderFailed ? RvJpegCodec::EncodingFailed : RvJpegCodec::NotAPicture;
    if (jpeg_read_header(in, TRUE) != JPEG_HEADER_OK)
        return RvJpegCodec::NotAPicture;
    boundWork(in);
    job->metadata.take(in);
    jpeg_calc_output_dimensions(in);
    if (!decoder.supported())
        return RvJpegCodec::NotAPicture;
    // The whole picture is never held in four bytes a pixel, but what it
    // would take is the limit all the same: the time to code it follows its
    // size.
    const bool grey = in->output_components == 1;
    const JDIMENSION width = in->output_width, height = in->output_height;
    if (qint64(width) * height * (grey ? 1 : 4) > limits.imageBytes)
        return RvJpegCodec::NotAPicture;
    const int depth = grey ? 1 : 3;
    const QImageIOHandler::Transformations turn = job->metadata.turn;
    // Rows come out top down; any turn but a mirror needs the whole picture
    // before its first row can go to the encoder. It is held once, at its
    // own depth, beside what the decoder holds of a file of several scans.
    const bool held = turn & ~QImageIOHandler::Transformations(QImageIOHandler::TransformationMirror);
    if (held) {
        qint64 bytes = qint64(width) * height * depth;
        if (jpeg_has_multiple_scans(in)) {
            for (int c = 0; c < in->num_components; ++c)
                bytes += blocksOf(in->comp_info[c]) * qint64(sizeof(JBLOCK));
        }
        if (bytes > limits.imageBytes)
            return RvJpegCodec::NotAPicture;
    }
    prepareMarkers(job);

    const bool transposed = turn & QImageIOHandler::TransformationRotate90;
    out->image_width = transposed ? height : width;
    out->image_height = transposed ? width : height;
    out->input_components = depth;
    out->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(out);
    out->density_unit = UINT8(job->densityUnit);
    out->X_density = UINT16(job->xDensity);
    out->Y_density = UINT16(job->yDensity);
    jpeg_set_quality(out, quality < 0 ? 75 : quality, TRUE);
    out->optimize_coding = FALSE;

    if (!grey && in->out_color_space != JCS_CMYK)
        in->out_color_space = JCS_RGB;
    const qsizetype rowBytes = qsizetype(out->image_width) * depth;
    job->rows.resize(rowBytes * 16);
    if (in->out_color_space == JCS_CMYK)
        job->cmyk.resize(qsizetype(width) * 4 * 2);
    JSAMPLE* const strip = reinterpret_cast<JSAMPLE*>(job->rows.data());
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = strip + i * rowBytes;
    jpeg_start_decompress(in);
    if (held) {
        job->picture.reset(static_cast<JSAMPLE*>(std::malloc(size_t(width) * height * depth)));
        JSAMPLE* const picture = job->picture.get();
        if (!picture)
            return RvJpegCodec::NotAPicture;
        while (in->output_scanline < height) {
            JSAMPROW lines[16];
            const JDIMENSION wanted = std::min<JDIMENSION>(16, height - in->output_scanline);
            for (JDIMENSION i = 0; i < wanted; ++i)
                lines[i] = picture + (in->output_scanline + i) * qsizetype(width) * depth;
            readRows(in, job, lines, wanted);
        }
        // The decoder's coefficients go before the encoder starts.
        jpeg_finish_decompress(in);
    }
    jpeg_start_compress(out, TRUE);
    for (const QByteArray& comment : std::as_const(job->comments))
        jpeg_write_marker(out, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                          unsigned(comment.size()));
    // The toolkit's quarter turn keeps no colour space, so its writer
    // stored no profile for such a photo; neither does this one.
    if (!grey && !transposed) {
        for (const QByteArray& block : std::as_const(job->icc))
            jpeg_write_marker(out, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(block.constData()),
                              unsigned(block.size()));
    }
    while (out->next_scanline < out->image_height) {
        JDIMENSION count = std::min<JDIMENSION>(16, out->image_height - out->next_scanline);
        if (held) {
            turnedRows(job->picture.get(), width, height, depth, turn, out->next_scanline, count, rows);
        } else {
            count = readRows(in, job, rows, count);
            if (turn & QImageIOHandler::TransformationMirror) {
                for (JDIMENSION i = 0; i < count; ++i)
                    mirrorRow(rows[i], width, depth);
            }
        }
        jpeg_write_scanlines(out, rows, count);
    }
    jpeg_finish_compress(out);
    if (!held)
        jpeg_finish_decompress(in);
    return RvJpegCodec::Transcoded;
}

} // namespace

QImage RvJpegCodec::read(QIODevice* device, const QSize& size, const Limits& limits)
{
    ReadJob job;
    {
        Decoder decoder(device, limits);
        if (!decode(decoder, size, limits, &job))
            return QImage();
    }
    QImage& image = job.image;
    job.metadata.applyTo(image);
    if (size.isValid()) {
        QSize decoded = size;
        if (job.metadata.turn & QImageIOHandler::TransformationRotate90)
            decoded.transpose();
        if (image.size() != decoded)
            image = image.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    turn(image, job.metadata.turn);
    return image;
}

RvJpegCodec::Transcoding RvJpegCodec::transcode(QIODevice* device, int quality, const Limits& limits,
                                                QByteArray* bytes)
{
    TranscodeJob job;
    job.bytes = bytes;
    Decoder decoder(device, limits);
    Encoder encoder(&decoder.error, bytes);
    const Transcoding result = stream(decoder, encoder, quality, limits, &job);
    if (result != Transcoded)
        bytes->clear();
    return result;
}

QImageIOHandler::Transformations RvJpegCodec::orientation(const QByteArray& exif)
{
    // Up to ten IFDs, forward only, the first orientation tag counts.
    QDataStream stream(exif);
    const int headerLength = 6;
    if (!exif.startsWith(QByteArray("Exif\0\0", 6)) || !stream.device()->seek(headerLength))
        return QImageIOHandler::TransformationNone;
    quint16 order, magic;
    stream >> order;
    if (order == 0x4949)
        stream.setByteOrder(QDataStream::LittleEndian);
    else if (order != 0x4d4d)
        return QImageIOHandler::TransformationNone;
    stream >> magic;
    if (magic != 0x2a)
        return QImageIOHandler::TransformationNone;
    quint32 offset;
    stream >> offset;
    int value = -1;
    for (int n = 0; n < 10 && value < 0; ++n) {
        const qint64 skip = offset - (stream.device()->pos() - headerLength);
        if (skip < 0 || offset + headerLength >= quint64(exif.size()))
            break;
        if (skip != 0 && !stream.device()->seek(offset + headerLength))
            break;
        quint16 entries;
        stream >> entries;
        for (; entries > 0 && stream.status() == QDataStream::Ok; --entries) {
            quint16 tag, type, shortValue, padding;
            quint32 components;
            stream >> tag >> type >> components >> shortValue >> padding;
            if (tag == 0x0112) {
                if (components == 1 && type == 3 && shortValue >= 1 && shortValue <= 8)
                    value = shortValue;
                else
                    value = 0;
                break;
            }
        }
        if (value >= 0)
            break;
        stream >> offset;
        if (stream.status() != QDataStream::Ok || offset == 0)
            break;
    }
    static const QImageIOHandler::Transformations byTag[] = {
        QImageIOHandler::TransformationNone,           QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,         QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,           QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,       QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270};
    return value > 0 ? byTag[value] : QImageIOHandler::TransformationNone;
}

void RvJpegCodec::turn(QImage& image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return;
    if (transformation == QImageIOHandler::TransformationRotate270) {
        image = image.transformed(QTransform().rotate(270));
        return;
    }
    image = std::move(image).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                      transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
}
