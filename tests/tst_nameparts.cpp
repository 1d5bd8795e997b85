/*
 * Table-driven Qt tests that pin down how RvNameParts builds new file names: the delimiter choice,
 * the letter form of an index, digits replaced by letters, the extension, the date text, whole
 * renaming and copying names, and the sample names the option pages show. Each row names only the
 * options it turns on, as words that options() turns into an RvNameOptions, and compares the
 * result with a literal name. initTestCase writes two files whose folder chain supplies the parent
 * and base names the rows expect, so it must run before any row that reads picture or copied. Rows
 * holding %DATE% get today's date from todayText before the comparison, so they don't depend on
 * when the test runs.
 */
#include "core/filerecord.h"
#include "naming/nameparts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "support/testsupport.h"

Q_DECLARE_METATYPE(RvNameOptions)

namespace {

// Options from a list of words, as a table row reads: "index letters note=Party
// parent original". Everything not named is off; the delimiter is Dash.
RvNameOptions options(const QString& words)
{
    // Built from defaults, so any word a row leaves out keeps its default value, apart from the
    // original-name part switched off below.
    RvNameOptions o;
    // Switched off so that the original name shows up only in rows that say "original"; without
    // this, rows such as "letters" could not expect "zc.JPG".
    o.originalNames = false;
    // Words are split on single spaces, so a note given as "note=..." can't hold a blank; "note="
    // alone gives an empty note that is still switched on.
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("index")) o.fileIndex = true;
        else if (word == QLatin1String("letters")) o.lettersChecked = true;
        else if (word == QLatin1String("both")) o.bothVariantsChecked = true;
        else if (word.startsWith(QLatin1String("note="))) { o.note = true; o.noteText = word.mid(5); }
        else if (word == QLatin1String("destination")) o.destinationFolder = true;
        else if (word == QLatin1String("parent")) o.parentFolder = true;
        else if (word == QLatin1String("allParents")) o.allParentsChecked = o.allParentsEnabled = true;
        else if (word == QLatin1String("skipFirst")) o.skipFirstParentChecked = o.skipFirstParentEnabled = true;
        else if (word == QLatin1String("pathDisabled")) o.allParentsChecked = o.skipFirstParentChecked = true;
        else if (word == QLatin1String("date")) o.creationDate = true;
        else if (word == QLatin1String("modified")) o.modifiedNames = true;
        else if (word == QLatin1String("original")) o.originalNames = true;
        else if (word == QLatin1String("space")) o.dashChecked = false;
        else if (word == QLatin1String("dot")) { o.dashChecked = false; o.dotChecked = true; }
        else if (word == QLatin1String("underscore")) { o.dashChecked = false; o.underscoreChecked = true; }
        else qFatal("unknown option word %s", qPrintable(word));
    }
    return o;
}

// The date text of a file made today, built without the code under test.
QString todayText(const QString& delimiter)
{
    // Built with the C locale's month name, so "March" or "December" is expected whatever the
    // system language; the day has no leading zero, as in "March_5_2009".
    const QDate today = QDate::currentDate();
    return QLocale::c().monthName(today.month()) + delimiter + QString::number(today.day())
           + delimiter + QString::number(today.year());
}

// Passed through the test table as an int column and cast back in liveExample.
enum ExamplePage { Renaming, Copying };

} // namespace

class TestNameParts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void delimiter_data();
    void delimiter();
    void letter_data();
    void letter();
    void numberToLetters_data();
    void numberToLetters();
    void lettersSortInNumberOrderWithoutA();
    void lettersForDigits_data();
    void lettersForDigits();
    void fileIndexText_data();
    void fileIndexText();
    void extension_data();
    void extension();
    void creationDatePrefersBirthTime();
    void creationDateOfVanishedFileIsEmpty();

    void renamingName_data();
    void renamingName();
    void copyingName_data();
    void copyingName();
    void hugeDigitRunIsCutPastTheLimit();

    void liveExample_data();
    void liveExample();
    void renamingPathExample_data();
    void renamingPathExample();

private:
    QTemporaryDir dir;
    QString picture;   // .../Shared Pictures/Christmas/2007/ABC0054.JPG
    QString copied;    // .../Shared Pictures/Christmas_2007/ABC1234.JPG
};

