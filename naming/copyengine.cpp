#include "naming/copyengine.h"

#include "core/filerecord.h"
#include "naming/pendingcopy.h"
#include "naming/reencodequeue.h"
#include "pictures/pictureformats.h"
#include "pictures/picturereaders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <cerrno>
#include <deque>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the open `source` from its current position into `copy`, with the
// source's permissions, as the toolkit's copy gives them.
bool copyInto(RvPendingCopy& copy, QFile& source)
{
    struct stat status;
    return ::fstat(source.handle(), &status) == 0 && copy.copyFrom(source.handle())
           && copy.setPermissions(status.st_mode & 0777);
}

// Flushes `copy` and names it `target`, a new file; nothing is left on failure.
bool publishAt(const QString& target, const std::function<bool(RvPendingCopy&)>& fill)
{
    const QFileInfo info(target);
    RvFolderHandle folder(info.path());
    folder.startNamingWith(RvCopyEngine::settings().namingWay);
    RvPendingCopy copy(folder, RvCopyEngine::settings().unnamedFiles);
    if (!copy.isOpen() || !fill(copy))
        return false;
    RvPendingCopy::flushTogether(folder, {&copy});
    return copy.isFlushed() && copy.publish(info.fileName());
}

} // namespace

// One run of the engine: the files are taken in list order, written into
// pending copies in groups, and each group is brought to disk with one flush
// before its files are named and reported in order. When pictures are
// re-encoded, the next ones are prepared ahead so that the workers are busy
// while the files in turn are written.
class RvCopyEngine::Run
{
public:
    Run(const RvCopyEngine& engine, const QVector<RvFileRecord>& records, const Done& done)
        : engine(engine), records(records), done(done), unnamed(settings().unnamedFiles),
          failure(engine.reduceQuality ? SaveFailed : CopyFailed)
    {
        // Every copy of a group stays open until it is named: well within
        // what the process may open, whatever its limit.
        // Where each file needs a flush of its own anyway, each is named as
        // soon as it is written.
        struct rlimit files;
        groupFiles = RvPendingCopy::flushesTogether(engine.folder) ? qMax(1, settings().groupFiles) : 1;
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
            groupFiles = int(qBound<qint64>(1, qint64(files.rlim_cur / 4), qint64(groupFiles)));
        const int workers = settings().workers > 0 ? settings().workers : QThread::idealThreadCount();
        if (engine.reduceQuality) {
            lookahead = 2 * qMax(1, workers);
            const qint64 budget = settings().memoryBudget > 0 ? settings().memoryBudget
                                                              : RvReencodeQueue::defaultMemoryBudget();
            queue = std::make_unique<RvReencodeQueue>(workers, budget);
        }
    }

    void go()
    {
        for (;;) {
            prepareAhead();
            if (ahead.empty())
                break;
            startReencodings();
            Item item = std::move(ahead.front());
            ahead.pop_front();
            if (!item.source && item.preparedEarly) {
                // The source may be a file this run names before its turn:
                // opened again once every earlier file is named, it is seen as
                // one file at a time would see it.
                finishGroup();
                prepare(item);
                item.preparedEarly = false;
            }
            write(item);
            groupBytes += item.copy ? item.copy->size() : 0;
            if (group.empty())
                groupStarted.start();
            group.push_back(std::move(item));
            if (int(group.size()) >= groupFiles || groupBytes >= settings().groupBytes
                || groupStarted.hasExpired(settings().groupMilliseconds))
                finishGroup();
        }
        finishGroup();
    }

private:
    enum Reencoding { NoReencoding, ReencodingWaits, ReencodingStarted };

    struct Item
    {
        int record = 0;
        int index = 0;
        RvNewName name;
        QString firstPath;
        QTime time;
        std::unique_ptr<QFile> source;
        // Earlier files were not named yet when this one was prepared.
        bool preparedEarly = false;
        Reencoding reencoding = NoReencoding;
        qint64 cost = 0;
        std::unique_ptr<RvPendingCopy> copy;
        Outcome outcome = Saved;
    };

    // Prepares the next files: one at a time for plain copies, ahead of the
    // file in turn for re-encodings, as far as the workers can take them.
    void prepareAhead()
    {
        while (nextRecord < records.size()) {
            if (!(records[nextRecord].kind & FileEntry)) {
                ++nextRecord;
                continue;
            }
            if (!ahead.empty()
                && (int(ahead.size()) >= lookahead || ahead.back().reencoding == ReencodingWaits))
                return;
            Item item;
            item.record = nextRecord++;
            item.index = ++counter;
            item.preparedEarly = !ahead.empty() || !group.empty();
            prepare(item);
            ahead.push_back(std::move(item));
            startReencodings();
        }
    }

    // The name, the time of the history row and the open source.
    void prepare(Item& item)
    {
        const RvFileRecord& record = records[item.record];
        const QString sourcePath = record.fullPath();
        item.name = engine.parts.copyingName(record, QFileInfo(sourcePath), item.index, engine.destination);
        item.firstPath = pathOf(item.name.fileName());
        item.time = QTime::currentTime();
        item.source = std::make_unique<QFile>(sourcePath);
        if (!item.source->open(QIODevice::ReadOnly)) {
            item.source.reset();
            return;
        }
        if (queue && isStorable(item)) {
            item.cost = RvReencodeQueue::cost(item.source.get());
            item.reencoding = ReencodingWaits;
        }
    }

    // In list order, as long as the memory budget allows.
    void startReencodings()
    {
        for (Item& item : ahead) {
            if (item.reencoding != ReencodingWaits)
                continue;
            if (!queue->hasRoomFor(item.cost))
                return;
            queue->start(item.source.get(), item.firstPath, engine.quality, item.cost);
            item.reencoding = ReencodingStarted;
        }
    }

