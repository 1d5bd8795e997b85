#ifndef QUORVIX_SIZETEXT_H
#define QUORVIX_SIZETEXT_H

#include <QString>

// The "Size ( Mb)" text of a file: megabytes with two decimals, never below
// "0.01". Takes the full 64-bit size, so a 3 GiB file reads "3072.00".
QString rvSizeText(qint64 size);

#endif
