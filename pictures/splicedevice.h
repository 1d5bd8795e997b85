#ifndef QUORVIX_SPLICEDDEVICE_H
#define QUORVIX_SPLICEDDEVICE_H

#include <QIODevice>
#include <QList>

#include <utility>
#include <vector>

// A file as its decoder is given it: the source without some byte ranges
// (offset, count), from the source's position on. Reads go straight to the
// source, which is left alone while this lives.
class RvSplicedDevice : public QIODevice
{
public:
    RvSplicedDevice(QIODevice* source, const QList<std::pair<qint64, qint64>>& skipped);

    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Piece
    {
        qint64 at, from, count;
    };

    QIODevice* const source;
    const qint64 start;
    std::vector<Piece> pieces;
    qint64 length = 0;
};

#endif