void TestNameParts::initTestCase()
{
    QVERIFY(dir.isValid());
    // The folders "Shared Pictures/Christmas/2007" give the parent names the renaming rows expect;
    // rvWriteFile is relied on to make the missing folders.
    picture = dir.path() + "/Shared Pictures/Christmas/2007/ABC0054.JPG";
    copied = dir.path() + "/Shared Pictures/Christmas_2007/ABC1234.JPG";
    // Both files are written now, so their birth or modification time is today and the date rows
    // can expect todayText.
    rvWriteFile(picture, "x");
    rvWriteFile(copied, "x");
}

void TestNameParts::delimiter_data()
{
    QTest::addColumn<bool>("underscore");
    QTest::addColumn<bool>("dash");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<QString>("expected");
    QTest::newRow("underscore") << true << false << false << "_";
    QTest::newRow("dash") << false << true << false << "-";
    QTest::newRow("dot") << false << false << true << ".";
    // With no box checked the delimiter is a blank, not an empty string.
    QTest::newRow("space or none") << false << false << false << " ";
    // Underscore wins over dash and dash over dot when several are set, so a checked underscore is
    // tested first.
    QTest::newRow("underscore tested first") << true << true << true << "_";
    QTest::newRow("dash before dot") << false << true << true << "-";
}

void TestNameParts::delimiter()
{
    QFETCH(bool, underscore);
    QFETCH(bool, dash);
    QFETCH(bool, dot);
    QFETCH(QString, expected);
    RvNameOptions o;
    o.underscoreChecked = underscore;
    o.dashChecked = dash;
    o.dotChecked = dot;
    QCOMPARE(RvNameParts(o).delimiter(), expected);
}

void TestNameParts::letter_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << "a";
    QTest::newRow("7") << 7 << "h";
    QTest::newRow("25") << 25 << "z";
    // Only 0 to 25 map to a letter; anything outside gives an empty string instead of a wrapped or
    // out-of-range character.
    QTest::newRow("26") << 26 << "";
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("min") << std::numeric_limits<int>::min() << "";
}

void TestNameParts::letter()
{
    QFETCH(int, k);
    QFETCH(QString, expected);
    QCOMPARE(RvNameParts::letter(k), expected);
}

void TestNameParts::numberToLetters_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    const QString z(QLatin1Char('z'));
    // A value n becomes n / 25 letters "z" plus letter(n % 25), with a trailing "a" left out when
    // "z"s are present: 27 = 25 + 2 gives "zc", 54 = 2 × 25 + 4 gives "zze", 50 gives just "zz".
    QTest::newRow("0") << 0 << "a";
    QTest::newRow("1") << 1 << "b";
    QTest::newRow("7") << 7 << "h";
    QTest::newRow("24") << 24 << "y";
    QTest::newRow("25") << 25 << "z";
    // 26 = 25 + 1, so one "z" and then "b"; "za" would be the same value as "z" under the rule
    // above.
    QTest::newRow("26 is zb, not za") << 26 << "zb";
    QTest::newRow("27") << 27 << "zc";
    QTest::newRow("49") << 49 << "zy";
    QTest::newRow("50") << 50 << "zz";
    QTest::newRow("51") << 51 << "zzb";
    QTest::newRow("53") << 53 << "zzd";
    QTest::newRow("54") << 54 << "zze";
    QTest::newRow("625") << 625 << z.repeated(25);
    QTest::newRow("1234") << 1234 << z.repeated(49) + "j";
    // 2007 = 80 × 25 + 7, so eighty "z"s followed by "h".
    QTest::newRow("2007") << 2007 << z.repeated(80) + "h";
    QTest::newRow("negative") << -26 << "";
    // The longest letter forms that still fit a file name come out whole.
    QTest::newRow("254 z and y") << 6374 << z.repeated(254) + "y";
    QTest::newRow("255 z") << 6375 << z.repeated(255);
}

void TestNameParts::numberToLetters()
{
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(RvNameParts::numberToLetters(n), expected);
}

void TestNameParts::lettersSortInNumberOrderWithoutA()
{
    // Only 0 is written "a"; every later value avoids it, and since "z" sorts after every other
    // letter, a longer run of "z"s sorts after a shorter one, so plain string order matches number
    // order.
    QString previous = RvNameParts::numberToLetters(0);
    for (int n = 1; n <= 2000; ++n) {
        const QString text = RvNameParts::numberToLetters(n);
        QVERIFY2(!text.contains(QLatin1Char('a')), qPrintable(QString::number(n)));
        QVERIFY2(previous < text, qPrintable(QString::number(n)));
        previous = text;
    }
}

