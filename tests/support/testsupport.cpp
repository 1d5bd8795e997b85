/*
 * Fakes the program's message boxes and folder choosers, and writes test files and pictures.
 * RvAnswers installs answerers in RvDialogs when it is constructed and removes them when it is
 * destroyed, so one instance must span the calls it answers. It records each box and chooser it
 * sees before it answers.
 */
#include "support/testsupport.h"

#include "core/dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

RvAnswers::RvAnswers(int fallback)
    : fallback(fallback)
{
    RvDialogs::setBoxAnswerer([this](QMessageBox& box) {
        boxes.append({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                      !box.windowIcon().isNull()});
        // Answers are used first in, first out; once the queue is empty, every further box gets
        // the fallback.
        return queuedAnswers.isEmpty() ? this->fallback : queuedAnswers.takeFirst();
    });
    RvDialogs::setFolderAnswerer([this](QWidget*, const QString& caption, const QString& start,
                                        QFileDialog::Options options) {
        choosers.append({caption, start, options});
        return queuedFolders.isEmpty() ? QString() : queuedFolders.takeFirst();
    });
}

RvAnswers::~RvAnswers()
{
    // Clearing the answerers matters because both lambdas capture this.
    RvDialogs::setBoxAnswerer({});
    RvDialogs::setFolderAnswerer({});
}

// Returns the object so that answers chain, e.g.
// answers.answer(QMessageBox::Yes).chooseFolder(path).
RvAnswers& RvAnswers::answer(int button)
{
    queuedAnswers.append(button);
    return *this;
}

RvAnswers& RvAnswers::chooseFolder(const QString& folder)
{
    queuedFolders.append(folder);
    return *this;
}

void rvWriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write also fails. QFAIL returns only from this helper, so the calling test keeps
    // running after the failure is recorded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write ") + path));
}

void rvWritePicture(const QString& path, int width, int height, const char* format, int quality)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // Odd sizes give blue the larger half: for width 5, red covers columns 0 to 1 and blue covers
    // columns 2 to 4.
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::blue);
    painter.end();
    // A null format lets QImage pick one from the suffix; quality -1 is the writer's default.
    if (!image.save(path, format, quality))
        QFAIL(qPrintable(QStringLiteral("cannot write picture ") + path));
}

void rvClickInOrder(const QHash<QString, QAbstractButton*>& controls, const QStringList& clicks)
{
    for (const QString& click : clicks) {
        QAbstractButton* control = controls.value(click);
        if (!control || !control->isEnabled())
            QFAIL(qPrintable(QStringLiteral("cannot click ") + click));
        control->click();
    }
}

QByteArray rvTinyGif()
{
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
        0xff, 0x00, 0x00, 0x00, 0x00, 0xff, // two colours: red, blue
        0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
        0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

QString rvCorpusFolder()
{
    const QString given = qEnvironmentVariable("QUORVIX_CORPUS_DIR");
    // A variable that names no folder gives empty, with no search as a fallback.
    if (!given.isEmpty())
        return QFileInfo(given).isDir() ? given : QString();
    // cdUp runs before the first check, so the search starts at the parent of QUORVIX_SOURCE_DIR:
    // for /w/src it tries /w/shared/corpus/files, then /shared/corpus/files.
    for (QDir folder(qEnvironmentVariable("QUORVIX_SOURCE_DIR")); folder.cdUp();) {
        const QString corpus = folder.filePath(QStringLiteral("shared/corpus/files"));
        if (QFileInfo(corpus).isDir())
            return corpus;
    }
    return QString();
}

QVector<RvFileRecord> rvFileRecords(const QString& folder, const QStringList& names)
{
    QVector<RvFileRecord> records;
    for (const QString& name : names)
        records.append(RvFileRecord(name, folder, FileEntry, 1));
    return records;
}
