#ifndef QUORVIX_FORGEDJPEG_H
#define QUORVIX_FORGEDJPEG_H

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

// JPEG files made by libjpeg itself for tests: arithmetic coding and scan
// scripts of any length, which no ordinary tool writes, and frames made to
// declare another size than the coded one.
namespace RvForgedJpeg {

using Script = std::vector<jpeg_scan_info>;

// The picture (grey when Format_Grayscale8, else colour or CMYK) coded at
// quality 75 in the script's scans (sequential when empty).
QByteArray encode(const QImage& picture, bool arithmetic, const Script& script = {}, bool cmyk = false);

// The same for a picture of 1, 3 (RGB) or 4 (CMYK) components whose rows
// `row` fills one at a time, so that a huge one is never held.
QByteArray encodeRows(int width, int height, int components, bool arithmetic, const Script& script,
                      const std::function<void(int y, uchar* row)>& row);

// The same coefficients in other scans, arithmetic coded or not: nothing is
// decoded, so a camera-size photo is rescanned in a moment.
QByteArray rescanned(const QByteArray& jpeg, bool arithmetic, const Script& script);

// The DC coefficients in one scan, then one coefficient a scan, each in as
// many steps of successive approximation as allowed, up to `count` scans.
Script manyScans(int components, int count);

// A script as real encoders write them: the DC coefficients in two steps,
// then for each component the AC coefficients in `bands` bands of two steps
// each; 2 + 2 x components x bands scans.
Script bandedScans(int components, int bands);

// The DC coefficients in one scan, the AC ones of each component in one
// scan of their top bits, then `refinements` scans of one bit each: the
// widest refinement scans a script may hold.
Script refinementScans(int components, int refinements);

// libjpeg's own progressive script for a picture of `components`.
Script libjpegScript(int components);

// A marker segment holding `data`.
QByteArray segment(int marker, const QByteArray& data = QByteArray());

// The file with `segments` inserted before its scan `scan` (counted from 1),
// or after its start marker for 0.
QByteArray inserted(QByteArray jpeg, const QByteArray& segments, int scan = 0);

// The file with its frame made to declare `width` x `height`; the coded
// data then ends early, which arithmetic coding reads as zeros.
QByteArray declaring(QByteArray jpeg, int width, int height);

// The number of scans in a file.
int scans(const QByteArray& jpeg);

} // namespace RvForgedJpeg

#endif