void TestNameParts::lettersForDigits_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    // Each run of ASCII digits in the base name is read as a number and replaced by its letter
    // form: "0054" is 54, which gives "zze".
    QTest::newRow("ABC0054") << "ABC0054.JPG" << "ABCzze";
    QTest::newRow("track_53") << "track_53.mp3" << "track_zzd";
    QTest::newRow("IMG_0001") << "IMG_0001.jpg" << "IMG_b";
    QTest::newRow("IMG_0000") << "IMG_0000.jpg" << "IMG_a";
    QTest::newRow("digits only") << "0054.jpg" << "zze";
    // Runs are converted one by one: 1 gives "b" and 26 gives "zb", while the letters around them
    // stay.
    QTest::newRow("several runs") << "a1b26c" << "abbzbc";
    // A run too large for an int gives "a", the same as a run of zeros.
    QTest::newRow("ten digits above int range") << "IMG_2147483648.jpg" << "IMG_a";
    // Arabic-Indic and full-width digits are not ASCII digits, so they stay as they are.
    QTest::newRow("other scripts stay") << QString::fromUtf8("١٢٣_５.jpg") << QString::fromUtf8("١٢٣_５");
    QTest::newRow("only before the first dot") << "photo.2007.jpg" << "photo";
    QTest::newRow("no digits") << "holiday.jpg" << "holiday";
    // The base name here is the text before the first dot, so ".jpg" has an empty one and the
    // result is empty.
    QTest::newRow("empty base name") << ".jpg" << "";
}

void TestNameParts::lettersForDigits()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QCOMPARE(RvNameParts::lettersForDigits(QFileInfo("/pictures/" + fileName)), expected);
}

void TestNameParts::fileIndexText_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numbers 27") << "" << 27 << "27";
    QTest::newRow("letters 27") << "letters" << 27 << "zc";
    // The both form is the letters, the delimiter given to fileIndexText, then the number.
    QTest::newRow("both 27") << "both" << 27 << "zc-27";
    QTest::newRow("numbers 1") << "" << 1 << "1";
    QTest::newRow("letters 1") << "letters" << 1 << "b";
    QTest::newRow("both 1") << "both" << 1 << "b-1";
}

void TestNameParts::fileIndexText()
{
    QFETCH(QString, form);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(RvNameParts(options(form)).fileIndexText(index, "-"), expected);
}

void TestNameParts::extension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("suffix keeps its case") << "ABC0054.JPG" << "ABC0054" << ".JPG";
    QTest::newRow("several dots") << "archive.tar.gz" << "archive" << ".gz";
    // With no suffix the whole name follows a dot, so "README" gets ".README" and the renamed file
    // becomes "1-README.README".
    QTest::newRow("no suffix") << "README" << "README" << ".README";
    QTest::newRow("ends in a dot") << "file." << "file" << ".file";
    // A leading dot counts as the start of the suffix, so the base name is empty and the renamed
    // file is "1-.profile".
    QTest::newRow("begins with a dot") << ".profile" << "" << ".profile";
}

void TestNameParts::extension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, baseName);
    QFETCH(QString, expected);
    const QFileInfo file("/pictures/" + fileName);
    QCOMPARE(RvNameParts::extension(file), expected);
    // The original-name part and the extension make up the renamed file.
    const RvNewName renamed = RvNameParts(options("index original")).renamingName(file, 1, "pictures", {});
    // Index 1 and the original base name, joined by the default dash, followed by the extension.
    QCOMPARE(renamed.fileName(), "1-" + baseName + expected);
}

void TestNameParts::creationDatePrefersBirthTime()
{
    const QString path = dir.path() + "/dated.jpg";
    rvWriteFile(path, "x");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // A modification time far from today, so the expected text shows which of the two times was
    // read.
    QVERIFY(file.setFileTime(QDateTime(QDate(2009, 3, 5), QTime(12, 0)), QFileDevice::FileModificationTime));
    file.close();
    const QFileInfo info(path);
    // Where the file system records a birth time, the file was born today;
    // elsewhere its modification time stands in for it.
    const QString expected = info.birthTime().isValid() ? todayText("_") : QStringLiteral("March_5_2009");
    // The birth time is checked through QFileInfo, as the code under test sees the file, so the
    // test passes on file systems with or without one.
    QCOMPARE(RvNameParts::creationDateText(info, "_"), expected);
}

