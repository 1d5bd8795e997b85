/*
 * Checks the main window built on an RvAppContext: its title, fixed height, minimum width and grid
 * layout, that the preview stays whole at the narrowest width, that closing it or pressing Exit
 * and answering No leaves it open, and that its views hold pointers to one another. A real modal
 * box is answered by ModalClicker, which polls for it from a timer, while the Exit button's box
 * goes through RvAnswers. initTestCase first points HOME at a temporary folder holding one small
 * picture, so every window built afterwards sees that folder rather than the user's home.
 */
#include "app/installview.h"
#include "app/mainwindow.h"
#include "browse/currentfilesview.h"
#include "browse/foldersview.h"
#include "browse/previewarea.h"
#include "browse/selectedfilesview.h"
#include "core/appcontext.h"
#include "naming/copyview.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the next real modal message box by clicking one of its buttons, and
// remembers what the box said.
struct ModalClicker
{
    // Filled from the box at the moment it is found, for the test to check after the blocking call
    // has returned.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Set only once a box has been found and answered, so a false value after the call means no
    // message box came up.
    bool seen = false;

    // Must be armed before the call that opens the box, because that call blocks in the box's own
    // event loop; the zero-delay timer then fires inside that loop.
    void clickWhenShown(QMessageBox::StandardButton which)
    {
        QTimer::singleShot(0, [this, which] { poll(which); });
    }

private:
    // Retries every 10 ms until the active modal widget is a QMessageBox, passing over any other
    // modal widget; the timers capture this, so the clicker must outlive the box.
    void poll(QMessageBox::StandardButton which)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this, which] { poll(which); });
            return;
        }
        seen = true;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        // Every field is copied before the click, because the click closes the box.
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowShape();
    void closingAndAnsweringNoKeepsTheWindow();
    void exitButtonAnsweredNoDoesNothing();
    void viewsAreWiredTogether();

private:
    // Removed together with the test object, taking the temporary home folder with it.
    QTemporaryDir home;
};

void TestMainWindow::initTestCase()
{
    // Set before any test builds a window, so every window in this file starts from the same
    // temporary home.
    qputenv("HOME", home.path().toLocal8Bit());
    rvWritePicture(home.filePath("a.png"), 10, 10);
}

void TestMainWindow::windowShape()
{
    RvAppContext context;
    RvMainWindow window(&context);
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvix: Main Window"));
    QVERIFY(window.minimumWidth() >= 1020);
    // Equal minimum and maximum fix the height at 670, which the 1400x900 resize below then
    // confirms.
    QCOMPARE(window.minimumHeight(), 670);
    QCOMPARE(window.maximumHeight(), 670);
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.exitButton->text(), QStringLiteral(" Exit "));
    QCOMPARE(window.mainLayout->itemAtPosition(1, 0)->widget(), window.currentFilesView);
    QCOMPARE(window.mainLayout->itemAtPosition(1, 1)->widget(), window.previewArea);
    QCOMPARE(window.mainLayout->itemAtPosition(1, 2)->widget(), window.selectedFilesView);
    QCOMPARE(window.mainLayout->itemAtPosition(2, 0)->widget(), window.exitButton);
    // Stretches 8, 0 and 8 give extra width equally to the two file lists and none to the preview.
    QCOMPARE(window.mainLayout->columnStretch(0), 8);
    QCOMPARE(window.mainLayout->columnStretch(1), 0);
    QCOMPARE(window.mainLayout->columnStretch(2), 8);
    QVERIFY(window.currentFilesView->minimumWidth() >= 260);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1400, 900);
    // A short wait lets the window system apply the resize before the sizes are read.
    QTest::qWait(20);
    QCOMPARE(window.height(), 670);
    QVERIFY(window.width() >= 1020);
    // At its narrowest the window still shows the whole preview picture.
    window.resize(window.minimumWidth(), 670);
    QTest::qWait(20);
    QVERIFY(window.previewArea->width() >= 560);
    QVERIFY(window.previewArea->currentWidget()->width() >= 560);
    // Built in every run, shown never.
    QVERIFY(!window.installView->isVisible());
    QVERIFY(!window.foldersView->isVisible());
    QVERIFY(!window.copyView->isVisible());
}

void TestMainWindow::closingAndAnsweringNoKeepsTheWindow()
{
    RvAppContext context;
    RvMainWindow window(&context);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalClicker clicker;
    // Armed before close(), which does not return until the question has been answered.
    clicker.clickWhenShown(QMessageBox::No);
    window.close();
    QVERIFY(clicker.seen);
    QCOMPARE(clicker.title, QStringLiteral("Quorvix: Exit Message"));
    QCOMPARE(clicker.text, QStringLiteral("Do you really want to exit Quorvix?"));
    QCOMPARE(clicker.icon, QMessageBox::Question);
    QCOMPARE(clicker.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(window.isVisible());
}

void TestMainWindow::exitButtonAnsweredNoDoesNothing()
{
    RvAppContext context;
    RvMainWindow window(&context);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RvAnswers answers;
    // RvAnswers answers the Exit button's box with No and records it; the recorded box must also
    // carry a window icon.
    answers.answer(QMessageBox::No);
    QTest::mouseClick(window.exitButton, Qt::LeftButton);
    QCOMPARE(answers.boxes.size(), 1);
    QVERIFY(answers.boxes[0].hasWindowIcon);
    QVERIFY(window.isVisible());
}

void TestMainWindow::viewsAreWiredTogether()
{
    RvAppContext context;
    RvMainWindow window(&context);
    QCOMPARE(window.currentFilesView->selectedFilesView, window.selectedFilesView);
    QCOMPARE(window.currentFilesView->previewArea, window.previewArea);
    QCOMPARE(window.currentFilesView->foldersView, window.foldersView);
    QCOMPARE(window.selectedFilesView->previewArea, window.previewArea);
    QCOMPARE(window.selectedFilesView->currentFilesView, window.currentFilesView);
    QCOMPARE(window.selectedFilesView->copyView, window.copyView);
    QCOMPARE(window.foldersView->currentFilesView, window.currentFilesView);
    // The preview area starts on its first page.
    QCOMPARE(window.previewArea->currentIndex(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
