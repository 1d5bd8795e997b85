#include "naming/nameparts.h"

#include "core/filerecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

// Joins the parts that are on with the delimiter, in the order they are added.
// A part counts as added even when its text is empty, so its delimiter stands.
class NameBuilder
{
public:
    explicit NameBuilder(const QString& delimiter) : delimiter(delimiter) {}

    void add(const QString& part)
    {
        if (started)
            name += delimiter;
        name += part;
        started = true;
    }

    const QString delimiter;
    QString name;

private:
    bool started = false;
};

// A text longer than this many UTF-16 units is longer than MaxNameBytes in
// UTF-8 too, so once a part reaches it the name is certain not to fit.
constexpr int CertainlyTooLong = RvNameParts::MaxNameBytes + 1;

QString monthName(int month)
{
    static const char* const names[] = {"January", "February", "March", "April", "May", "June",
                                        "July", "August", "September", "October", "November",
                                        "December"};
    return (month >= 1 && month <= 12) ? QString::fromLatin1(names[month - 1]) : QString();
}

} // namespace

RvNameParts::RvNameParts(const RvNameOptions& options) : opts(options) {}

QString RvNameParts::delimiter() const
{
    if (opts.underscoreChecked)
        return QStringLiteral("_");
    if (opts.dashChecked)
        return QStringLiteral("-");
    if (opts.dotChecked)
        return QStringLiteral(".");
    return QStringLiteral(" ");
}

QString RvNameParts::letter(int k)
{
    if (k < 0 || k > 25)
        return QString();
    return QString(QChar('a' + k));
}

QString RvNameParts::numberToLetters(int n)
{
    if (n == 0)
        return QStringLiteral("a");
    if (n < 0)
        return QString();
    const int zs = n / 25;
    const int rest = n % 25;
    // A large value would give millions of letters; a name with that many
    // cannot be stored, so stop just past the limit.
    if (zs + (rest ? 1 : 0) > MaxNameBytes)
        return QString(CertainlyTooLong, QLatin1Char('z'));
    // "a" stands only for zero: a whole multiple of 25 is its "z"s alone.
    return QString(zs, QLatin1Char('z')) + (rest ? letter(rest) : QString());
}

QString RvNameParts::lettersForDigits(const QFileInfo& file)
{
    const QString base = file.baseName();
    QString result;
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        bool ok = false;
        const int value = run.toInt(&ok, 10);
        result += numberToLetters(ok ? value : 0);
        run.clear();
    };
    for (const QChar c : base) {
        if (result.size() >= CertainlyTooLong)
            return result;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            run += c;
        } else {
            flush();
            result += c;
        }
    }
    flush();
    return result;
}

QString RvNameParts::creationDateText(const QFileInfo& file, const QString& delimiter)
{
    QDateTime created = file.birthTime();
    if (!created.isValid())
        created = file.lastModified();
    if (!created.isValid())
        return QString();
    const QDate date = created.date();
    return monthName(date.month()) + delimiter + QString::number(date.day()) + delimiter
           + QString::number(date.year());
}

QString RvNameParts::fileIndexText(int index, const QString& delimiter) const
{
    if (opts.lettersChecked)
        return numberToLetters(index);
    if (opts.bothVariantsChecked)
        return numberToLetters(index) + delimiter + QString::number(index);
    return QString::number(index);
}

QString RvNameParts::extension(const QFileInfo& file)
{
    const QString suffix = file.suffix();
    return QLatin1Char('.') + (suffix.isEmpty() ? file.baseName() : suffix);
}

bool RvNameParts::indexIsOn() const
{
    return opts.fileIndex || (!opts.originalNames && !opts.modifiedNames);
}