void TestNameParts::creationDateOfVanishedFileIsEmpty()
{
    const QString path = dir.path() + "/vanished.jpg";
    rvWriteFile(path, "x");
    QVERIFY(QFile::remove(path));
    // A file that no longer exists has neither time, and the date part is empty rather than a
    // default date.
    QCOMPARE(RvNameParts::creationDateText(QFileInfo(path), "-"), QString());
}

void TestNameParts::renamingName_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("parentNames");
    QTest::addColumn<QString>("expected");
    const QStringList path{"Shared Pictures", "Christmas", "2007"};
    QTest::newRow("index numbers, original") << "index original" << 27 << path << "27-ABC0054.JPG";
    QTest::newRow("index letters, original") << "index letters original" << 27 << path << "zc-ABC0054.JPG";
    QTest::newRow("index both, original") << "index both original" << 27 << path << "zc-27-ABC0054.JPG";
    // With the index, the original name and the modified name all off, the index is still added,
    // here as the number 27.
    QTest::newRow("only parent: index by the rule") << "parent" << 27 << path << "27-2007.JPG";
    QTest::newRow("note, parent, original") << "note=Party parent original" << 27 << path
                                            << "Party-2007-ABC0054.JPG";
    // An empty note in a real name is left out together with its delimiter, unlike in the live
    // sample.
    QTest::newRow("empty note") << "note= parent original" << 27 << path << "2007-ABC0054.JPG";
    QTest::newRow("parent, date, modified, original")
        << "parent date modified original" << 27 << path << "2007-%DATE%-ABCzze-ABC0054.JPG";
    QTest::newRow("all parent names") << "parent allParents original" << 27 << path
                                      << "Shared Pictures-Christmas-2007-ABC0054.JPG";
    QTest::newRow("all but the first parent name") << "parent allParents skipFirst original" << 27
                                                   << path << "Christmas-2007-ABC0054.JPG";
    QTest::newRow("dot") << "dot index original" << 27 << path << "27.ABC0054.JPG";
    QTest::newRow("space") << "space index note=Party original" << 27 << path << "27 Party ABC0054.JPG";
    QTest::newRow("long note whole") << "note=Birthday_party original" << 27 << path
                                     << "Birthday_party-ABC0054.JPG";
    // All three name boxes off: the index still comes, in the checked form.
    QTest::newRow("boxes off, letters form") << "letters" << 27 << path << "zc.JPG";
    QTest::newRow("boxes off, both forms") << "both" << 27 << path << "zc-27.JPG";
    // Without enabled path options, the parent part is only the nearest folder, "2007".
    QTest::newRow("path options checked but disabled") << "parent pathDisabled original" << 27 << path
                                                       << "2007-ABC0054.JPG";
    // With allParents and skipFirst, the first name is dropped; when nothing is left, the parent
    // part and its delimiter are left out completely.
    QTest::newRow("renamed folder itself: no path part")
        << "index parent allParents skipFirst original" << 1 << QStringList{"Shared Pictures"}
        << "1-ABC0054.JPG";
    // An empty parent list gives no path part and no stray delimiter, unlike copyingName's empty
    // root folder name.
    QTest::newRow("root folder in a hierarchical run") << "index parent allParents original" << 1
                                                       << QStringList() << "1-ABC0054.JPG";
    QTest::newRow("root run, first subfolder name left out")
        << "index parent allParents skipFirst original" << 1 << QStringList{"Christmas"}
        << "1-ABC0054.JPG";
}

void TestNameParts::renamingName()
{
    QFETCH(QString, on);
    QFETCH(int, index);
    QFETCH(QStringList, parentNames);
    QFETCH(QString, expected);
    const QFileInfo file(picture);
    // The folder name "2007" and the parent list are passed separately; rows without allParents
    // use only the folder name.
    const RvNewName name =
        RvNameParts(options(on)).renamingName(file, index, file.dir().dirName(), parentNames);
    QCOMPARE(name.fileName(), QString(expected).replace("%DATE%", todayText("-")));
    // The extension is kept apart from the name and keeps its upper case.
    QCOMPARE(name.extension, QStringLiteral(".JPG"));
}

