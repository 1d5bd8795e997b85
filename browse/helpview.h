#ifndef QUORVIX_HELPVIEW_H
#define QUORVIX_HELPVIEW_H

#include <QWidget>

class QGridLayout;
class QLabel;
class RvAppContext;

// The page of the "User Manual" tab: fixed texts on the mouse controls, three
// worked examples and the version, under an "Under Construction" header.
class RvHelpView : public QWidget
{
public:
    explicit RvHelpView(RvAppContext* context);
    ~RvHelpView() override;

    QGridLayout* gridLayout;
    QGridLayout* headerLayout;
    QLabel* titleLabel;
    QLabel* pictureLabel;
    QLabel* controlsHeading;
    QLabel* controlsLabel;
    QLabel* examplesHeading;
    QLabel* examplesLabel;
    QLabel* versionHeading;
    QLabel* versionLabel;
    RvAppContext* context;
};

#endif
