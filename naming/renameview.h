#ifndef QUORVIX_RENAMEVIEW_H
#define QUORVIX_RENAMEVIEW_H

#include <QWidget>

class RvAppContext;

enum RvRenameResultFlag {
    FolderChangedFlag = 1,
    SelectionChangedFlag = 2
};

// Owns the rename dialog and the rename engine's state; never shown itself.
class RvRenameView : public QWidget
{
    Q_OBJECT
public:
    explicit RvRenameView(RvAppContext* context);
    ~RvRenameView() override;

    int resultFlags;
    RvAppContext* context;

public slots:
    void openDialog();
};

#endif
