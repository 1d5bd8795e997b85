#include "app/mainwindow.h"
#include "core/appcontext.h"
#include "pictures/picturereaders.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RvAppContext context;
    QPixmap splashPicture(QStringLiteral(":/images/splash.png"));
    QSplashScreen splash(splashPicture);
    RvMainWindow mainWindow(&context);

    int result;
    // The picture readers load while the window opens (on a thread of their
    // own), so that the first thumbnails or copies do not wait for them.
    if (context.modeFlags & MainModeFlag) {
        splash.show();
        RvPictureReaders::prepare();
        QTimer::singleShot(1500, &mainWindow, SLOT(show()));
        QTimer::singleShot(1500, &splash, SLOT(close()));
        result = application.exec();
        splash.finish(&mainWindow);
    } else {
        mainWindow.show();
        RvPictureReaders::prepare();
        result = application.exec();
    }
    return result;
}
