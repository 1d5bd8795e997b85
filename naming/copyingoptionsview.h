#ifndef QUORVIX_COPYINGOPTIONSVIEW_H
#define QUORVIX_COPYINGOPTIONSVIEW_H

#include "naming/nameparts.h"

#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QFileInfo;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The "Set Copying Options" tab of the copy dialog: the parts of the new names,
// the word delimiter and the re-encoding quality, on two pages, with a live
// example of a name. It touches no file; the copy engine reads its controls.
class RvCopyingOptionsView : public QWidget
{
    Q_OBJECT
public:
    explicit RvCopyingOptionsView(const QString& destinationFolder);
    ~RvCopyingOptionsView() override;

    void setDestinationFolder(const QString& folder);

    // The name options as the controls stand now, and the rules over them.
    RvNameOptions nameOptions() const;
    RvNameParts nameParts() const { return RvNameParts(nameOptions()); }
    // Whether pictures are re-encoded, and at which quality.
    bool reducesQuality() const;
    int quality() const;

    // The name-part operations, over this page's radio buttons.
    QString delimiter() const;
    QString letter(int k) const;
    QString numberToLetters(int n) const;
    QString lettersForDigits(const QFileInfo& file) const;
    QString creationDateText(const QFileInfo& file, const QString& delimiter) const;
    QString fileIndexText(int index, const QString& delimiter) const;

    QCheckBox* sessionBox;
    QButtonGroup* indexFormGroup;
    QCheckBox* fileIndexBox;
    QRadioButton* numbersRadio;
    QRadioButton* lettersRadio;
    QRadioButton* bothVariantsRadio;
    QGridLayout* indexFormLayout;
    QCheckBox* modifiedNamesBox;
    QLabel* spacerLabel;
    QLabel* lettersNoteLabel;
    QLabel* pageLabel;
    QPushButton* moreOptionsButton;
    QLabel* originalNamesNoteLabel;
    QLabel* noteLimitLabel;
    QString destinationFolder;
    QCheckBox* reduceQualityBox;
    QSlider* qualitySlider;
    QLabel* qualityLabel;
    QLabel* lowLabel;
    QLabel* nameExampleLabel;
    QGroupBox* delimiterGroup;
    QRadioButton* spaceRadio;
    QRadioButton* underscoreRadio;
    QRadioButton* dashRadio;
    QRadioButton* dotRadio;
    QHBoxLayout* delimiterLayout;
    QCheckBox* creationDateBox;
    QLineEdit* noteEdit;
    QCheckBox* noteBox;
    QCheckBox* destinationFolderBox;
    QCheckBox* parentFolderBox;
    QGroupBox* fileNamesGroup;
    QGridLayout* fileNamesLayout;
    QCheckBox* originalNamesBox;
    QGridLayout* gridLayout;

private slots:
    void setMoreOptions();
    void reduceSize();
    void reduceSizeSliderValueChanged();
    void updateNameExample();
    void addFileIndex();

private:
    QList<QWidget*> firstPageControls() const;
    QList<QWidget*> secondPageControls() const;
};

#endif
