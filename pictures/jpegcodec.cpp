#include "pictures/jpegcodec.h"

#include "pictures/largepages.h"

#include <QColorSpace>
#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jpegint.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORVIX_TURN_IN_VECTORS 1
#endif

// libjpeg reports errors by a long jump back into the function that started
// the work. Every C++ object that must survive one lives in a Job made before
// the jump target, and none is alive inside the library calls.

namespace {

// Legitimate progressive files have about ten scans; thousands of tiny scans
// would each walk the whole picture.
constexpr int maximumScans = 500;

// Every scan walks all the blocks of its components, whatever little data it
// holds, so the work of a file is counted in blocks visited, each visit
// weighed by what it costs with no data to decode (see visitWeight). Real
// encoders spend at most about twenty weighed visits a block (libjpeg's own
// script for grey pictures six). A file may spend six a block and 64 for
// each of its bytes, up to forty a block: a photo has far more than a byte a
// block, a blank Huffman-coded picture an eighth. Pictures of a few
// megapixels may always spend forty. Arithmetic coding reads any number of
// blank blocks from almost nothing: such a file may spend at most 1024
// visits a byte, four times what a single scan of a picture of any detail
// spends.
constexpr qint64 visitsForAnyFile = qint64(2) << 20;
constexpr qint64 visitsPerBlock = 6;
constexpr qint64 visitsPerByte = 64;
constexpr qint64 mostVisitsPerBlock = 40;
constexpr qint64 arithmeticVisitsPerByte = 1024;
// A file of several scans has the decoder hold every coefficient at once, 128
// bytes a block, all cleared before the first scan: beyond 64 MB of them, a
// file must hold a byte for every 16 blocks. Huffman coding spends a bit a
// block on DC values alone; a picture of any detail, arithmetic coded, a byte
// for a few blocks.
constexpr qint64 heldBlocksForAnyFile = qint64(512) << 10;
constexpr qint64 heldBlocksPerByte = 16;
// Arithmetic-coded data that ends before its scan does is read on as zeros,
// which after real data decode to blocks of many decisions each (two
// microseconds a block where a blank one takes a hundredth of that): no
// count of blocks tells them from the blank bottom of a photo whose encoder
// dropped its last zero bytes, so what a file decodes after its data ended
// may take this much of the processor in all.
constexpr qint64 afterDataNanoseconds = 250'000'000;
// Real files have a few dozen comment and application segments (a large
// profile or XMP packet a few hundred); libjpeg's own saving of each would
// walk all the saved ones before it.
constexpr int maximumSegments = 4000;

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

struct Source
{
    jpeg_source_mgr pub;
    QIODevice* device;
    // The bytes read from the device, of which bytes_in_buffer are not yet
    // consumed.
    qint64 read = 0;
    JOCTET buffer[64 * 1024];
};

// The bytes the decoder has consumed so far.
qint64 consumed(j_decompress_ptr info)
{
    const Source* source = reinterpret_cast<const Source*>(info->src);
    return source->read - qint64(source->pub.bytes_in_buffer);
}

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
    } else {
        source->read += count;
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

struct Progress
{
    jpeg_progress_mgr pub;
    qint64 fileBytes = 0;
    // Of the comment and application segments met so far: no byte of them
    // pays for any work.
    qint64 segmentBytes = 0;
    // Of all components.
    qint64 blocks = 0;
    bool arithmetic = false;
    qint64 visits = 0;
    int scan = 0;
    // The processor time spent decoding after the data of a scan ended,
    // and when that was last looked at (-1: not after the data).
    qint64 afterData = 0;
    qint64 lastLook = -1;
};

qint64 threadNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Whether the decoder of an arithmetic-coded scan has met a marker before
// the scan's last row (a restart marker is part of the scan).
bool pastTheData(j_decompress_ptr info)
{
    const int marker = info->unread_marker;
    return info->arith_code && marker != 0 && !(marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)
           && info->input_iMCU_row < info->total_iMCU_rows;
}

qint64 blocksOf(const jpeg_component_info& component)
{
    return qint64(component.width_in_blocks) * component.height_in_blocks;
}

// A visit's cost with no data, in visits of a Huffman-coded scan: measured
// with libjpeg-turbo, every kind costs about the same but the arithmetic AC
// refinement, which decodes a decision for each coefficient of its band even
// from nothing (63 coefficients: eight times a DC scan).
qint64 visitWeight(const jpeg_decompress_struct& info)
{
    if (!info.arith_code || info.Ss == 0 || info.Ah == 0)
        return 1;
    return 1 + (info.Se - info.Ss + 1) / 8;
}

// The weighed visits a file of the decoder's picture may spend for its
// first `bytes`.
qint64 allowedVisits(const Progress& progress, qint64 bytes)
{
    bytes = std::max<qint64>(0, bytes - progress.segmentBytes);
    // (Beyond one byte a block the cap holds anyway.)
    const qint64 byData = progress.blocks * visitsPerBlock + std::min(bytes, progress.blocks) * visitsPerByte;
    qint64 allowed = std::min(byData, progress.blocks * mostVisitsPerBlock);
    if (progress.arithmetic)
        allowed = std::min(allowed, bytes * arithmeticVisitsPerByte);
    return std::max(visitsForAnyFile, allowed);
}

// Called before every step of the input: a scan is counted, and refused, as
// soon as its header has been read, before any of its blocks are visited.
// The scans before it must have been paid by the bytes they took: padding
// after the picture pays for none.
void countWork(j_common_ptr info)
{
    j_decompress_ptr decoder = reinterpret_cast<j_decompress_ptr>(info);
    Progress* progress = reinterpret_cast<Progress*>(info->progress);
    if (decoder->input_scan_number == progress->scan) {
        if (!pastTheData(decoder))
            return;
        const qint64 now = threadNanoseconds();
        if (progress->lastLook >= 0)
            progress->afterData += now - progress->lastLook;
        progress->lastLook = now;
        if (progress->afterData > afterDataNanoseconds)
            errorExit(info);
        return;
    }
    progress->lastLook = -1;
    progress->scan = decoder->input_scan_number;
    if (decoder->input_scan_number > maximumScans)
        errorExit(info);
    if (progress->visits > allowedVisits(*progress, std::min(consumed(decoder), progress->fileBytes)))
        errorExit(info);
    qint64 blocks = 0;
    for (int i = 0; i < decoder->comps_in_scan; ++i)
        blocks += blocksOf(*decoder->cur_comp_info[i]);
    progress->visits += blocks * visitWeight(*decoder);
    if (progress->visits > allowedVisits(*progress, progress->fileBytes))
        errorExit(info);
}

// Refuses the file when the coefficients it would have held pass its size.
void boundWork(j_decompress_ptr info)
{
    Progress* progress = reinterpret_cast<Progress*>(info->progress);
    progress->blocks = 0;
    for (int c = 0; c < info->num_components; ++c)
        progress->blocks += blocksOf(info->comp_info[c]);
    progress->arithmetic = info->arith_code;
    const qint64 bytes = std::max<qint64>(0, progress->fileBytes - progress->segmentBytes);
    if (jpeg_has_multiple_scans(info) && progress->blocks > std::max(heldBlocksForAnyFile, bytes * heldBlocksPerByte))
        errorExit(reinterpret_cast<j_common_ptr>(info));
}


void readBytes(j_decompress_ptr info, JOCTET* out, qint64 count)
{
    jpeg_source_mgr* source = info->src;
    while (count > 0) {
        if (source->bytes_in_buffer == 0)
            source->fill_input_buffer(info);
        const size_t step = std::min<size_t>(size_t(count), source->bytes_in_buffer);
        std::memcpy(out, source->next_input_byte, step);
        out += step;
        count -= qint64(step);
        source->next_input_byte += step;
        source->bytes_in_buffer -= step;
    }
}

// Comment and application segments, anywhere in the file, go through a
// processor of our own: each is counted, and those the toolkit keeps are kept
// until the first scan starts.
struct Segments
{
    int count = 0;
    bool keeping = true;
    QList<std::pair<int, QByteArray>> kept;
};

bool keptMarker(int marker)
{
    return marker == JPEG_COM || marker == JPEG_APP0 + 1 || marker == JPEG_APP0 + 2;
}

Segments* segmentsOf(j_decompress_ptr info);

boolean readSegment(j_decompress_ptr info)
{
    Segments* segments = segmentsOf(info);
    if (++segments->count > maximumSegments)
        errorExit(reinterpret_cast<j_common_ptr>(info));
    const int marker = info->unread_marker;
    JOCTET head[14];
    readBytes(info, head, 2);
    const qint64 length = std::max(0, ((head[0] << 8) | head[1]) - 2);
    reinterpret_cast<Progress*>(info->progress)->segmentBytes += 4 + length;
    if (segments->keeping && keptMarker(marker)) {
        segments->kept.append({marker, QByteArray(length, Qt::Uninitialized)});
        readBytes(info, reinterpret_cast<JOCTET*>(segments->kept.last().second.data()), length);
        return TRUE;
    }
    // What libjpeg itself reads of the JFIF and Adobe segments: the
    // densities, and how colour was transformed.
    const qint64 read = std::min<qint64>(length, marker == JPEG_APP0 ? 14 : marker == JPEG_APP0 + 14 ? 12 : 0);
    readBytes(info, head, read);
    if (marker == JPEG_APP0 && read == 14 && std::memcmp(head, "JFIF", 5) == 0) {
        info->saw_JFIF_marker = TRUE;
        info->JFIF_major_version = head[5];
        info->JFIF_minor_version = head[6];
        info->density_unit = head[7];
        info->X_density = UINT16((head[8] << 8) | head[9]);
        info->Y_density = UINT16((head[10] << 8) | head[11]);
    } else if (marker == JPEG_APP0 + 14 && read == 12 && std::memcmp(head, "Adobe", 5) == 0) {
        info->saw_Adobe_marker = TRUE;
        info->Adobe_transform = head[11];
    }
    if (length > read)
        info->src->skip_input_data(info, long(length - read));
    return TRUE;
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

    void take(j_decompress_ptr info, const Segments& segments)
    {
        for (const auto& [marker, bytes] : segments.kept) {
            const char* data = bytes.constData();
            const int length = int(bytes.size());
            if (marker == JPEG_COM) {
                const QString comment = QString::fromUtf8(data, length);
                const int separator = int(comment.indexOf(QLatin1String(": ")));
                if (separator == -1 || comment.indexOf(QLatin1Char(' ')) < separator)
                    texts.insert(QStringLiteral("Description"), comment);
                else
                    texts.insert(comment.left(separator), comment.mid(separator + 2));
            } else if (marker == JPEG_APP0 + 1) {
                exif.append(data, length);
            } else if (marker == JPEG_APP0 + 2) {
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

struct KeptCoefficients;

struct Decoder
{
    jpeg_decompress_struct info;
    ErrorManager error;
    Source source;
    Progress progress;
    Segments segments;
    // Where the decoder keeps its coefficients, when in arrays of ours.
    KeptCoefficients* kept = nullptr;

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
        // Bytes after the picture's data are never decoded: no rule counts them.
        const qint64 start = device->pos();
        progress.fileBytes = std::max<qint64>(0, device->size() - start);
        if (limits.dataBytes > 0)
            progress.fileBytes = std::min(progress.fileBytes, std::max<qint64>(0, limits.dataBytes - start));
        info.progress = &progress.pub;
        info.client_data = this;
        jpeg_set_marker_processor(&info, JPEG_COM, readSegment);
        for (int n = 0; n < 16; ++n)
            jpeg_set_marker_processor(&info, JPEG_APP0 + n, readSegment);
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

Segments* segmentsOf(j_decompress_ptr info)
{
    return &static_cast<Decoder*>(info->client_data)->segments;
}

// Reads the file up to its first scan, bounds its work and takes what the
// toolkit keeps besides the pixels.
bool readHeader(Decoder& decoder, Metadata* metadata)
{
    if (jpeg_read_header(&decoder.info, TRUE) != JPEG_HEADER_OK)
        return false;
    decoder.segments.keeping = false;
    boundWork(&decoder.info);
    metadata->take(&decoder.info, decoder.segments);
    decoder.segments.kept.clear();
    return true;
}

// The coefficients of a file of one scan, decoded once and kept packed, in a
// few bytes a block where the picture has little detail: a picture turned a
// quarter is then made a band of columns at a time from them, only the
// band's blocks turned into pixels, instead of decoding the whole file again
// for each part held. They live in the decoder's arrays of blocks,
// made ours: a row of blocks it has decoded is packed when it moves on to
// the next, and for a band only the band's blocks are unpacked.
struct KeptArray
{
    JDIMENSION blocksPerRow = 0, rows = 0, accessRows = 0;
    // The component, and how many groups of blocks a row is indexed in.
    int component = 0;
    JDIMENSION groups = 0;
    JBLOCKARRAY window = nullptr;
    JDIMENSION windowRow = 0;
    // Whether the window holds decoded rows not yet packed, and how many
    // rows, from the top, are.
    bool written = false;
    JDIMENSION packed = 0;
    // Where each group of each row starts in the packed bytes.
    quint32* index = nullptr;
};

// Blocks of a row found by one entry of the index.
constexpr JDIMENSION keptGroup = 16;

struct KeptCoefficients
{
    KeptArray arrays[MAX_COMPONENTS];
    int count = 0;
    jpeg_memory_mgr library;
    uchar* bytes = nullptr;
    size_t capacity = 0;
    size_t used = 0;
    // Rows of blocks packed, of all there are.
    qint64 packedRows = 0, allRows = 0;
    // Past the capacity, or on the way to pass it: nothing more is packed.
    bool overflowed = false;

    KeptCoefficients() = default;
    KeptCoefficients(const KeptCoefficients&) = delete;
    KeptCoefficients& operator=(const KeptCoefficients&) = delete;
    ~KeptCoefficients() { release(); }
    void release()
    {
        RvLargePages::release(bytes, capacity);
        bytes = nullptr;
    }
};

KeptCoefficients& keptOf(j_common_ptr info)
{
    return *static_cast<Decoder*>(info->client_data)->kept;
}

// Coefficients in the order of rising frequency, where the last non-zero one
// of a photo's block comes early.
constexpr unsigned char zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The most a block takes packed: its count and every coefficient.
constexpr size_t packedBlockBytes = 1 + 64 * sizeof(JCOEF);

// A block as the count of its coefficients up to the last non-zero one, in
// rising frequency, and those coefficients.
uchar* packBlock(const JCOEF* block, uchar* out)
{
    static const JCOEF zeros[63] = {};
    int count = 64;
    if (std::memcmp(block + 1, zeros, sizeof zeros) == 0) {
        count = block[0] != 0;
    } else {
        while (block[zigzag[count - 1]] == 0)
            --count;
    }
    *out++ = uchar(count);
    for (int k = 0; k < count; ++k, out += sizeof(JCOEF))
        std::memcpy(out, &block[zigzag[k]], sizeof(JCOEF));
    return out;
}

const uchar* unpackBlock(const uchar* in, JCOEF* block)
{
    const int count = *in++;
    std::memset(block, 0, sizeof(JBLOCK));
    for (int k = 0; k < count; ++k, in += sizeof(JCOEF))
        std::memcpy(&block[zigzag[k]], in, sizeof(JCOEF));
    return in;
}

void packWindow(KeptCoefficients& kept, KeptArray& array)
{
    array.written = false;
    for (JDIMENSION r = 0; r < array.accessRows && array.windowRow + r < array.rows && !kept.overflowed; ++r) {
        if (kept.capacity - kept.used < size_t(array.blocksPerRow) * packedBlockBytes) {
            kept.overflowed = true;
            return;
        }
        quint32* index = array.index + size_t(array.windowRow + r) * array.groups;
        uchar* out = kept.bytes + kept.used;
        const JBLOCKROW blocks = array.window[r];
        for (JDIMENSION b = 0; b < array.blocksPerRow; ++b) {
            if (b % keptGroup == 0)
                index[b / keptGroup] = quint32(out - kept.bytes);
            out = packBlock(blocks[b], out);
        }
        kept.used = size_t(out - kept.bytes);
        array.packed = array.windowRow + r + 1;
        // A picture whose first eighth already takes more than its share
        // would not fit.
        ++kept.packedRows;
        if (kept.packedRows * 8 >= kept.allRows && double(kept.used) * kept.allRows / kept.packedRows > kept.capacity)
            kept.overflowed = true;
    }
}

jvirt_barray_ptr requestKept(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                             JDIMENSION accessRows)
{
    KeptCoefficients& kept = keptOf(info);
    if (kept.count == MAX_COMPONENTS)
        errorExit(info);
    KeptArray& array = kept.arrays[kept.count];
    array.component = kept.count++;
    array.blocksPerRow = blocksPerRow;
    array.rows = rows;
    array.accessRows = accessRows;
    array.groups = (blocksPerRow + keptGroup - 1) / keptGroup;
    kept.allRows += rows;
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void realizeKept(j_common_ptr info)
{
    KeptCoefficients& kept = keptOf(info);
    kept.library.realize_virt_arrays(info);
    for (int i = 0; i < kept.count; ++i) {
        KeptArray& array = kept.arrays[i];
        array.window = info->mem->alloc_barray(info, JPOOL_IMAGE, array.blocksPerRow, array.accessRows);
        array.index = static_cast<quint32*>(
            info->mem->alloc_large(info, JPOOL_IMAGE, size_t(array.rows) * array.groups * sizeof(quint32)));
    }
}

// Rows [first, first + count) of an array: to be written, cleared (the
// decoder adds up only the coefficients it finds), or to be read, the
// blocks of the columns the decoder makes pixels of.
JBLOCKARRAY accessKept(j_common_ptr info, jvirt_barray_ptr pointer, JDIMENSION first, JDIMENSION count,
                       boolean writable)
{
    KeptCoefficients& kept = keptOf(info);
    KeptArray& array = *reinterpret_cast<KeptArray*>(pointer);
    if (count > array.accessRows || first + count > array.rows)
        errorExit(info);
    if (array.written && !kept.overflowed)
        packWindow(kept, array);
    array.windowRow = first;
    if (writable) {
        // Rows are decoded top down, each once: no row of the index is left
        // out.
        if (first != array.packed && !kept.overflowed)
            errorExit(info);
        for (JDIMENSION r = 0; r < count; ++r)
            std::memset(array.window[r], 0, size_t(array.blocksPerRow) * sizeof(JBLOCK));
        array.written = true;
        return array.window;
    }
    if (kept.overflowed || first + count > array.packed)
        errorExit(info);
    const jpeg_decomp_master* master = reinterpret_cast<j_decompress_ptr>(info)->master;
    const JDIMENSION from = master->first_MCU_col[array.component];
    const JDIMENSION to = std::min(master->last_MCU_col[array.component] + 1, array.blocksPerRow);
    for (JDIMENSION r = 0; r < count && from < to; ++r) {
        const quint32* index = array.index + size_t(first + r) * array.groups;
        JDIMENSION b = from / keptGroup * keptGroup;
        const uchar* in = kept.bytes + index[b / keptGroup];
        for (; b < from; ++b)
            in += 1 + *in * sizeof(JCOEF);
        for (; b < to; ++b)
            in = unpackBlock(in, array.window[r][b]);
    }
    return array.window;
}

// Packs what the decoder wrote last, once the whole file is decoded: false
// when it does not all fit.
bool packedAll(KeptCoefficients& kept)
{
    for (int i = 0; i < kept.count; ++i) {
        if (kept.arrays[i].written && !kept.overflowed)
            packWindow(kept, kept.arrays[i]);
    }
    return !kept.overflowed;
}

// The widest band made from kept coefficients. Each band walks the decoder
// down every row of blocks, at a few misses of the cache a row (about 4 ms a
// band of a picture 16384 high); memory touched for the first time costs
// up to two nanoseconds a byte: between 24 and 96 MB the sum hardly moves.
constexpr qint64 keptBandBytes = qint64(32) << 20;

// How far beyond a band its crop must reach for the band's pixels to be
// those of the whole width: upsampled components look at their neighbours,
// and a crop starts at a whole unit of blocks.
JDIMENSION keptMargin(j_decompress_ptr info)
{
    for (int c = 0; c < info->num_components; ++c) {
        if (info->comp_info[c].h_samp_factor != info->max_h_samp_factor)
            return JDIMENSION(DCTSIZE * info->max_h_samp_factor);
    }
    return 0;
}

// Has the decoder of a file of one scan keep its coefficients in `kept`,
// in at most `capacity` bytes, to make pixels of them as often as asked.
bool keepCoefficients(Decoder& decoder, KeptCoefficients* kept, size_t capacity)
{
    kept->bytes = static_cast<uchar*>(RvLargePages::allocate(capacity));
    if (!kept->bytes)
        return false;
    kept->capacity = capacity;
    decoder.kept = kept;
    jpeg_memory_mgr* memory = decoder.info.mem;
    kept->library = *memory;
    memory->request_virt_barray = requestKept;
    memory->realize_virt_arrays = realizeKept;
    memory->access_virt_barray = accessKept;
    decoder.info.buffered_image = TRUE;
    decoder.info.do_block_smoothing = FALSE;
    return true;
}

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
    if (!readHeader(decoder, &job->metadata))
        return false;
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
    QIODevice* device;
    qint64 start;
    // The decoder of each pass after the first over a picture held a few
    // bands at a time.
    std::unique_ptr<Decoder> pass;
    Metadata passMetadata;
    KeptCoefficients kept;
    QByteArray* bytes;
    // Rows on their way to the encoder, and a turned photo's whole picture
    // (allocated so that a failure is a refusal).
    QByteArray rows;
    std::vector<JSAMPROW> rowPointers;
    struct Held
    {
        JSAMPLE* data = nullptr;
        size_t bytes = 0;
        ~Held() { RvLargePages::release(data, bytes); }
    } picture;
    QByteArray cmyk;
    QByteArray decoded;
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

// In how many parts a turned picture of `bytes` is best held, the file
// decoded again for each. Memory the system has never handed out is costly to
// touch for the first time (zeroed, and in a virtual machine often fetched
// from the host): measured, a quarter to five nanoseconds a byte, about two
// on a busy machine.
// A pass costs what its entropy decoding does: measured, about 6 ns a block
// (20 arithmetic coded) and 13 a byte of data. Passes are added while each
// saves more touching than it costs.
qint64 passes(const Progress& progress, qint64 bytes)
{
    const qint64 passNanoseconds = progress.blocks * (progress.arithmetic ? 20 : 6) + progress.fileBytes * 13
                                   + 5'000'000;
    const qint64 touchNanoseconds = bytes * 2;
    qint64 count = 1;
    while (count < 16 && count * (count + 1) * passNanoseconds < touchNanoseconds)
        ++count;
    return count;
}

void mirrorRow(JSAMPLE* row, JDIMENSION width, int depth)
{
    for (JDIMENSION left = 0, right = width - 1; left < right; ++left, --right) {
        for (int k = 0; k < depth; ++k)
            std::swap(row[left * depth + k], row[right * depth + k]);
    }
}

// Pixels of a quarter turn: output row `first + r`, for r below `count`, is
// a column of the picture (mirrored: counted from the right), its pixels
// from the bottom up (from the top down when flipped). The picture is walked
// in tiles small enough that the rows they read and write stay in the cache.
#ifdef QUORVIX_TURN_IN_VECTORS
bool turnsInVectors()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

// Three-byte pixels of output rows [r0, re) and pixels [x0, xe) (both a
// multiple of four apart) of turnedColumns, four by four: each row of a
// square spread to a word a pixel, the words transposed, packed again. Each
// store also writes the four bytes after its pixels, the next square's or
// the padding of the row.
__attribute__((target("ssse3"))) void turnedSquares(const JSAMPLE* picture, qsizetype stride, JDIMENSION width,
                                                    JDIMENSION height, bool mirror, bool flip, JDIMENSION first,
                                                    JDIMENSION r0, JDIMENSION re, JDIMENSION x0, JDIMENSION xe,
                                                    JSAMPROW* rows)
{
    const __m128i spread = mirror ? _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1)
                                  : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    for (JDIMENSION rb = r0; rb < re; rb += 4) {
        const JDIMENSION column = mirror ? width - 1 - (first + rb) - 3 : first + rb;
        for (JDIMENSION xb = x0; xb < xe; xb += 4) {
            __m128i v[4];
            for (int j = 0; j < 4; ++j) {
                const JSAMPLE* from = picture + qsizetype(flip ? xb + j : height - 1 - (xb + j)) * stride;
                v[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + qsizetype(column) * 3)),
                                        spread);
            }
            const __m128i low01 = _mm_unpacklo_epi32(v[0], v[1]), low23 = _mm_unpacklo_epi32(v[2], v[3]);
            const __m128i high01 = _mm_unpackhi_epi32(v[0], v[1]), high23 = _mm_unpackhi_epi32(v[2], v[3]);
            const __m128i out[4] = {_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
                                    _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)};
            for (int i = 0; i < 4; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[rb + i] + qsizetype(xb) * 3),
                                 _mm_shuffle_epi8(out[i], pack));
        }
    }
}
#endif

#ifdef QUORVIX_TURN_IN_VECTORS
// Grey pixels of output rows [r0, re) and pixels [x0, xe) (both a multiple
// of sixteen apart) of turnedColumns, sixteen by sixteen. Interleaving the
// bytes of registers i and i + 8 into registers 2i and 2i + 1 moves the
// byte at row r, column c to row and column rotated one bit; four times,
// to row c, column r.
void turnedGreySquares(const JSAMPLE* picture, qsizetype stride, JDIMENSION width, JDIMENSION height, bool mirror,
                       bool flip, JDIMENSION first, JDIMENSION r0, JDIMENSION re, JDIMENSION x0, JDIMENSION xe,
                       JSAMPROW* rows)
{
    for (JDIMENSION rb = r0; rb < re; rb += 16) {
        const JDIMENSION column = mirror ? width - 1 - (first + rb) - 15 : first + rb;
        for (JDIMENSION xb = x0; xb < xe; xb += 16) {
            __m128i v[16], w[16];
            for (int j = 0; j < 16; ++j) {
                const JSAMPLE* from = picture + qsizetype(flip ? xb + j : height - 1 - (xb + j)) * stride;
                v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + column));
                if (mirror) {
                    // Bytes reversed: words, then the bytes of each word.
                    v[j] = _mm_shuffle_epi32(v[j], 0x1b);
                    v[j] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v[j], 0xb1), 0xb1);
                    v[j] = _mm_or_si128(_mm_slli_epi16(v[j], 8), _mm_srli_epi16(v[j], 8));
                }
            }
            const auto interleave = [](const __m128i* in, __m128i* out) {
                for (int i = 0; i < 8; ++i) {
                    out[2 * i] = _mm_unpacklo_epi8(in[i], in[i + 8]);
                    out[2 * i + 1] = _mm_unpackhi_epi8(in[i], in[i + 8]);
                }
            };
            interleave(v, w);
            interleave(w, v);
            interleave(v, w);
            interleave(w, v);
            for (int i = 0; i < 16; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[rb + i] + xb), v[i]);
        }
    }
}
#endif

