#ifndef QUORVIX_COPYVIEW_H
#define QUORVIX_COPYVIEW_H

#include <QWidget>

class RvAppContext;

// Owns the copy dialog and the copy engine's state; never shown itself.
class RvCopyView : public QWidget
{
    Q_OBJECT
public:
    explicit RvCopyView(RvAppContext* context);
    ~RvCopyView() override;

    int selectedFileCount();

    RvAppContext* context;

public slots:
    void openDialog();
};

#endif
