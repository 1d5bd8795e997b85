#ifndef QUORVIX_INSTALLVIEW_H
#define QUORVIX_INSTALLVIEW_H

#include <QWidget>

class RvAppContext;

// The agreement screen of installation mode; built in every run, never shown.
class RvInstallView : public QWidget
{
public:
    explicit RvInstallView(RvAppContext* context);
    ~RvInstallView() override;

    RvAppContext* context;
};

#endif