template <int depth>
void turnedColumns(const JSAMPLE* picture, qsizetype stride, JDIMENSION width, JDIMENSION height, bool mirror,
                   bool flip, JDIMENSION first, JDIMENSION count, JSAMPROW* rows)
{
    auto line = [&](JDIMENSION x) { return picture + qsizetype(flip ? x : height - 1 - x) * stride; };
    // Output rows [r0, r1), pixels [x0, x1), a pixel at a time.
    auto pixels = [&](JDIMENSION r0, JDIMENSION r1, JDIMENSION x0, JDIMENSION x1) {
        for (JDIMENSION x = x0; x < x1; ++x) {
            const JSAMPLE* from = line(x);
            for (JDIMENSION r = r0; r < r1; ++r) {
                const JDIMENSION column = mirror ? width - 1 - (first + r) : first + r;
                // Three-byte pixels move four bytes at a time: the byte
                // after each is the next pixel's, written after it, or the
                // padding of both rows.
                std::memcpy(rows[r] + qsizetype(x) * depth, from + qsizetype(column) * depth, depth == 3 ? 4 : depth);
            }
        }
    };
    constexpr JDIMENSION tile = 64;
    // The columns of the strip, in bytes of each picture row.
    const JDIMENSION firstColumn = mirror ? width - first - count : first;
    const qsizetype spanStart = qsizetype(firstColumn) * depth & ~qsizetype(63);
    const qsizetype spanEnd = qsizetype(firstColumn + count) * depth + (depth == 3 ? 1 : 0);
    for (JDIMENSION x0 = 0; x0 < height; x0 += tile) {
        const JDIMENSION x1 = std::min(height, x0 + tile);
        // The picture is far larger than any cache and its rows a page
        // apart: the next band of rows is asked for while this one is
        // turned, so that its reads do not wait on memory one by one.
        for (JDIMENSION x = x1; x < std::min(height, x1 + tile); ++x) {
            const JSAMPLE* from = line(x);
            for (qsizetype at = spanStart; at < spanEnd; at += 64)
                __builtin_prefetch(from + at);
        }
        for (JDIMENSION r0 = 0; r0 < count; r0 += tile) {
            const JDIMENSION r1 = std::min(count, r0 + tile);
#ifdef QUORVIX_TURN_IN_VECTORS
            if (depth == 3 && turnsInVectors()) {
                const JDIMENSION xe = x0 + (x1 - x0) / 4 * 4, re = r0 + (r1 - r0) / 4 * 4;
                turnedSquares(picture, stride, width, height, mirror, flip, first, r0, re, x0, xe, rows);
                pixels(r0, re, xe, x1);
                pixels(re, r1, x0, x1);
                continue;
            }
            if (depth == 1) {
                const JDIMENSION xe = x0 + (x1 - x0) / 16 * 16, re = r0 + (r1 - r0) / 16 * 16;
                turnedGreySquares(picture, stride, width, height, mirror, flip, first, r0, re, x0, xe, rows);
                pixels(r0, re, xe, x1);
                pixels(re, r1, x0, x1);
                continue;
            }
#endif
            if (depth != 1 || Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
                pixels(r0, r1, x0, x1);
                continue;
            }
            // Grey pixels go eight by eight, each square turned in eight
            // words.
            const JDIMENSION xe = x0 + (x1 - x0) / 8 * 8, re = r0 + (r1 - r0) / 8 * 8;
            for (JDIMENSION rb = r0; rb < re; rb += 8) {
                const JDIMENSION column = mirror ? width - 1 - (first + rb) - 7 : first + rb;
                for (JDIMENSION xb = x0; xb < xe; xb += 8) {
                    quint64 v[8];
                    for (int j = 0; j < 8; ++j) {
                        std::memcpy(&v[j], line(xb + j) + column, 8);
                        if (mirror)
                            v[j] = qbswap(v[j]);
                    }
                    // Word j holds pixel j of the eight output rows; swap
                    // the off-diagonal halves of ever larger squares.
                    for (int j = 0; j < 8; j += 2) {
                        const quint64 t = ((v[j] >> 8) ^ v[j + 1]) & 0x00ff00ff00ff00ffull;
                        v[j + 1] ^= t;
                        v[j] ^= t << 8;
                    }
                    for (int j : {0, 1, 4, 5}) {
                        const quint64 t = ((v[j] >> 16) ^ v[j + 2]) & 0x0000ffff0000ffffull;
                        v[j + 2] ^= t;
                        v[j] ^= t << 16;
                    }
                    for (int j = 0; j < 4; ++j) {
                        const quint64 t = ((v[j] >> 32) ^ v[j + 4]) & 0x00000000ffffffffull;
                        v[j + 4] ^= t;
                        v[j] ^= t << 32;
                    }
                    for (int i = 0; i < 8; ++i)
                        std::memcpy(rows[rb + i] + xb, &v[i], 8);
                }
            }
            pixels(r0, re, xe, x1);
            pixels(re, r1, x0, x1);
        }
    }
}