namespace {

// The parts both compositions begin with: index and note.
void addLeadingParts(const RvNameParts& parts, NameBuilder& name, int index)
{
    const RvNameOptions& opts = parts.options();
    if (parts.indexIsOn())
        name.add(parts.fileIndexText(index, name.delimiter));
    // An empty note adds nothing, not even its delimiter.
    if (opts.note && !opts.noteText.isEmpty())
        name.add(opts.noteText);
}

// The parts both compositions end with (date, modified and original name), and the extension.
RvNewName finished(const RvNameParts& parts, NameBuilder& name, const QFileInfo& file)
{
    const RvNameOptions& opts = parts.options();
    if (opts.creationDate)
        name.add(RvNameParts::creationDateText(file, name.delimiter));
    if (opts.modifiedNames)
        name.add(RvNameParts::lettersForDigits(file));
    if (opts.originalNames)
        name.add(file.baseName());
    return {name.name, RvNameParts::extension(file)};
}

} // namespace

RvNewName RvNameParts::renamingName(const QFileInfo& file, int index, const QString& folderName,
                                    const QStringList& parentNames) const
{
    const QString d = delimiter();
    NameBuilder name(d);
    addLeadingParts(*this, name, index);
    if (opts.parentFolder) {
        if (opts.allParentsEnabled && opts.allParentsChecked) {
            QStringList path = parentNames;
            if (opts.skipFirstParentEnabled && opts.skipFirstParentChecked && !path.isEmpty())
                path.removeFirst();
            if (!path.isEmpty())
                name.add(path.join(d));
        } else {
            name.add(folderName);
        }
    }
    return finished(*this, name, file);
}

RvNewName RvNameParts::copyingName(const RvFileRecord& record, const QFileInfo& file, int index,
                                   const QDir& destination) const
{
    NameBuilder name(delimiter());
    addLeadingParts(*this, name, index);
    if (opts.destinationFolder)
        name.add(destination.dirName());
    if (opts.parentFolder)
        name.add(record.folder.section(QLatin1Char('/'), -1, -1));
    return finished(*this, name, file);
}

namespace {

// The parts of a live example; which folder samples stand depends on the page.
struct ExampleSamples
{
    QString destinationFolder; // empty: the page has no such part
    QString parentFolder;
};

// The note as the example shows it: its first seven characters as the user
// sees them, never half of one (a surrogate pair, an accent and its letter).
QString exampleNote(const QString& note)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, note);
    int cut = 0;
    for (int count = 0; count < 7 && characters.toNextBoundary() != -1; ++count)
        cut = characters.position();
    return note.left(cut);
}

QString example(const RvNameOptions& opts, const QString& d, bool indexOn,
                const ExampleSamples& samples)
{
    NameBuilder name(d);
    if (indexOn) {
        // Fixed sample, not the letter form of 27 ("zc").
        if (opts.lettersChecked)
            name.add(QStringLiteral("za"));
        else if (opts.bothVariantsChecked)
            name.add(QStringLiteral("za") + d + QStringLiteral("27"));
        else
            name.add(QStringLiteral("27"));
    }
    if (opts.note)
        name.add(exampleNote(opts.noteText));
    if (opts.destinationFolder && !samples.destinationFolder.isEmpty())
        name.add(samples.destinationFolder);
    if (opts.parentFolder)
        name.add(samples.parentFolder);
    if (opts.creationDate)
        name.add(QStringLiteral("December") + d + QStringLiteral("30") + d + QStringLiteral("2007"));
    if (opts.modifiedNames)
        name.add(QStringLiteral("ABCzze"));
    if (opts.originalNames)
        name.add(RvNameParts::exampleBaseName());
    return name.name + RvNameParts::exampleExtension();
}

} // namespace

QString RvNameParts::renamingExample() const
{
    return example(opts, delimiter(), indexIsOn(), {QString(), QStringLiteral("2007")});
}

QString RvNameParts::renamingPathExample() const
{
    QString path;
    if (opts.allParentsChecked && !opts.skipFirstParentChecked)
        path += QStringLiteral("Shared Pictures-");
    if (opts.allParentsChecked)
        path += QStringLiteral("Christmas-");
    return path + QStringLiteral("2007-ABC1234.JPG");
}

QString RvNameParts::copyingExample() const
{
    const QString sampleDestination = QStringLiteral("C:/your_destination_folder");
    return example(opts, delimiter(), indexIsOn(),
                   {sampleDestination.section(QLatin1Char('/'), -1, -1),
                    QStringLiteral("Christmas_2007")});
}
