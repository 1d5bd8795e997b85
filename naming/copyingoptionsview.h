#ifndef QUORVIX_COPYINGOPTIONSVIEW_H
#define QUORVIX_COPYINGOPTIONSVIEW_H

#include "naming/nameoptionspage.h"

#include <QString>

class QSlider;

// The "Set Copying Options" tab of the copy dialog: the parts of the new names,
// the word delimiter and the re-encoding quality, on two pages, with a live
// example of a name. It touches no file; the copy engine reads its controls.
class RvCopyingOptionsView : public RvNameOptionsPage
{
    Q_OBJECT
public:
    explicit RvCopyingOptionsView(const QString& destinationFolder);

    void setDestinationFolder(const QString& folder);

    // With the destination folder part, which only copying knows.
    RvNameOptions nameOptions() const override;
    // Whether pictures are re-encoded, and at which quality.
    bool reducesQuality() const;
    int quality() const;

    QCheckBox* sessionBox;
    QString destinationFolder;
    QCheckBox* reduceQualityBox;
    QSlider* qualitySlider;
    QLabel* qualityLabel;
    QLabel* lowLabel;
    QCheckBox* destinationFolderBox;
    QGroupBox* fileNamesGroup;
    QGridLayout* fileNamesLayout;

protected:
    QList<QWidget*> firstPageWidgets() const override;
    QList<QWidget*> secondPageWidgets() const override;
    bool showsFirstPage() const override;
    void updateNameExample() override;

private slots:
    void reduceSize();
    void reduceSizeSliderValueChanged();

private:
    static Texts pageTexts();
};

#endif
