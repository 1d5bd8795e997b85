#ifndef QUORVIX_CUTDEVICE_H
#define QUORVIX_CUTDEVICE_H

#include <QBuffer>

// A device that says it holds more than it gives: a file cut short while it
// is read.
class RvCutDevice : public QBuffer
{
public:
    RvCutDevice(const QByteArray& bytes, qint64 given) : whole(bytes.size())
    {
        setData(bytes.left(given));
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return whole; }

private:
    const qint64 whole;
};

#endif
