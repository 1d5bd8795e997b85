#ifndef QUORVIX_FOLDERSVIEW_H
#define QUORVIX_FOLDERSVIEW_H

#include <QGroupBox>

class RvAppContext;
class RvCurrentFilesView;

// Chooses and lists the current folder; never shown itself.
class RvFoldersView : public QGroupBox
{
    Q_OBJECT
public:
    RvFoldersView(RvAppContext* context, RvCurrentFilesView* currentFilesView);
    ~RvFoldersView() override;

    void rereadCurrentFolder();
    void setCurrentFolderLabel(const QString& path);

    RvCurrentFilesView* currentFilesView;
    RvAppContext* context;

public slots:
    void changeCurrentFolder();
    void changeDestinationFolder();
};

#endif
