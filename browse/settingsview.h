#ifndef QUORVIX_SETTINGSVIEW_H
#define QUORVIX_SETTINGSVIEW_H

#include <QFont>
#include <QWidget>

class QGridLayout;
class QLabel;
class RvAppContext;

// The page of the "Settings" tab. The program keeps no settings; the page
// only says so, with a picture and a caption in its top left corner.
class RvSettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit RvSettingsView(RvAppContext* context);
    ~RvSettingsView() override;

    QGridLayout* gridLayout;
    QLabel* titleLabel;
    QLabel* pictureLabel;
    RvAppContext* context;
};

// The toolkit's bold weight on the default font.
QFont rvBoldFont();
// The picture and bold "Under Construction" caption that head the settings
// page and the user manual.
void rvCreateUnderConstruction(QLabel** pictureLabel, QLabel** titleLabel);

#endif
