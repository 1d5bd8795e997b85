#ifndef QUORVIX_INSTALLVIEW_H
#define QUORVIX_INSTALLVIEW_H

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class RvAppContext;

// The agreement screen of installation mode. The program always runs in main
// mode, so the view is built in every run and never shown, and none of its
// buttons does anything.
class RvInstallView : public QWidget
{
public:
    explicit RvInstallView(RvAppContext* context);
    ~RvInstallView() override;

    RvAppContext* context;
    QLabel* pictureLabel;
    QLabel* spacerLabel;
    QString agreementText;
    QLabel* headingLabel;
    QLabel* agreementLabel;
    QScrollArea* agreementScrollArea;
    QPushButton* acceptButton;
    QPushButton* declineButton;
    QPushButton* closeButton;
    QGridLayout* buttonLayout;
    QRadioButton* acceptRadio;
    QRadioButton* declineRadio;
    QGridLayout* gridLayout;

private:
    void loadAgreementText();
};

#endif