void TestNameParts::copyingName_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("expected");
    const QString source = "C:/Shared Pictures/Christmas_2007";
    const QString album = "D:/Album";
    QTest::newRow("index numbers, original") << "index original" << source << album << "3-ABC1234.JPG";
    QTest::newRow("destination, parent, original") << "destination parent original" << source << album
                                                   << "Album-Christmas_2007-ABC1234.JPG";
    QTest::newRow("index letters, note, original") << "index letters note=Trip original" << source
                                                   << album << "d-Trip-ABC1234.JPG";
    // As in renaming, an empty choice still adds the index, 3, before the extension.
    QTest::newRow("nothing: index by the rule") << "" << source << album << "3.JPG";
    // The modified name comes from the file passed in, "ABC1234": 1234 = 49 × 25 + 9 gives 49 "z"s
    // and "j".
    QTest::newRow("modified name only") << "modified" << source << album << "ABC" + QString(49, 'z') + "j.JPG";
    QTest::newRow("date") << "date original" << source << album << "%DATE%-ABC1234.JPG";
    // The empty note is left out, so only one delimiter separates the index and the parent name.
    QTest::newRow("empty note") << "index note= parent original" << source << album
                                << "3-Christmas_2007-ABC1234.JPG";
    // The root folder has an empty name, which still carries its delimiter.
    QTest::newRow("source in the root folder") << "index parent original" << "/" << album
                                               << "3--ABC1234.JPG";
    QTest::newRow("destination is the root folder") << "index destination original" << source << "/"
                                                    << "3--ABC1234.JPG";
}

void TestNameParts::copyingName()
{
    QFETCH(QString, on);
    QFETCH(QString, folder);
    QFETCH(QString, destination);
    QFETCH(QString, expected);
    // The source folder and the destination are given only as paths and are never read from disk;
    // the parent name is the last part of the record's folder path.
    const RvFileRecord record("ABC1234.JPG", folder, FileEntry, 1);
    // The file itself is read only for its date and its names.
    const RvNewName name = RvNameParts(options(on)).copyingName(record, QFileInfo(copied), 3, QDir(destination));
    QCOMPARE(name.fileName(), QString(expected).replace("%DATE%", todayText("-")));
}

void TestNameParts::hugeDigitRunIsCutPastTheLimit()
{
    // The largest run that converts would give 85899345 letters. The name
    // cannot be stored either way, so the text stops just past the limit.
    const QString letters = RvNameParts::numberToLetters(std::numeric_limits<int>::max());
    // The result is longer than the limit, so the caller can see it is too long, but much shorter
    // than the 85899345 letters the value would give.
    QVERIFY(letters.size() > RvNameParts::MaxNameBytes);
    QVERIFY(letters.size() < 2 * RvNameParts::MaxNameBytes);
    // 6376 = 255 × 25 + 1 gives 255 "z"s and "b", 256 letters, already past the limit.
    QVERIFY(RvNameParts::numberToLetters(6376).size() > RvNameParts::MaxNameBytes);

    // Three runs, each at the int maximum, so each one has to be cut on its own.
    const QFileInfo file("/pictures/a2147483647_2147483647_2147483647.jpg");
    const QString modified = RvNameParts::lettersForDigits(file);
    QVERIFY(modified.startsWith("az"));
    // Three cut runs plus a few letters stay under three times the limit.
    QVERIFY(modified.size() < 3 * RvNameParts::MaxNameBytes);
    const RvNewName name = RvNameParts(options("modified original")).renamingName(file, 1, "pictures", {});
    // renamingName doesn't shorten an over-long name; it comes back longer than the limit in UTF-8
    // bytes.
    QVERIFY(name.fileName().toUtf8().size() > RvNameParts::MaxNameBytes);
}