    // A note such as "../x" must not lead out of the destination folder.
    static bool isStorable(const Item& item) { return RvFolderHandle::isPlainName(item.name.fileName()); }

    void write(Item& item)
    {
        if (!item.source) {
            item.outcome = NotReadable;
            return;
        }
        if (!isStorable(item) || !fill(item))
            item.outcome = failure;
        item.source.reset();
    }

    bool fill(Item& item)
    {
        RvPictureFormats::Reencoding picture{RvPictureFormats::Reencoding::NotAPicture, QByteArray()};
        if (item.reencoding == ReencodingStarted)
            picture = queue->takeOldest();
        else if (engine.reduceQuality)
            picture = RvPictureReaders::reencode(item.source.get(), item.firstPath, engine.quality);
        // Every picture is re-encoded, even at the highest quality; anything
        // else is copied as it is.
        if (picture.status == RvPictureFormats::Reencoding::EncodingFailed)
            return false;
        if (engine.reduceQuality && picture.status == RvPictureFormats::Reencoding::NotAPicture
            && !item.source->seek(0))
            return false;
        auto copy = std::make_unique<RvPendingCopy>(engine.folder, unnamed);
        if (!copy->unnamedFilesSupported())
            unnamed = false;
        if (!copy->isOpen())
            return false;
        const bool written = picture.status == RvPictureFormats::Reencoding::Encoded
                                 ? copy->write(picture.bytes.constData(), picture.bytes.size())
                                 : copyInto(*copy, *item.source);
        if (!written)
            return false;
        item.copy = std::move(copy);
        return true;
    }

    // One flush for the whole group, then each file is named and reported in order.
    void finishGroup()
    {
        std::vector<RvPendingCopy*> copies;
        for (Item& item : group)
            if (item.copy)
                copies.push_back(item.copy.get());
        RvPendingCopy::flushTogether(engine.folder, copies);
        for (Item& item : group) {
            if (item.copy && !item.copy->isFlushed()) {
                item.copy.reset();
                item.outcome = failure;
            }
        }
        for (Item& item : group) {
            const QString output =
                item.outcome != NotReadable && isStorable(item) ? publish(item) : item.firstPath;
            done(records[item.record], item.index, Result{output, item.time, item.outcome});
        }
        group.clear();
        groupBytes = 0;
    }

    // The first name of the collision sequence that nothing holds. Naming the
    // file is the check itself, so a name another program takes at any moment
    // moves the copy on to the next name. A copy that failed shows the name
    // it would have had.
    QString publish(Item& item)
    {
        for (int attempt = 0;; ++attempt) {
            const QString fileName = collisionName(item.name, engine.delimiter, attempt);
            if (!item.copy) {
                if (engine.folder.contains(fileName))
                    continue;
            } else if (!item.copy->publish(fileName)) {
                if (errno == EEXIST)
                    continue;
                item.outcome = failure;
            }
            item.copy.reset();
            return pathOf(fileName);
        }
    }

    QString pathOf(const QString& fileName) const
    {
        return engine.destination.path() + QLatin1Char('/') + fileName;
    }

    const RvCopyEngine& engine;
    const QVector<RvFileRecord>& records;
    const Done& done;
    bool unnamed;
    const Outcome failure;
    int groupFiles = 1;
    int lookahead = 1;
    std::deque<Item> ahead;
    std::vector<Item> group;
    qint64 groupBytes = 0;
    QElapsedTimer groupStarted;
    int nextRecord = 0;
    int counter = 0;
    // Last, so that its workers are done before anything they read goes.
    std::unique_ptr<RvReencodeQueue> queue;
};

RvCopyEngine::Settings& RvCopyEngine::settings()
{
    static Settings current;
    return current;
}

RvCopyEngine::RvCopyEngine(const RvNameParts& parts, const QDir& destination, bool reduceQuality,
                           int quality)
    : parts(parts), delimiter(parts.delimiter()), destination(destination),
      folder(RvFolderHandle::chosen(destination.path())), reduceQuality(reduceQuality), quality(quality)
{
}

bool RvCopyEngine::isUsable() const
{
    if (!folder.isOpen())
        return false;
    for (int attempt = 0;; ++attempt) {
        const QString name = attempt == 0 ? QStringLiteral("file.test")
                                          : QStringLiteral("file%1.test").arg(attempt);
        const int probe = folder.createFile(name);
        if (probe >= 0) {
            ::close(probe);
            return folder.removeFile(name);
        }
        if (errno != EEXIST)
            return false;
    }
}

void RvCopyEngine::copyAll(const QVector<RvFileRecord>& records, const Done& done)
{
    folder.startNamingWith(settings().namingWay);
    RvPendingCopy::removeLeftovers(folder);
    Run(*this, records, done).go();
}

QString RvCopyEngine::collisionName(const RvNewName& name, const QString& delimiter, int attempt)
{
    if (attempt == 0)
        return name.fileName();
    const QString stem = QLatin1String("same") + delimiter + QLatin1String("name") + delimiter + name.name;
    return attempt == 1 ? stem + name.extension
                        : stem + QString::number(attempt) + delimiter + name.extension;
}

bool RvCopyEngine::copyFile(QFile& source, const QString& target)
{
    return publishAt(target, [&source](RvPendingCopy& copy) { return copyInto(copy, source); });
}

bool RvCopyEngine::savePicture(const QImage& image, const QString& target, int quality)
{
    // Encoded in memory first: written straight to the file, some formats
    // report success on a full disk.
    const QByteArray bytes = RvPictureFormats::encode(image, target, quality);
    return !bytes.isEmpty() && publishAt(target, [&bytes](RvPendingCopy& copy) {
        return copy.write(bytes.constData(), bytes.size());
    });
}
