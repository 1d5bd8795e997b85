#ifndef QUORVIX_NAMEPARTS_H
#define QUORVIX_NAMEPARTS_H

#include <QString>
#include <QStringList>

class QDir;
class QFileInfo;
class RvFileRecord;

// The option states a name composition reads, as the options pages show them.
// A page fills one from its controls (a box counts when fully checked) right
// before it composes; nothing here knows about widgets.
struct RvNameOptions
{
    bool fileIndex = false;
    // Index-form radio buttons; letters wins over both variants, numbers is the rest.
    bool lettersChecked = false;
    bool bothVariantsChecked = false;
    bool note = false;
    QString noteText;
    bool destinationFolder = false; // copying page only
    bool parentFolder = false;
    // Hierarchical path options of the renaming page: the composition counts
    // them only when enabled and checked, its path example only when checked.
    bool allParentsChecked = false;
    bool allParentsEnabled = false;
    bool skipFirstParentChecked = false;
    bool skipFirstParentEnabled = false;
    bool creationDate = false;
    bool modifiedNames = false;
    bool originalNames = true;
    // Delimiter radio buttons; Space (or none) is the rest.
    bool underscoreChecked = false;
    bool dashChecked = true;
    bool dotChecked = false;
};

// A composed name and the extension that follows it; the file's new name is
// name + extension.
struct RvNewName
{
    QString name;
    QString extension;

    QString fileName() const { return name + extension; }
};

// The name-part rules both options pages share: one implementation, so the
// renaming and the copying page compose in exactly the same way. Pure: nothing
// here changes a file or fails.
class RvNameParts
{
public:
    // Longest file name the file system stores, in bytes. A part that grows
    // past it stops early; the engine then fails on the file as it would anyway.
    static constexpr int MaxNameBytes = 255;

    explicit RvNameParts(const RvNameOptions& options);

    const RvNameOptions& options() const { return opts; }
    // Index rule: the index is added when its box is checked, and also when
    // neither the original nor the modified name would be.
    bool indexIsOn() const;

    // "_", "-", "." or " " by the checked delimiter button.
    QString delimiter() const;
    // "a" for 0 to "z" for 25; empty for any other value.
    static QString letter(int k);
    // Base 25 with "z" for every whole 25: 0 "a", 26 "zb", 50 "zz"; negative: empty.
    static QString numberToLetters(int n);
    // The base name with every ASCII digit run replaced by its letter form.
    static QString lettersForDigits(const QFileInfo& file);
    // Month name, day and year of the creation date joined by the delimiter;
    // empty when the file's time cannot be read.
    static QString creationDateText(const QFileInfo& file, const QString& delimiter);
    // The 1-based index in the checked index form.
    QString fileIndexText(int index, const QString& delimiter) const;
    // "." + suffix, or "." + base name when the suffix is empty.
    static QString extension(const QFileInfo& file);

    // The new name of a file renamed in place. `folderName` is the name of the
    // folder being processed; `parentNames` the folder names from the renamed
    // folder down to the file's own (hierarchical runs).
    RvNewName renamingName(const QFileInfo& file, int index, const QString& folderName,
                           const QStringList& parentNames) const;
    // The name under which a selected file is copied into `destination`.
    RvNewName copyingName(const RvFileRecord& record, const QFileInfo& file, int index,
                          const QDir& destination) const;

    // Live examples: the composed sample name with its ".JPG", without the
    // leading tab; the pages build their label texts around them.
    QString renamingExample() const;
    // The sample of the hierarchical path options ("Shared Pictures-Christmas-2007-ABC1234.JPG").
    QString renamingPathExample() const;
    QString copyingExample() const;
    // The sample file both examples stand for: its base name and extension.
    static QString exampleBaseName() { return QStringLiteral("ABC0054"); }
    static QString exampleExtension() { return QStringLiteral(".JPG"); }

private:
    RvNameOptions opts;
};

#endif
