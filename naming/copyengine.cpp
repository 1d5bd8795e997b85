#include "naming/copyengine.h"

#include "core/filerecord.h"
#include "core/pictureformats.h"
#include "core/saferename.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file written under a hidden name in its target's folder, then flushed to
// disk and renamed to the target without replacing anything. Until it is
// published, giving it up removes it, so no partial file stays behind.
class PendingFile
{
public:
    explicit PendingFile(const QString& target)
        : target(QFile::encodeName(target))
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(target).path());
        for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
            temporary = folder + "/.quorvix-"
                        + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
            descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST)
                break;
        }
    }

    ~PendingFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (descriptor >= 0 || (closed && !published))
            ::unlink(temporary.constData());
    }

    bool isOpen() const { return descriptor >= 0; }
    int handle() const { return descriptor; }

    bool writeAll(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t written = ::write(descriptor, data, size_t(qMin<qint64>(size, Chunk)));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            startWriteBack(written);
            data += written;
            size -= written;
        }
        return true;
    }

    // Everything that is left to read from `source`.
    bool copyFrom(int source)
    {
        // In the kernel where it can; what it does not take (another file
        // system, a file that reads as empty this way) goes through a buffer.
        for (;;) {
            const ssize_t copied = ::copy_file_range(source, nullptr, descriptor, nullptr, Chunk, 0);
            if (copied > 0) {
                startWriteBack(copied);
                continue;
            }
            if (copied == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                break;
            return false;
        }
        QByteArray buffer(Chunk, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(source, buffer.data(), size_t(buffer.size()));
            if (got == 0)
                return true;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (!writeAll(buffer.constData(), got))
                return false;
        }
    }

    bool publish()
    {
        const bool synced = ::fdatasync(descriptor) == 0;
        const bool closedCleanly = ::close(descriptor) == 0;
        descriptor = -1;
        closed = true;
        if (!synced || !closedCleanly)
            return false;
        if (!RvSafeRename::rename(QFile::decodeName(temporary), QFile::decodeName(target)))
            return false;
        published = true;
        return true;
    }

private:
    // Hands what was just written to the disk at once, so that the disk works
    // while the rest is written and publish() has less to wait for.
    void startWriteBack(qint64 length)
    {
        ::sync_file_range(descriptor, writtenBytes, length, SYNC_FILE_RANGE_WRITE);
        writtenBytes += length;
    }

    static constexpr qint64 Chunk = 1 << 20;
    QByteArray target;
    QByteArray temporary;
    int descriptor = -1;
    qint64 writtenBytes = 0;
    bool closed = false;
    bool published = false;
};

} // namespace

RvCopyEngine::RvCopyEngine(const RvNameParts& parts, const QDir& destination, bool reduceQuality,
                           int quality)
    : parts(parts), delimiter(parts.delimiter()), destination(destination),
      reduceQuality(reduceQuality), quality(quality)
{
}

bool RvCopyEngine::isUsableDestination(const QDir* destination)
{
    if (!destination || !destination->exists())
        return false;
    for (int attempt = 0;; ++attempt) {
        const QString name = attempt == 0 ? QStringLiteral("file.test")
                                          : QStringLiteral("file%1.test").arg(attempt);
        QFile probe(destination->path() + QLatin1Char('/') + name);
        if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            probe.close();
            return probe.remove();
        }
        if (!probe.exists())
            return false;
    }
}

RvCopyEngine::Result RvCopyEngine::copy(const RvFileRecord& record, int index) const
{
    const QString sourcePath = record.fullPath();
    const RvNewName name = parts.copyingName(record, QFileInfo(sourcePath), index, destination);
    Result result{destination.path() + QLatin1Char('/') + name.fileName(), QTime::currentTime(), Saved};

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        result.outcome = NotReadable;
        return result;
    }
    const Outcome failure = reduceQuality ? SaveFailed : CopyFailed;
    // A note such as "../x" must not lead out of the destination folder.
    if (name.fileName().contains(QLatin1Char('/'))) {
        result.outcome = failure;
        return result;
    }
    result.outputPath = freePath(destination.path(), name, delimiter);
    if (!write(source, result.outputPath))
        result.outcome = failure;
    return result;
}

bool RvCopyEngine::write(QFile& source, const QString& target) const
{
    if (reduceQuality) {
        // Every picture is re-encoded, even at the highest quality; anything
        // else is copied as it is.
        const RvPictureFormats::Reencoding picture = RvPictureFormats::reencode(&source, target, quality);
        if (picture.status == RvPictureFormats::Reencoding::Encoded)
            return writeBytes(picture.bytes, target);
        if (picture.status == RvPictureFormats::Reencoding::EncodingFailed)
            return false;
        if (!source.seek(0))
            return false;
    }
    return copyFile(source, target);
}

QString RvCopyEngine::freePath(const QString& folder, const RvNewName& name, const QString& delimiter)
{
    const QString collisionStem = folder + QLatin1String("/same") + delimiter + QLatin1String("name")
                                  + delimiter + name.name;
    QString path = folder + QLatin1Char('/') + name.fileName();
    for (int attempt = 1; QFile::exists(path); ++attempt) {
        path = attempt == 1 ? collisionStem + name.extension
                            : collisionStem + QString::number(attempt) + delimiter + name.extension;
    }
    return path;
}

bool RvCopyEngine::copyFile(QFile& source, const QString& target)
{
    struct stat status;
    if (::fstat(source.handle(), &status) != 0)
        return false;
    PendingFile file(target);
    // The copy gets the source's permissions, as the toolkit's copy gives them.
    return file.isOpen() && file.copyFrom(source.handle())
           && ::fchmod(file.handle(), status.st_mode & 0777) == 0 && file.publish();
}

bool RvCopyEngine::savePicture(const QImage& image, const QString& target, int quality)
{
    // Encoded in memory first: written straight to the file, some formats
    // report success on a full disk.
    const QByteArray bytes = RvPictureFormats::encode(image, target, quality);
    return !bytes.isEmpty() && writeBytes(bytes, target);
}

bool RvCopyEngine::writeBytes(const QByteArray& bytes, const QString& target)
{
    PendingFile file(target);
    return file.isOpen() && file.writeAll(bytes.constData(), bytes.size()) && file.publish();
}