// Rows `first` to `first + count` of the held picture (`width` x `height`,
// `depth` bytes a pixel, `stride` bytes a row) mirrored and flipped as the
// toolkit's automatic turning does.
void flippedRows(const JSAMPLE* picture, qsizetype stride, JDIMENSION width, JDIMENSION height, int depth,
                 QImageIOHandler::Transformations turn, JDIMENSION first, JDIMENSION count, JSAMPROW* rows)
{
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    for (JDIMENSION r = 0; r < count; ++r) {
        const JDIMENSION y = first + r;
        std::memcpy(rows[r], picture + (flip ? height - 1 - y : y) * stride, size_t(width) * depth);
        if (mirror)
            mirrorRow(rows[r], width, depth);
    }
}

// A picture to be turned a quarter is held in bands of this many columns,
// each band's rows one after the other: the rows of a strip of the turned
// picture are the columns of one band, read from memory in order instead
// of a few bytes from every row of the whole picture.
constexpr JDIMENSION bandColumns = 64;

struct Bands
{
    JSAMPLE* picture;
    JDIMENSION width, height;
    int depth;

    qsizetype stride() const { return qsizetype(bandColumns) * depth; }
    qsizetype bandBytes() const { return stride() * height; }
    static qsizetype bytes(JDIMENSION width, JDIMENSION height, int depth)
    {
        // The last pixel of the last band is read four bytes at a time.
        return qsizetype((width + bandColumns - 1) / bandColumns) * bandColumns * depth * height + 64;
    }

