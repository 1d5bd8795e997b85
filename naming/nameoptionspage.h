#ifndef QUORVIX_NAMEOPTIONSPAGE_H
#define QUORVIX_NAMEOPTIONSPAGE_H

#include "naming/nameparts.h"

#include <QList>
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

// What the renaming and the copying options pages have in common: the controls
// of the name parts both compositions know, the word delimiter, the live name
// example and the two pages that a button switches. Each page adds its own
// controls, lays everything out and builds its own example; the engines read
// the controls and compose through the name-part operations below.
class RvNameOptionsPage : public QWidget
{
    Q_OBJECT
public:
    ~RvNameOptionsPage() override;

    // The option states of the controls right now (a box counts when fully checked).
    virtual RvNameOptions nameOptions() const;
    RvNameParts nameParts() const { return RvNameParts(nameOptions()); }

    // The name-part operations, over this page's radio buttons.
    QString delimiter() const;
    QString letter(int k) const;
    QString numberToLetters(int n) const;
    QString lettersForDigits(const QFileInfo& file) const;
    QString creationDateText(const QFileInfo& file, const QString& delimiter) const;
    QString fileIndexText(int index, const QString& delimiter) const;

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
    QCheckBox* parentFolderBox;
    QCheckBox* originalNamesBox;
    QGridLayout* gridLayout;

protected:
    // The texts in which the two pages differ.
    struct Texts
    {
        QString originalNames;
        QString originalNamesNote;
        QString noteLimit;
        QString moreOptions;
        QString goBack;
    };

    // Builds the shared controls in their initial states, without a parent
    // (the page's layout adopts them), and connects the index box, the index
    // forms and the page button. The page creates `gridLayout` itself.
    explicit RvNameOptionsPage(const Texts& texts);

    // A label in the notes font: the default font, one point smaller.
    static QLabel* noteLabel(const QString& text);
    static bool isOn(const QCheckBox* box);

    // Rows 3 to 6 of `layout`: the index box, its forms and their note, the note.
    void placeIndexAndNoteRows(QGridLayout* layout);
    // Rows 9 to 17: the creation date, both name options, the delimiter and the example.
    void placeDateAndNameRows(QGridLayout* layout);
    // The stretching empty row `row` of `gridLayout`, and below it the page button and label.
    void placePageSwitch(int row);
    // Every change of a name option, the note or the delimiter rebuilds the
    // example; `ownBoxes` are the page's own boxes, connected first.
    void connectExampleUpdates(const QList<QCheckBox*>& ownBoxes);

    virtual QList<QWidget*> firstPageWidgets() const = 0;
    virtual QList<QWidget*> secondPageWidgets() const = 0;
    // Whether page 1 is showing, as this page tells it.
    virtual bool showsFirstPage() const = 0;
    void hideSecondPage();

protected slots:
    void addFileIndex();
    virtual void updateNameExample() = 0;

private slots:
    void setMoreOptions();

private:
    QString moreOptionsText;
    QString goBackText;
};

#endif
