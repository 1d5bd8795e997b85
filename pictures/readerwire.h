#ifndef QUORVIX_READERWIRE_H
#define QUORVIX_READERWIRE_H

#include "pictures/compactimage.h"
#include "pictures/pictureformats.h"

#include <QByteArray>

#include <cstdint>

// What the program and its picture readers say to each other over their
// socket. Every message is a fixed header and a payload of the length it
// states; a request's descriptor rides on its header. Each side checks every
// length and value it is given: the other side may be broken or hostile.
class RvReaderWire
{
public:
    enum Type : uint32_t {
        // The program's requests.
        Thumbnail = 1, // size; the file's descriptor
        Reencode = 2,  // quality, the target's suffix; the file's descriptor
        Check = 3,     // the file's descriptor
        Go = 4,        // the limits are set: start reading requests
        Fork = 5,      // to the first reader: start another; its socket
        // The reader's answers.
        Ready = 16,    // loaded and sealed, waiting for Go
        Started = 17,  // the file's header was checked: its declared pixels
        Result = 18,   // the outcome and the reader's own accounts
        Forked = 19,   // the new reader's process id
    };

    struct Header
    {
        uint32_t magic = Magic;
        uint32_t type = 0;
        uint64_t id = 0;
        uint32_t length = 0;
        uint32_t spare = 0;
    };
    static_assert(sizeof(Header) == 24, "the header is sent as it is in memory");
    static constexpr uint32_t Magic = 0x52565251;

    enum Status : uint32_t { Done = 0, NotAPicture = 1, EncodingFailed = 2 };

    // What a Result carries before its body.
    struct Accounts
    {
        uint32_t status = NotAPicture;
        // The errno of a refused call, from the test build's fault modes.
        int32_t refusal = 0;
        // The reader's processor time so far and its peak memory.
        uint64_t cpuNanoseconds = 0;
        uint64_t peakBytes = 0;
    };
    static_assert(sizeof(Accounts) == 24, "sent as it is in memory");

    // The most a payload of `type` may hold; 0 for a type that is not one.
    static uint32_t largestPayload(uint32_t type, bool fromReader);
    // Whether a header is one of these, with a payload no longer than allowed.
    static bool isValid(const Header& header, bool fromReader);

    // A packed picture and back: its fields, which its pixel bytes follow,
    // sent as they are. Null for bytes that are not one of `size`; the
    // pixels are taken from `bytes` without a copy.
    static QByteArray fieldsOf(const RvCompactImage& image);
    static RvCompactImage compactImage(QByteArray bytes, const QSize& size);
    // What check() found, with what re-encoding the file in its own format
    // holds, and back (the format empty for bytes that are not one).
    static QByteArray toBytes(const RvPictureFormats::Checked& checked, qint64 reencodingHolds);
    static RvPictureFormats::Checked checked(const QByteArray& bytes, qint64* reencodingHolds);

    // A small payload's fields: integers and counted byte strings.
    class Writer
    {
    public:
        Writer& integer(int64_t value);
        Writer& bytes(const QByteArray& value);
        QByteArray data;
    };
    class Reader
    {
    public:
        explicit Reader(const QByteArray& data) : data(data) {}
        // Fails the reader (and gives 0) past the end or outside [low, high].
        int64_t integer(int64_t low, int64_t high);
        QByteArray bytes(int64_t longest);
        // Every field read, and nothing left over.
        bool complete() const { return sound && at == data.size(); }
        qsizetype position() const { return at; }
        bool sound = true;

    private:
        // Its own (shared) copy: a reader may be made of a temporary.
        const QByteArray data;
        qsizetype at = 0;
    };
};

#endif
