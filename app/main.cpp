#include "app/mainwindow.h"
#include "core/appcontext.h"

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
    if (context.modeFlags & MainModeFlag) {
        splash.show();
        QTimer::singleShot(1500, &mainWindow, SLOT(show()));
        QTimer::singleShot(1500, &splash, SLOT(close()));
        result = application.exec();
        splash.finish(&mainWindow);
    } else {
        mainWindow.show();
        result = application.exec();
    }
    return result;
}
