#ifndef QUORVIX_BILEVELTURN_H
#define QUORVIX_BILEVELTURN_H

#include <QImage>

class RvBilevelTurn
{
public:
    // A one-bit picture turned a quarter, eight rows by eight columns at a
    // time: the toolkit turns such pictures a pixel at a time. Clockwise, the
    // source's rows are taken from the bottom; the other way, the turned rows
    // are stored from the bottom.
    static QImage quarterTurned(const QImage& image, bool clockwise);
};

#endif
