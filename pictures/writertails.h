#ifndef QUORVIX_WRITERTAILS_H
#define QUORVIX_WRITERTAILS_H

#include <QByteArray>

// The toolkit's BMP writer pads its rows from its own buffer, and its TIFF
// writer stores the bits after each row's last pixel of a picture of less
// than a byte a pixel from memory nobody wrote: cleared in the encoded file,
// so that a copy carries nothing but its pixels.
class RvWriterTails
{
public:
    // `bytes`, a file of `format` as the toolkit's writer encoded it.
    static void clear(QByteArray& bytes, const QByteArray& format);
};

#endif
