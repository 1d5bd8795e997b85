#ifndef QUORVIX_TESTSUPPORT_H
#define QUORVIX_TESTSUPPORT_H

#include "core/filerecord.h"

#include <QFileDialog>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

// What a message box looked like when the program ran it.
struct RvSeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool hasWindowIcon;
};

// Answers the program's message boxes and folder choosers for the life of the
// object: boxes get the queued answers in order (then `fallback`), folder
// choosers the queued folders (then an empty string, as on Cancel).
class RvAnswers
{
public:
    explicit RvAnswers(int fallback = QMessageBox::Ok);
    ~RvAnswers();

    RvAnswers& answer(int button);
    RvAnswers& chooseFolder(const QString& folder);

    QList<RvSeenBox> boxes;
    struct SeenChooser { QString caption; QString startFolder; QFileDialog::Options options; };
    QList<SeenChooser> choosers;

private:
    QList<int> queuedAnswers;
    QStringList queuedFolders;
    int fallback;
};

// Writes a file of the given bytes, creating its folder; fails the test otherwise.
void rvWriteFile(const QString& path, const QByteArray& bytes = QByteArray());
// Writes a picture of the given size and format (by the suffix).
void rvWritePicture(const QString& path, int width, int height, const char* format = nullptr,
                    int quality = -1);

class QAbstractButton;
// Clicks the named controls in order, as a user would; fails the test on a
// name it does not know or a control that is disabled.
void rvClickInOrder(const QHash<QString, QAbstractButton*>& controls, const QStringList& clicks);

// Records of the named files of `folder`, each a file (sizes not read).
QVector<RvFileRecord> rvFileRecords(const QString& folder, const QStringList& names);

// A valid 1x1 GIF (there is no GIF writer to make one).
QByteArray rvTinyGif();

// The public picture corpora: where QUORVIX_CORPUS_DIR says, else the
// shared/corpus/files beside the source tree (or beside a folder above it,
// for a work tree kept inside another folder). Empty when there is none.
QString rvCorpusFolder();

#endif