    // Stores row `y` of the picture.
    void put(JDIMENSION y, const JSAMPLE* row) const
    {
        JSAMPLE* to = picture + y * stride();
        JDIMENSION x = 0;
        for (; x + bandColumns <= width; x += bandColumns, row += stride(), to += bandBytes()) {
            if (depth == 1)
                std::memcpy(to, row, bandColumns);
            else
                std::memcpy(to, row, bandColumns * 3);
        }
        if (x < width)
            std::memcpy(to, row, size_t(width - x) * depth);
    }

    // Turned rows from `first`, as many as `rows` holds but all from one
    // band: their count.
    JDIMENSION turned(QImageIOHandler::Transformations turn, JDIMENSION first, JDIMENSION most,
                      JSAMPROW* rows) const
    {
        const bool mirror = turn & QImageIOHandler::TransformationMirror;
        const bool flip = turn & QImageIOHandler::TransformationFlip;
        // The picture's column that gives the first row.
        const JDIMENSION column = mirror ? width - 1 - first : first;
        const JDIMENSION band = column / bandColumns, left = band * bandColumns;
        const JDIMENSION columns = std::min(bandColumns, width - left);
        const JDIMENSION count = std::min(most, mirror ? column - left + 1 : left + columns - column);
        const JSAMPLE* const start = picture + qsizetype(band) * bandBytes();
        // Within the band, mirrored rows count from its right.
        const JDIMENSION within = mirror ? left + columns - 1 - column : column - left;
        if (depth == 1)
            turnedColumns<1>(start, stride(), columns, height, mirror, flip, within, count, rows);
        else
            turnedColumns<3>(start, stride(), columns, height, mirror, flip, within, count, rows);
        return count;
    }
};

