#ifndef QUORVIX_SPLICEDDEVICE_H
#define QUORVIX_SPLICEDDEVICE_H

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <utility>
#include <vector>

// A file as its decoder is given it: the source without some byte ranges
// (offset, count), from the source's position on; optionally its first bytes
// replaced by `head` and `tail` added after its end. Reads go straight to the
// source, which is left alone while this lives.
class RvSplicedDevice : public QIODevice
{
public:
    RvSplicedDevice(QIODevice* source, const QList<std::pair<qint64, qint64>>& skipped,
                    const QByteArray& head = QByteArray(), const QByteArray& tail = QByteArray());

    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // `count` bytes at `at`, from the source's `from` on, or from `bytes`.
    struct Piece
    {
        qint64 at, from, count;
        const QByteArray* bytes;
    };

    QIODevice* const source;
    const qint64 start;
    const QByteArray head, tail;
    std::vector<Piece> pieces;
    qint64 length = 0;
};

#endif
