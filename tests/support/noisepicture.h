#ifndef QUORVIX_NOISEPICTURE_H
#define QUORVIX_NOISEPICTURE_H

#include <QString>
#include <QtGlobal>

// Writes a picture of noise (format by the suffix, at the writer's default
// quality), creating its folder. Noise does not compress: a PNG holds about
// three bytes a pixel, and decoding and encoding take real work.
void rvWriteNoisePicture(const QString& path, int width, int height, quint32 seed);

#endif
