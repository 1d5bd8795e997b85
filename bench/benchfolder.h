#ifndef QUORVIX_BENCHFOLDER_H
#define QUORVIX_BENCHFOLDER_H

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// A folder of `count` files named and sized like a camera's (a few hundred
// bytes to a few KiB each, so that thousands stay cheap to write), kept under
// the temporary folder between runs: it is made only when missing.
inline QString rvBenchFolder(int count)
{
    const QString path = QDir::tempPath() + QStringLiteral("/quorvix-bench-%1-files").arg(count);
    const QString done = path + QStringLiteral(".done");
    if (QFile::exists(done))
        return path;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    for (int i = 0; i < count; ++i) {
        QFile file(path + QStringLiteral("/IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the files\n");
            return QString();
        }
        file.write(QByteArray(200 + (i * 7919) % 4000, 'x'));
    }
    QFile(done).open(QIODevice::WriteOnly);
    return path;
}

inline double rvMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

#endif
