#ifndef QUORVIX_FOLDERSVIEW_H
#define QUORVIX_FOLDERSVIEW_H

#include "core/filerecord.h"

#include <QGroupBox>
#include <QVector>

class QDir;
class QGridLayout;
class QLabel;
class QPushButton;
class RvAppContext;
class RvCurrentFilesView;

// When a listing gets the ".." record of its own making.
enum RvParentEntryRule {
    ParentEntryAlways,      // always first; a listed ".." is dropped
    ParentEntryWhenMissing, // first, when nothing listed is named ".."
    ParentEntryWhenEmpty    // only when nothing at all was listed
};

// Chooses and lists the current folder; never shown itself.
class RvFoldersView : public QGroupBox
{
    Q_OBJECT
public:
    RvFoldersView(RvAppContext* context, RvCurrentFilesView* currentFilesView);
    ~RvFoldersView() override;

    // The records of a folder: folders first, then files, each by case-sensitive
    // name; hidden entries left out; the ".." record as the rule says.
    static QVector<RvFileRecord> listFolder(const QDir& folder, int parentRule);

    void rereadCurrentFolder();
    void setCurrentFolderLabel(const QString& path);
    void setDestinationFolderLabel(const QString& path);

    QString* currentPath;
    QLabel* currentCaptionLabel;
    QLabel* currentPathLabel;
    QPushButton* currentChangeButton;
    QString* destinationPath;
    QLabel* destinationCaptionLabel;
    QLabel* destinationPathLabel;
    QPushButton* destinationChangeButton;
    QGridLayout* layout;
    RvCurrentFilesView* currentFilesView;
    RvAppContext* context;

public slots:
    void changeCurrentFolder();
    void changeDestinationFolder();

private:
    // Lists the folder, then shows the cached record of `key` if there is one.
    void showCurrentFolder(int parentRule, const QString& key);
};

#endif
