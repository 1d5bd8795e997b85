#include "browse/sizetext.h"

QString rvSizeText(qint64 size)
{
    double megabytes = double(size) * (1.0 / 1024.0) * (1.0 / 1024.0);
    if (megabytes < 0.01)
        megabytes = 0.01;
    return QString::asprintf("%.2f", megabytes);
}