void TestNameParts::liveExample_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("expected");
    QTest::newRow("renaming: initial options") << int(Renaming) << "original" << "ABC0054.JPG";
    QTest::newRow("renaming: nothing: index by the rule") << int(Renaming) << "" << "27.JPG";
    // The sample index is 27 in number form, but the letters sample shows "za", not "zc" as
    // numberToLetters(27) gives.
    QTest::newRow("renaming: letters sample is za") << int(Renaming) << "index letters original" << "za-ABC0054.JPG";
    QTest::newRow("renaming: both variants") << int(Renaming) << "index both underscore original" << "za_27_ABC0054.JPG";
    // The sample cuts a note to its first seven characters, while a real name (the "long note
    // whole" row) keeps it whole.
    QTest::newRow("renaming: note cut to seven") << int(Renaming) << "note=Birthday_party original" << "Birthda-ABC0054.JPG";
    // Seven characters as the user sees them: a pair of UTF-16 units or a
    // letter with its accent is never cut in half.
    QTest::newRow("renaming: note cut after a whole emoji") << int(Renaming)
        << QString::fromUtf8("note=Partyy\xF0\x9F\x98\x80x original")
        << QString::fromUtf8("Partyy\xF0\x9F\x98\x80-ABC0054.JPG");
    QTest::newRow("copying: note cut after a whole accented letter") << int(Copying)
        << QString::fromUtf8("note=Partyye\xCC\x81x original")
        << QString::fromUtf8("Partyye\xCC\x81-ABC0054.JPG");
    // Unlike a real name, the sample keeps an empty note's delimiter, so the name starts with a
    // dash.
    QTest::newRow("renaming: empty note keeps its delimiter") << int(Renaming) << "note= original" << "-ABC0054.JPG";
    // The renaming sample always shows only "2007" as its parent part, whatever the path options
    // say.
    QTest::newRow("renaming: parent ignores the path options") << int(Renaming) << "parent allParents original" << "2007-ABC0054.JPG";
    QTest::newRow("renaming: every part") << int(Renaming) << "index note=Party parent date modified original space"
                                << "27 Party 2007 December 30 2007 ABCzze ABC0054.JPG";
    // The copying sample uses "Christmas_2007" as the parent name, ABC0054.JPG as the file and
    // "December 30 2007" as the date, unlike copyingName's record.
    QTest::newRow("copying: initial options") << int(Copying) << "parent original" << "Christmas_2007-ABC0054.JPG";
    QTest::newRow("copying: nothing: index by the rule") << int(Copying) << "parent" << "27-Christmas_2007.JPG";
    QTest::newRow("copying: letters") << int(Copying) << "index letters parent original" << "za-Christmas_2007-ABC0054.JPG";
    QTest::newRow("copying: both variants") << int(Copying) << "index both parent original" << "za-27-Christmas_2007-ABC0054.JPG";
    QTest::newRow("copying: twelve-letter note") << int(Copying) << "note=Twelve_chars original" << "Twelve_-ABC0054.JPG";
    QTest::newRow("copying: empty note between index and parent") << int(Copying) << "index note= parent original"
                                                         << "27--Christmas_2007-ABC0054.JPG";
    QTest::newRow("copying: empty note first") << int(Copying) << "note= original" << "-ABC0054.JPG";
    // The destination sample is a fixed folder name, joined here by the dot delimiter.
    QTest::newRow("copying: destination sample") << int(Copying) << "destination dot original" << "your_destination_folder.ABC0054.JPG";
    QTest::newRow("copying: modified and date") << int(Copying) << "date modified" << "December-30-2007-ABCzze.JPG";
}

void TestNameParts::liveExample()
{
    QFETCH(int, page);
    QFETCH(QString, on);
    QFETCH(QString, expected);
    const RvNameParts parts(options(on));
    // Both samples come only from the options, with no file read, so the rows can expect fixed
    // names.
    QCOMPARE(page == Renaming ? parts.renamingExample() : parts.copyingExample(), expected);
}

void TestNameParts::renamingPathExample_data()
{
    QTest::addColumn<bool>("allParents");
    QTest::addColumn<bool>("skipFirst");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both checked") << true << true << "Christmas-2007-ABC1234.JPG";
    QTest::newRow("all names") << true << false << "Shared Pictures-Christmas-2007-ABC1234.JPG";
    QTest::newRow("all parents unchecked") << false << true << "2007-ABC1234.JPG";
}

void TestNameParts::renamingPathExample()
{
    QFETCH(bool, allParents);
    QFETCH(bool, skipFirst);
    QFETCH(QString, expected);
    // Only the check states count, and the separator is always a dash.
    RvNameOptions o = options("underscore");
    // Only the checked states are set; the enabled flags stay at their defaults, and the expected
    // names show they are not read here.
    o.allParentsChecked = allParents;
    o.skipFirstParentChecked = skipFirst;
    QCOMPARE(RvNameParts(o).renamingPathExample(), expected);
}

// A GUI-less main is enough because RvNameParts is tested with no widget.
QTEST_GUILESS_MAIN(TestNameParts)
#include "tst_nameparts.moc"
