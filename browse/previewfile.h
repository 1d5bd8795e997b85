#ifndef QUORVIX_PREVIEWFILE_H
#define QUORVIX_PREVIEWFILE_H

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class RvAppContext;
class RvFileRecord;
class RvCurrentFilesView;
class RvImageView;
class RvSelectedFilesView;

// Where the previewed file was picked. The "Selected Files" list tests the
// SelectedFilesSource bit; the panel itself compares for equality.
enum RvPreviewSource {
    NoSource = 0,
    CurrentFolderSource = 1,
    SelectedFilesSource = 2
};

// The "Preview" tab: the picture of one file, Back and Next, Select and the
// rename by hand. The two file lists drive it and set its list pointers each
// time they preview a file.
class RvPreviewFile : public QWidget
{
    Q_OBJECT
public:
    explicit RvPreviewFile(RvAppContext* context);
    ~RvPreviewFile() override;

    void showFile(RvFileRecord* record);
    void setSource(int source);
    void setBackEnabled(bool enabled);
    void setNextEnabled(bool enabled);
    // Empties the name fields and enables or disables every control; with a
    // non-zero `forSource`, only while that source (or none) is shown.
    void resetControls(bool enabled, int forSource);
    void clearPreview();
    void updateSelectStatus();
    // The shown record: the image view's own copy of the list's record.
    RvFileRecord* currentRecord();

    RvFileRecord* placeholderRecord;
    int source;
    QLabel* sourceLabel;
    QLabel* statusLabel;
    QLabel* fileNameCaption;
    QLabel* nameLabel;
    QLabel* newNameCaption;
    QLineEdit* newNameEdit;
    QPushButton* renameButton;
    QPushButton* selectButton;
    QPushButton* backButton;
    QPushButton* nextButton;
    QGridLayout* gridLayout;
    RvCurrentFilesView* currentFilesView;
    RvSelectedFilesView* selectedFilesView;
    RvImageView* imageView;
    RvAppContext* context;

private slots:
    void newNameChanged();
    void rename();
    void previousFile();
    void nextFile();
    void selectPreviewFile();

private:
    void showStatus(bool selected);
    void showRenameOutcome(bool renamed);
    void previewSourceRow(int row);
};

#endif