RvJpegCodec::Transcoding stream(Decoder& decoder, Encoder& encoder, int quality, const RvJpegCodec::Limits& limits,
                                TranscodeJob* job)
{
    j_decompress_ptr in = &decoder.info;
    j_compress_ptr out = &encoder.info;
    if (setjmp(decoder.error.jump))
        return decoder.error.encoderFailed ? RvJpegCodec::EncodingFailed : RvJpegCodec::NotAPicture;
    if (!readHeader(decoder, &job->metadata))
        return RvJpegCodec::NotAPicture;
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
    // Rows a cache line apart from any power of two, so that the columns a
    // turn walks do not all fall on the same cache sets. A picture turned a
    // quarter goes to the encoder a band at a time.
    const qsizetype rowBytes = qsizetype(out->image_width) * depth + 64;
    const qsizetype stride = qsizetype(width) * depth + 64;
    const JDIMENSION stripRows = held && transposed ? bandColumns : 16;
    job->rows.resize(rowBytes * stripRows);
    job->rowPointers.resize(stripRows);
    if (in->out_color_space == JCS_CMYK)
        job->cmyk.resize(qsizetype(width) * 4 * 2);
    JSAMPLE* const strip = reinterpret_cast<JSAMPLE*>(job->rows.data());
    JSAMPROW* const rows = job->rowPointers.data();
    for (JDIMENSION i = 0; i < stripRows; ++i)
        rows[i] = strip + i * rowBytes;
    // A picture turned a quarter from a file of one scan may be held a few
    // bands at a time, made from its coefficients kept packed or, when they
    // do not fit, from the file decoded again for each group of bands.
    const qsizetype columnBytes = qsizetype(height) * depth;
    JDIMENSION passColumns = width;
    if (held && transposed && !jpeg_has_multiple_scans(in) && !job->device->isSequential()) {
        const qint64 bands = limits.heldBandBytes > 0
                                 ? std::max<qint64>(1, limits.heldBandBytes / columnBytes / bandColumns)
                                 : (width / passes(decoder.progress, columnBytes * width) + bandColumns - 1) / bandColumns;
        passColumns = JDIMENSION(std::min<qint64>(bands * bandColumns, width));
    }
    const bool inPasses = passColumns < width;
    // Made from kept coefficients, bands are wide (see keptBandBytes).
    const JDIMENSION keptColumns =
        limits.heldBandBytes > 0
            ? passColumns
            : JDIMENSION(std::min<qint64>(width, std::max<qint64>(1, keptBandBytes / columnBytes / bandColumns) * bandColumns));
    const qint64 pictureBytes = qint64(width) * height * depth;
    const qint64 keptBytes = std::min<qint64>(limits.keptBytes != 0 ? limits.keptBytes : pictureBytes / 4, qint64(1) << 31);
    bool fromKept = inPasses && keptBytes > 0 && keepCoefficients(decoder, &job->kept, size_t(keptBytes));
    jpeg_start_decompress(in);
    bool decodedAgain = false;
    if (fromKept) {
        for (;;) {
            const int state = jpeg_consume_input(in);
            countWork(reinterpret_cast<j_common_ptr>(in));
            if (state == JPEG_SUSPENDED)
                return RvJpegCodec::NotAPicture;
            if (state == JPEG_REACHED_EOI || job->kept.overflowed)
                break;
        }
        if (packedAll(job->kept)) {
            passColumns = keptColumns;
        } else {
            // Too detailed to keep: every band decodes the file again.
            fromKept = false;
            decodedAgain = true;
            jpeg_abort_decompress(in);
            job->kept.release();
        }
    }
    Bands bands{nullptr, std::min(width, passColumns), height, depth};
    auto startEncoder = [&] {
        jpeg_start_compress(out, TRUE);
        for (const QByteArray& comment : std::as_const(job->comments))
            jpeg_write_marker(out, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                              unsigned(comment.size()));
        if (!grey) {
            for (const QByteArray& block : std::as_const(job->icc))
                jpeg_write_marker(out, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(block.constData()),
                                  unsigned(block.size()));
        }
    };
    if (held) {
        job->picture.bytes = size_t(transposed ? Bands::bytes(bands.width, height, depth) : stride * height);
        job->picture.data = static_cast<JSAMPLE*>(RvLargePages::allocate(job->picture.bytes));
        JSAMPLE* const picture = job->picture.data;
        if (!picture)
            return RvJpegCodec::NotAPicture;
        bands.picture = picture;
        // Rows to be put in bands come through a few rows of their own.
        if (transposed)
            job->decoded.resize(stride * 16);
    }
    if (inPasses) {
        startEncoder();
        const bool mirror = turn & QImageIOHandler::TransformationMirror;
        j_decompress_ptr passIn = in;
        for (JDIMENSION done = 0; done < width; done += passColumns) {
            // The columns of this pass, from the left or, mirrored, from
            // the right, and the turned rows they make.
            const JDIMENSION columns = std::min(passColumns, width - done);
            const JDIMENSION left = mirror ? width - done - columns : done;
            if (fromKept) {
                // Each band is an output pass of its own over the kept
                // coefficients, cropped from the whole width.
                in->output_width = width;
                jpeg_start_output(in, in->input_scan_number);
            } else if (done > 0 || decodedAgain) {
                job->pass.reset();
                if (!job->device->seek(job->start))
                    return RvJpegCodec::NotAPicture;
                job->pass = std::make_unique<Decoder>(job->device, limits);
                passIn = &job->pass->info;
                // Its errors end the whole work, and all passes together
                // have the work limits of one.
                passIn->err = &decoder.error.pub;
                passIn->progress = &decoder.progress.pub;
                decoder.progress.lastLook = -1;
                if (!readHeader(*job->pass, &job->passMetadata))
                    return RvJpegCodec::NotAPicture;
                passIn->out_color_space = in->out_color_space;
                jpeg_calc_output_dimensions(passIn);
                // A file changed under the reader since the first pass
                // would not fit what is held.
                if (passIn->output_width != width || passIn->output_height != height
                    || passIn->output_components != in->output_components || jpeg_has_multiple_scans(passIn))
                    return RvJpegCodec::NotAPicture;
                jpeg_start_decompress(passIn);
            }
            // The decoder's rows at the edges of a cropped width are made as
            // at the picture's edges: the crop reaches further, a band or,
            // from kept coefficients, as far as upsampling looks.
            const JDIMENSION margin = fromKept ? keptMargin(in) : bandColumns;
            JDIMENSION cropLeft = left >= margin ? left - margin : 0;
            JDIMENSION cropWidth = std::min(width, left + columns + margin) - cropLeft;
            // (A crop of the whole width, which leaves the decoder's columns
            // as they were, is only ever the first band's.)
            jpeg_crop_scanline(passIn, &cropLeft, &cropWidth);
            bands.width = columns;
            while (passIn->output_scanline < height) {
                JSAMPROW lines[16];
                const JDIMENSION first = passIn->output_scanline;
                const JDIMENSION wanted = std::min<JDIMENSION>(16, height - first);
                for (JDIMENSION i = 0; i < wanted; ++i)
                    lines[i] = reinterpret_cast<JSAMPLE*>(job->decoded.data()) + i * stride;
                const JDIMENSION count = readRows(passIn, job, lines, wanted);
                for (JDIMENSION i = 0; i < count; ++i)
                    bands.put(first + i, lines[i] + qsizetype(left - cropLeft) * depth);
            }
            if (fromKept)
                jpeg_finish_output(in);
            else
                jpeg_finish_decompress(passIn);
            for (JDIMENSION made = 0; made < columns;) {
                const JDIMENSION count = bands.turned(turn, made, std::min(stripRows, columns - made), rows);
                jpeg_write_scanlines(out, rows, count);
                made += count;
            }
        }
        if (fromKept)
            jpeg_finish_decompress(in);
        jpeg_finish_compress(out);
        return RvJpegCodec::Transcoded;
    }
    if (held) {
        JSAMPLE* const picture = job->picture.data;
        while (in->output_scanline < height) {
            JSAMPROW lines[16];
            const JDIMENSION first = in->output_scanline;
            const JDIMENSION wanted = std::min<JDIMENSION>(16, height - first);
            for (JDIMENSION i = 0; i < wanted; ++i)
                lines[i] = transposed ? reinterpret_cast<JSAMPLE*>(job->decoded.data()) + i * stride
                                      : picture + (first + i) * stride;
            const JDIMENSION count = readRows(in, job, lines, wanted);
            for (JDIMENSION i = 0; transposed && i < count; ++i)
                bands.put(first + i, lines[i]);
        }
        // The decoder's coefficients go before the encoder starts.
        jpeg_finish_decompress(in);
    }
    startEncoder();
    while (out->next_scanline < out->image_height) {
        JDIMENSION count = std::min<JDIMENSION>(stripRows, out->image_height - out->next_scanline);
        if (held && transposed) {
            count = bands.turned(turn, out->next_scanline, count, rows);
        } else if (held) {
            flippedRows(job->picture.data, stride, width, height, depth, turn, out->next_scanline, count, rows);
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
    job.device = device;
    job.start = device->pos();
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
    // The toolkit's quarter turn drops the colour space: a portrait photo
    // keeps its profile as a landscape one does.
    const QColorSpace colorSpace = image.colorSpace();
    if (transformation == QImageIOHandler::TransformationRotate270) {
        image = image.transformed(QTransform().rotate(270));
    } else {
        image = std::move(image).mirrored(transformation & QImageIOHandler::TransformationMirror,
                                          transformation & QImageIOHandler::TransformationFlip);
        if (transformation & QImageIOHandler::TransformationRotate90)
            image = image.transformed(QTransform().rotate(90));
    }
    if (image.colorSpace() != colorSpace)
        image.setColorSpace(colorSpace);
}
