#ifndef QUORVIX_TIFFBANDS_H
#define QUORVIX_TIFFBANDS_H

#include <QByteArray>

#include <vector>

class QIODevice;

// A striped TIFF shown to its reader a band of strips at a time, so that a
// thumbnail of a big picture never holds it whole: for each band the reader
// is given the file with a first directory of its own (added after the file's
// end) that declares only the band's rows and strips. Every other tag stays as
// it is, pointing into the file.
class RvTiffBands
{
public:
    struct Band
    {
        int rows = 0;
        // The file's first bytes replaced, and what follows its end.
        QByteArray head, tail;
    };

    // The bands of about `bandBytes` of `rowBytes` rows each of the classic
    // TIFF on `device` (random-access, at the start of the file; left where
    // it was), when its first picture is upright, in strips of one plane, of
    // a compression that codes each strip alone, and in more than one band.
    // None otherwise.
    static std::vector<Band> of(QIODevice* device, qint64 rowBytes, qint64 bandBytes);
};

#endif
