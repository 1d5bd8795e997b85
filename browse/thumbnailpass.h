#ifndef QUORVIX_THUMBNAILPASS_H
#define QUORVIX_THUMBNAILPASS_H

#include "core/filerecord.h"

#include <QVector>

class QLabel;
class QProgressBar;
class QWidget;

// Makes the thumbnails still missing in a list of records, showing the list's
// "Creating of thumbnails..." label and progress bar while it works.
class RvThumbnailPass
{
public:
    // False, with nothing shown, when no file record needed a thumbnail.
    static bool run(QVector<RvFileRecord>& records, QWidget* list, QLabel* label, QProgressBar* bar);
};

#endif
