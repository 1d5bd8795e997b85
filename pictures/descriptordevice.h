#ifndef QUORVIX_DESCRIPTORDEVICE_H
#define QUORVIX_DESCRIPTORDEVICE_H

#include <QIODevice>

// A regular file's descriptor, read with positioned reads: the offset the
// descriptor shares with whoever handed it over is never moved. The
// descriptor stays its owner's; reads go through a block of read-ahead.
class RvDescriptorDevice : public QIODevice
{
public:
    // Not open when `descriptor` is no regular file.
    explicit RvDescriptorDevice(int descriptor);

    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const int descriptor;
    qint64 length = 0;
    QByteArray block;
    qint64 blockAt = 0;
};

#endif
