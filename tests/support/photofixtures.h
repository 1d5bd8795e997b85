#ifndef QUORVIX_PHOTOFIXTURES_H
#define QUORVIX_PHOTOFIXTURES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Camera-size photos for tests, made once and kept under the temporary folder
// (keyed by their parameters, so the sanitizer pass reuses them): ImageMagick
// paints a plasma with noise, which is spread over the whole picture with a
// little noise of its own and streamed to libjpeg, so that no picture is ever
// held whole. The top left tenth of each side is pure red, to see turns.
namespace RvPhotoFixtures {

// A JPEG of `width` x `height` at quality 90; `orientation` 1 to 8 adds an
// EXIF orientation tag. Empty when it could not be made.
QString photo(int width, int height, bool progressive = false, int orientation = 1);

// A JPEG's bytes with an EXIF orientation tag inserted after the start marker.
QByteArray withOrientation(const QByteArray& jpeg, int orientation);

} // namespace RvPhotoFixtures

// What a child process that ran one picture task cost.
struct RvChildCost
{
    int exitCode = -1;
    // Processor time, user and system.
    double seconds = 0;
    qint64 peakBytes = 0;
    // What the child was asked, so that its cost can be measured again.
    QStringList task;
};

// The test program runs itself again as a child for one task, so that its
// peak memory (from wait4's rusage) is the task's alone:
//   thumbnail PATH, read PATH, decode-jpeg PATH, reencode PATH TARGET QUALITY
// (the re-encoding sized first, as the copy engine does), and reference
// (a fixed amount of work, see rvWithinSeconds).
// The child exits 0 when it got a picture (or an encoding), 3 when not.
RvChildCost rvRunChild(const QStringList& task);
// The same child started, not waited for: its process id, or -1.
pid_t rvStartChild(const QStringList& task);

// A test's main() hands its arguments here first; true when they asked for a
// child task, whose exit code is then in `exitCode`.
bool rvChildTask(int argc, char** argv, int* exitCode);

// A test program's main() that first serves child tasks: the test's own
// (`ownTask`, a function of rvChildTask's form), then the shared ones.
#define RV_TEST_MAIN_WITH_OWN_CHILD_TASKS(TestClass, ownTask) \
    int main(int argc, char** argv) \
    { \
        int exitCode = 0; \
        if (ownTask(argc, argv, &exitCode) || rvChildTask(argc, argv, &exitCode)) \
            return exitCode; \
        QApplication application(argc, argv); \
        TestClass test; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&test, argc, argv); \
    }

// The same for a test with no child tasks of its own.
inline bool rvNoOwnChildTask(int, char**, int*)
{
    return false;
}
#define RV_TEST_MAIN_WITH_CHILD_TASKS(TestClass) RV_TEST_MAIN_WITH_OWN_CHILD_TASKS(TestClass, rvNoOwnChildTask)

// Whether this build runs under the address sanitizer, whose memory and time
// cost make limits meaningless.
bool rvSanitized();

#endif
