/*
 * Tests the path from a properties resource to a displayed text: strict UTF-8 decoding, parsing,
 * the search for a bundle by locale, and the lookup of a key in the current bundle. The parser
 * tests work on strings, the content tests on the compiled-in English and Arabic resources, and
 * the search tests on files written to a temporary folder. The current bundle, the default locale
 * and the bundle cache are shared by the whole process. cleanup resets the first two after each
 * test, while the cache stays, so tests that write resources need fresh folders and the test of
 * the unloaded state has to run first.
 */
#include "bean/ApplicationState.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "enumeration/TextKey.h"
#include "operation/ApplicationUtilitiesText.h"
#include "utility/UTF8Control.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

const QString englishResource = QStringLiteral(":/text_en.properties");
const QString arabicResource = QStringLiteral(":/text_ar.properties");

// Gives an empty array both for a resource that can't be opened and for an empty one, so callers
// check isEmpty before they rely on the content. Without that check a loop over the bytes would
// pass without testing anything.
QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Lists the key strings in the order Enums::values gives them, which is the order the resources
// must follow too. The strings are the ones used in the resources, so TextKey::delete_ appears as
// delete.
QStringList allKeys()
{
    QStringList keys;
    for (TextKey key : Enums::values<TextKey>())
        keys.append(value(key));
    return keys;
}

// Keys and texts in the order the text first defines them, alternating.
QStringList flatten(const PropertiesEntries& entries)
{
    QStringList result;
    // A repeated key has one place in keyOrder, that of its first definition, but carries its last
    // text. For a=1, b=2, a=3 the result is a, 3, b, 2.
    for (const QString& key : entries.keyOrder)
        result << key << entries.texts.value(key);
    return result;
}

// Replaces the whole file, which lets a test change a resource between two reads. The QFile closes
// at the end of the function, so the content is written out before the caller searches for it.
// QVERIFY2 marks the running test as failed but returns from this helper only.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

bool hasArabicLetter(const QString& text)
{
    for (const QChar c : text) {
        // The range runs from hamza to yeh. It leaves out Arabic punctuation such as the question
        // mark U+061F and the Arabic digits from U+0660, so a text made up of those alone doesn't
        // count as translated.
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A)
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, which is what lets a test claim
// to run before any load. A slot whose name ends in _data fills the table for the slot of the same
// name, which then runs once per row.
class TextBundleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Must run before anything loads a bundle.
    void lookupBeforeAnyLoadGivesMarkers();

    void parsesPropertiesText_data();
    void parsesPropertiesText();
    void rejectsMalformedUnicodeEscape_data();
    void rejectsMalformedUnicodeEscape();
    void decodesUtf8Strictly();

    void bundledResourceHoldsEveryKeyOnceInOrder_data();
    void bundledResourceHoldsEveryKeyOnceInOrder();
    void englishResourceIsPlainAscii();
    void arabicTextsAreArabicAndShapedLikeTheEnglish();
    void englishTexts_data();
    void englishTexts();
    void arabicTexts_data();
    void arabicTexts();

    void loadTextFollowsTheDefaultLocale();
    void loadTextFailureKeepsTheCurrentBundle();
    void bundleLackingAKeyGivesItsMarker();

    void localizedTextForReport_data();
    void localizedTextForReport();
    void localizedTextForReportWithoutAnyBundleFails();

    void candidateBundleNames_data();
    void candidateBundleNames();
    void bundleSearchChainsParents();
    void bundleSearchFallsBackToTheDefaultLocale();
    void bundleIsReadOncePerProcess();
    void concurrentSearchesShareOneBundle();
    void unreadableResourceFailsAndMissingOneIsNone();

private:
    // Deleted with its content when the test object goes away, so written resources don't outlast
    // the run.
    QTemporaryDir m_folder;
    // Number of the last folder handed out. It is raised before use, so the first folder is named
    // 1, and it must not go back, or a test would meet bundles cached for an earlier one.
    int m_nextFolder = 0;
    QString newResourceRoot();
};

void TextBundleTest::initTestCase()
{
    // The tests read the compiled-in resources directly as well.
    Q_INIT_RESOURCE(resources);
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them writes to
    // an invalid folder.
    QVERIFY(m_folder.isValid());
}

// Runs after each test function, and after each row of a table, whether or not it passed. A test
// may therefore change the default locale or the current bundle and return early without putting
// them back.
void TextBundleTest::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationState::textBundle(nullptr);
}

// Creates the folder and returns its path with a slash at the end, because callers append file
// names directly: root + "text.properties" would otherwise name a file beside the folder.
QString TextBundleTest::newResourceRoot()
{
    // The bundle cache lives as long as the process, so every test that
    // writes resources gets a folder of its own.
    const QString root = m_folder.filePath(QString::number(++m_nextFolder)) + u'/';
    QDir().mkpath(root);
    return root;
}

void TextBundleTest::lookupBeforeAnyLoadGivesMarkers()
{
    QVERIFY(!ApplicationState::textBundle());
    QCOMPARE(ApplicationUtilities::text(TextKey::ok), QStringLiteral("!?ok!?"));
    QCOMPARE(ApplicationUtilities::text(TextKey::diagnosisNotSelected), QStringLiteral("!?diagnosisNotSelected!?"));
    QCOMPARE(ApplicationUtilities::text(TextKey::delete_), QStringLiteral("!?delete!?"));
    // The label of an enum value goes through the same lookup, so it gives the marker of its key,
    // male, rather than failing.
    QCOMPARE(label(Gender::MALE), QStringLiteral("!?male!?"));
    // No key is different from a key without a text: it gives an empty optional and no marker.
    QCOMPARE(ApplicationUtilities::text(std::optional<TextKey>()), std::optional<QString>());
}

// Each row holds a properties text and the flattened result, keys and texts in turn. The C++
// literals add a level of escaping: "a\\=b=c" is the text a\=b=c, where the backslash makes the
// first equals sign part of the key.
void TextBundleTest::parsesPropertiesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("equals separator") << "a=b" << QStringList{"a", "b"};
    QTest::newRow("colon separator") << "a:b" << QStringList{"a", "b"};
    QTest::newRow("blank separator") << "a b" << QStringList{"a", "b"};
    // Tab and form feed count as blanks along with the space, here on both sides of the separator.
    QTest::newRow("blanks around separator") << "a \t=\f b" << QStringList{"a", "b"};
    QTest::newRow("only one separator skipped") << "a==b" << QStringList{"a", "=b"};
    // Blanks may come before the separator, but once the equals sign is taken the colon belongs to
    // the text.
    QTest::newRow("blank then one separator") << "a = :b" << QStringList{"a", ":b"};
    QTest::newRow("trailing blanks kept") << "a=b \t" << QStringList{"a", "b \t"};
    QTest::newRow("leading blanks skipped") << " \t\fa=b" << QStringList{"a", "b"};
    QTest::newRow("empty text") << "a=" << QStringList{"a", ""};
    QTest::newRow("key alone") << "a" << QStringList{"a", ""};
    QTest::newRow("escaped equals in key") << "a\\=b=c" << QStringList{"a=b", "c"};
    QTest::newRow("escaped colon in key") << "a\\:b:c" << QStringList{"a:b", "c"};
    QTest::newRow("escaped blank in key") << "a\\ b c" << QStringList{"a b", "c"};
    QTest::newRow("escaped leading blank in text") << "a=\\ b" << QStringList{"a", " b"};
    QTest::newRow("hash comment") << "#a=b\nc=d" << QStringList{"c", "d"};
    QTest::newRow("bang comment") << "!a=b\nc=d" << QStringList{"c", "d"};
    QTest::newRow("indented comment") << "  \t# a=b\nc=d" << QStringList{"c", "d"};
    QTest::newRow("hash inside text") << "a=b#c!d" << QStringList{"a", "b#c!d"};
    // A backslash at the end of a comment has no effect; otherwise a=b would be swallowed as part
    // of the comment.
    QTest::newRow("comment never continues") << "# note \\\na=b" << QStringList{"a", "b"};
    QTest::newRow("blank lines") << "\n\n \t\n a=b\n\n" << QStringList{"a", "b"};
    // The blanks that lead the continuing line are dropped, so b and c join without a gap. A gap
    // has to stand before the backslash, as in the row with one, two and three.
    QTest::newRow("one backslash continues") << "a=b\\\n   c" << QStringList{"a", "bc"};
    // The number of backslashes at the end of the line decides. An even number is made of escaped
    // backslashes and ends the entry; with an odd number the last one continues it, so three give
    // one backslash in the text and then the next line.
    QTest::newRow("two backslashes end the line") << "a=b\\\\\nc=d" << QStringList{"a", "b\\", "c", "d"};
    QTest::newRow("three backslashes continue") << "a=b\\\\\\\n\tc" << QStringList{"a", "b\\c"};
    QTest::newRow("continued several times") << "a=one \\\n  two \\\n  three" << QStringList{"a", "one two three"};
    QTest::newRow("continued key") << "ke\\\n  y=v" << QStringList{"key", "v"};
    // A hash starts a comment only where an entry could start. Here the entry is already under
    // way, so the hash is text.
    QTest::newRow("continued line starting with hash is text") << "a=b\\\n#c" << QStringList{"a", "b#c"};
    // The empty line is taken as the continuation, adds nothing and ends the entry. c=d must not
    // be joined to b.
    QTest::newRow("empty line after continuation ends entry") << "a=b\\\n\nc=d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("continuation at end of text") << "a=b\\" << QStringList{"a", "b"};
    QTest::newRow("continuation before end of text") << "a=b\\\n" << QStringList{"a", "b"};
    // The counterpart of the hash row above: the continued line held no content, so no entry has
    // begun and #c is still a comment.
    QTest::newRow("comment after continuing nothing") << "\\\n#c\na=b" << QStringList{"a", "b"};
    QTest::newRow("carriage return line ends") << "a=b\rc=d\r" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("CRLF line ends") << "a=b\r\nc=d\r\n" << QStringList{"a", "b", "c", "d"};
    // The two characters of a CRLF are one line end. If the line feed counted separately, it would
    // be taken as an empty continuing line and c would become a key of its own.
    QTest::newRow("continuation over CRLF") << "a=b\\\r\n  c\r\nd=e" << QStringList{"a", "bc", "d", "e"};
    QTest::newRow("continuation over CR") << "a=b\\\r  c\rd=e" << QStringList{"a", "bc", "d", "e"};
    QTest::newRow("continuation over CRLF then empty line") << "a=b\\\r\n\r\nc=d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("control escapes") << "a=\\t\\n\\r\\f" << QStringList{"a", "\t\n\r\f"};
    QTest::newRow("line break escape") << "a=one\\ntwo" << QStringList{"a", "one\ntwo"};
    QTest::newRow("unicode escape upper case") << "a=Pr\\u00EDncipe" << QStringList{"a", QString::fromUtf8("Príncipe")};
    QTest::newRow("unicode escape lower case") << "a=Pr\\u00edncipe" << QStringList{"a", QString::fromUtf8("Príncipe")};
    QTest::newRow("unicode escape in key") << "\\u0041=x" << QStringList{"A", "x"};
    // Each escape gives one UTF-16 unit, and the two together form one character: D83D and DE00
    // make U+1F600, whose UTF-8 bytes are the four expected here.
    QTest::newRow("surrogate pair escapes") << "a=\\uD83D\\uDE00" << QStringList{"a", QString::fromUtf8("\xF0\x9F\x98\x80")};
    QTest::newRow("escaped punctuation") << "a=A\\#-()+*" << QStringList{"a", "A#-()+*"};
    QTest::newRow("escaped backslash") << "a=C\\:\\\\x" << QStringList{"a", "C:\\x"};
    // A backslash before a character with no special meaning is dropped and the character kept, so
    // \q gives q.
    QTest::newRow("other escaped character") << "a=\\q\\\"" << QStringList{"a", "q\""};
    QTest::newRow("characters as they are") << QString::fromUtf8("a=ذكر") << QStringList{"a", QString::fromUtf8("ذكر")};
    QTest::newRow("last duplicate wins") << "a=1\nb=2\na=3" << QStringList{"a", "3", "b", "2"};
}

void TextBundleTest::parsesPropertiesText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Flattening puts keys, texts and order into one list, so a single comparison covers the three
    // and a surplus entry shows as well.
    QCOMPARE(flatten(UTF8Control::parseProperties(text)), expected);
}

// An escape needs four hexadecimal digits after the u. The rows break this by running out of text
// or by a wrong character, as with the G in 12G4, and both in a key and in a text.
void TextBundleTest::rejectsMalformedUnicodeEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("too short at end") << "a=\\u12";
    QTest::newRow("nothing after u") << "a=\\u";
    QTest::newRow("not hexadecimal") << "a=\\u12G4 and more";
    QTest::newRow("in key") << "\\uZZZZ=b";
}

void TextBundleTest::rejectsMalformedUnicodeEscape()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ResourceReadException, UTF8Control::parseProperties(text));
}

// A byte order mark at the start is dropped, as it would otherwise become part of the first key.
// The bytes D8 B0 are the letter U+0630. The literal is in two pieces because the compiler would
// read the a after \xBF as one more hexadecimal digit.
void TextBundleTest::decodesUtf8Strictly()
{
    QCOMPARE(UTF8Control::decodeUtf8(QByteArray("\xEF\xBB\xBF" "a=\xD8\xB0")), QString::fromUtf8("a=ذ"));
    // C3 announces a two-byte character, but 28 is an opening bracket and not a continuation byte.
    // Such input has to throw rather than yield a replacement character.
    QVERIFY_THROWS_EXCEPTION(ResourceReadException, UTF8Control::decodeUtf8(QByteArray("a=\xC3\x28")));
}

void TextBundleTest::bundledResourceHoldsEveryKeyOnceInOrder_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("English") << englishResource;
    QTest::newRow("Arabic") << arabicResource;
}

// Compares the keys twice: first as they stand in the raw lines, then as the parser reports them.
// The raw pass relies on the layout of these resources, with one entry to a line and the equals
// sign straight after the key, so a continued line would show up as an unknown key.
void TextBundleTest::bundledResourceHoldsEveryKeyOnceInOrder()
{
    QFETCH(QString, resource);
    const QByteArray bytes = resourceBytes(resource);
    QVERIFY(!bytes.isEmpty());

    // Each key on one line of its own, so a duplicate shows even though the
    // reader would let the last one win.
    QStringList definedKeys;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        definedKeys.append(QString::fromUtf8(line.left(line.indexOf('='))));
    }
    QCOMPARE(definedKeys, allKeys());

    const PropertiesEntries entries = UTF8Control::parseProperties(UTF8Control::decodeUtf8(bytes));
    QCOMPARE(entries.keyOrder, allKeys());
    // Trimming makes a text of nothing but blanks count as missing. A text with a blank at its end
    // still passes.
    for (const QString& key : entries.keyOrder)
        QVERIFY2(!entries.texts.value(key).trimmed().isEmpty(), qPrintable(key));
}

// Characters beyond ASCII have to be written as escapes in the English resource, as for the
// accented letter in the expected text of saoTomeAndPrincipe. Tabs and carriage returns are
// refused too, so the lines must end in a plain line feed.
void TextBundleTest::englishResourceIsPlainAscii()
{
    const QByteArray bytes = resourceBytes(englishResource);
    QVERIFY(!bytes.isEmpty());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, in which case bytes from 0x80 up would be negative. The cast gives
        // their real value for the range check and the message.
        const auto c = static_cast<unsigned char>(bytes[i]);
        QVERIFY2(c == '\n' || (c >= 0x20 && c < 0x7F), qPrintable(QStringLiteral("byte %1 at %2").arg(c).arg(i)));
    }
}

// Compares the two bundles key by key for what a translation must preserve: a question mark, colon
// or blank at the end and the number of line breaks. The test is on the form alone; the wording is
// checked for a sample of keys in arabicTexts.
void TextBundleTest::arabicTextsAreArabicAndShapedLikeTheEnglish()
{
    const std::shared_ptr<const TextBundle> english = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English));
    const std::shared_ptr<const TextBundle> arabic = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::Arabic));
    for (const QString& key : allKeys()) {
        // A missing key becomes an empty string. On the Arabic side that fails the letter check
        // just below, with the key in the message.
        const QString englishText = english->find(key).value_or(QString());
        const QString arabicText = arabic->find(key).value_or(QString());
        QVERIFY2(hasArabicLetter(arabicText), qPrintable(key));
        // Comparing the two results accepts both or neither. The Arabic question mark is a
        // character of its own, U+061F, so an Arabic text ending in the Latin one fails when the
        // English text is a question.
        QVERIFY2(arabicText.endsWith(u'\u061F') == englishText.endsWith(u'?'), qPrintable(key));
        QVERIFY2(arabicText.count(u'\n') == englishText.count(u'\n'), qPrintable(key));
        QVERIFY2(arabicText.endsWith(u' ') == englishText.endsWith(u' '), qPrintable(key));
        QVERIFY2(arabicText.endsWith(u':') == englishText.endsWith(u':'), qPrintable(key));
    }
}

// The texts must match the resource character for character, down to the blank at the end of the
// one for governorateRequired.
void TextBundleTest::englishTexts_data()
{
    QTest::addColumn<TextKey>("key");
    QTest::addColumn<QString>("expected");

    // Written out in full.
    QTest::newRow("ok") << TextKey::ok << "OK";
    QTest::newRow("editPatientVisit") << TextKey::editPatientVisit << "Edit PatientVisit";
    QTest::newRow("prescription") << TextKey::prescription << "Precription";
    QTest::newRow("governorateRequired") << TextKey::governorateRequired << "You need to select the governorate ";
    QTest::newRow("formatNotification") << TextKey::formatNotification
        << "You can use those characters A#-()+* and space. A denotes an alphabetic character. # denotes a digit "
           "from 0 to 9. Use * to denote an unspecified occurance of an alphabetic character or number.";
    QTest::newRow("operatingModeNote") << TextKey::operatingModeNote
        << "Note: if you are not sure what to select you can leave it on the first option, 'Standalone/Server Mode' "
           "option. You can change the operating mode later from the settings.";
    QTest::newRow("confirmExit") << TextKey::confirmExit << "Are you sure you want to exit?";
    QTest::newRow("closeMinimizesTip") << TextKey::closeMinimizesTip
        << "Closing the window does not exit the application. The application is minimized in the system tray "
           "below. To completely exit the application you can click on the 'File' menu then select 'Exit' or you "
           "can right click on the tray icon and select 'Exit'.";
    QTest::newRow("defaultUsernameAndPasswordTip") << TextKey::defaultUsernameAndPasswordTip
        << "The default username and password that you can use to login to the application are:\n\n"
           "Username: admin\nPassword: admin";
    // The key's words.
    QTest::newRow("addPatientVisit") << TextKey::addPatientVisit << "Add Patient Visit";
    QTest::newRow("patientVisitTemplates") << TextKey::patientVisitTemplates << "Patient Visit Templates";
    QTest::newRow("cancel") << TextKey::cancel << "Cancel";
    QTest::newRow("delete") << TextKey::delete_ << "Delete";
    QTest::newRow("serverIpAddress") << TextKey::serverIpAddress << "Server Ip Address";
    QTest::newRow("newCompaint") << TextKey::newCompaint << "New Compaint";
    // Countries.
    QTest::newRow("saoTomeAndPrincipe") << TextKey::saoTomeAndPrincipe << QString::fromUtf8("Sao Tome and Príncipe");
    QTest::newRow("democraticRepublicOfTheCongo") << TextKey::democraticRepublicOfTheCongo
                                                  << "Democratic Republic of the Congo";
    QTest::newRow("coteDIvoire") << TextKey::coteDIvoire << "Cote d'Ivoire";
    QTest::newRow("usVirginIslands") << TextKey::usVirginIslands << "U.S. Virgin Islands";
    QTest::newRow("guineaBissau") << TextKey::guineaBissau << "Guinea-Bissau";
    // Error codes.
    QTest::newRow("error") << TextKey::error << "Error";
    QTest::newRow("serverBusy") << TextKey::serverBusy << "The main computer is busy. Try again later";
    QTest::newRow("invalidIdentificationCardLenght") << TextKey::invalidIdentificationCardLenght
                                                     << "The number of digits of the identification number must be 14";
    QTest::newRow("complaintNotSelected") << TextKey::complaintNotSelected << "You need to select the complaint first";
}

void TextBundleTest::englishTexts()
{
    QFETCH(TextKey, key);
    QFETCH(QString, expected);
    // The default bundle is available although no test step loads it and cleanup has cleared the
    // current one: the two are kept apart. find gives an optional, so a missing key fails the
    // comparison instead of passing for an empty text.
    const std::shared_ptr<const TextBundle> english = ApplicationState::defaultTextBundle();
    QVERIFY(english);
    QCOMPARE(english->find(value(key)), std::optional<QString>(expected));
}

void TextBundleTest::arabicTexts_data()
{
    QTest::addColumn<TextKey>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("male") << TextKey::male << QString::fromUtf8("ذكر");
    QTest::newRow("celsius") << TextKey::celsius << QString::fromUtf8("مئوى");
    QTest::newRow("partsPerMillion") << TextKey::partsPerMillion << QString::fromUtf8("جزء فى المليون");
    QTest::newRow("tablet") << TextKey::tablet << QString::fromUtf8("شريط");
    QTest::newRow("radiology") << TextKey::radiology << QString::fromUtf8("أشعة");
    QTest::newRow("cancel") << TextKey::cancel << QString::fromUtf8("إلغاء");
    QTest::newRow("egypt") << TextKey::egypt << QString::fromUtf8("مصر");
    QTest::newRow("defaultUsernameAndPasswordTip") << TextKey::defaultUsernameAndPasswordTip
        << QString::fromUtf8("اسم المستخدم وكلمة المرور الافتراضيان اللذان يمكنك استخدامهما لتسجيل الدخول إلى "
                             "البرنامج هما:\n\nاسم المستخدم: admin\nكلمة المرور: admin");
}

void TextBundleTest::arabicTexts()
{
    QFETCH(TextKey, key);
    QFETCH(QString, expected);
    // Asks for the bundle by locale and leaves the current bundle and the default locale alone.
    const std::shared_ptr<const TextBundle> arabic = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::Arabic));
    QCOMPARE(arabic->find(value(key)), std::optional<QString>(expected));
}

void TextBundleTest::loadTextFollowsTheDefaultLocale()
{
    // Goes from English to Arabic and back, so the last part shows that a load replaces an earlier
    // one completely. The default locale has no effect by itself; loadText has to follow each
    // change.
    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationUtilities::loadText();
    QCOMPARE(ApplicationUtilities::text(TextKey::cancel), QStringLiteral("Cancel"));
    QCOMPARE(label(Gender::MALE), QStringLiteral("Male"));

    QLocale::setDefault(QLocale(QLocale::Arabic));
    ApplicationUtilities::loadText();
    QCOMPARE(ApplicationUtilities::text(TextKey::cancel), QString::fromUtf8("إلغاء"));
    QCOMPARE(label(Gender::MALE), QString::fromUtf8("ذكر"));
    // No falling back on English: the Arabic bundle has no parent.
    QVERIFY(!ApplicationState::textBundle()->parent());

    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationUtilities::loadText();
    QCOMPARE(ApplicationUtilities::text(TextKey::cancel), QStringLiteral("Cancel"));
    // Comparing the shared pointers tests for the same object, not for equal texts: loading
    // English must give the cached default bundle and not a second copy.
    QCOMPARE(ApplicationState::textBundle(), ApplicationState::defaultTextBundle());
}

void TextBundleTest::loadTextFailureKeepsTheCurrentBundle()
{
    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationUtilities::loadText();
    // Holding the pointer keeps the old bundle alive, so the comparison at the end can't be misled
    // by a new object at the same address.
    const std::shared_ptr<const TextBundle> before = ApplicationState::textBundle();

    QLocale::setDefault(QLocale(QLocale::French));
    try {
        ApplicationUtilities::loadText();
        QFAIL("a locale without a bundle was loaded");
    } catch (const MissingResourceException& failure) {
        // The bundle name in the exception is the most specific one tried. The key is empty
        // because what is missing is a whole bundle and not an entry in one.
        QCOMPARE(failure.bundleName(), QStringLiteral("text_fr_FR"));
        QVERIFY(failure.key().isEmpty());
    }
    QCOMPARE(ApplicationState::textBundle(), before);
    QCOMPARE(ApplicationUtilities::text(TextKey::ok), QStringLiteral("OK"));
}

void TextBundleTest::bundleLackingAKeyGivesItsMarker()
{
    // Keys that no TextKey names change nothing.
    ApplicationState::textBundle(UTF8Control::bundleFromText(QStringLiteral("cancel=Cancel\nnoSuchKey=x\n")));
    QCOMPARE(ApplicationUtilities::text(TextKey::cancel), QStringLiteral("Cancel"));
    QCOMPARE(ApplicationUtilities::text(TextKey::ok), QStringLiteral("!?ok!?"));
    QCOMPARE(label(Gender::FEMALE), QStringLiteral("!?female!?"));
}

// The table can't hold an absent text in its QString columns, so given and found say whether the
// input and the result exist. With false the text beside it is ignored.
void TextBundleTest::localizedTextForReport_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    const QLocale english(QLocale::English);
    const QLocale arabic(QLocale::Arabic);
    QTest::newRow("English unit in English") << true << "Celsius" << english << true << "Celsius";
    QTest::newRow("English unit in Arabic") << true << "Celsius" << arabic << true << QString::fromUtf8("مئوى");
    QTest::newRow("glucose unit in Arabic") << true << "Milligrams Per Decilitre" << arabic << true
                                            << QString::fromUtf8("مليجرام لكل دسيليتر");
    QTest::newRow("pulse type in Arabic") << true << "Irregular" << arabic << true << QString::fromUtf8("غير منتظم");
    // The input is compared with the English texts and not with the keys. celsius is a key, but
    // its text is Celsius, so nothing is found.
    QTest::newRow("case counts") << true << "celsius" << arabic << false << QString();
    QTest::newRow("no key's English text") << true << "Kelvin" << arabic << false << QString();
    QTest::newRow("none") << false << QString() << arabic << false << QString();
}

// Takes an English text to the text of the same key in the asked locale: Celsius belongs to the
// key celsius, whose Arabic text is the expected result. The current bundle is not set here, so
// the result can't depend on it.
void TextBundleTest::localizedTextForReport()
{
    QFETCH(bool, given);
    QFETCH(QString, text);
    QFETCH(QLocale, locale);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    const std::optional<QString> input = given ? std::optional<QString>(text) : std::nullopt;
    const std::optional<QString> wanted = found ? std::optional<QString>(expected) : std::nullopt;
    QCOMPARE(ApplicationUtilities::localizedTextForReport(input, locale), wanted);
}

void TextBundleTest::localizedTextForReportWithoutAnyBundleFails()
{
    // French has no bundle; with English as the default the search falls
    // back on it, with French as the default there is nothing to fall back on.
    QLocale::setDefault(QLocale(QLocale::English));
    QCOMPARE(ApplicationUtilities::localizedTextForReport(QStringLiteral("Celsius"), QLocale(QLocale::French)),
             std::optional<QString>(QStringLiteral("Celsius")));
    QLocale::setDefault(QLocale(QLocale::French));
    QVERIFY_THROWS_EXCEPTION(MissingResourceException,
                             ApplicationUtilities::localizedTextForReport(QStringLiteral("Celsius"),
                                                                          QLocale(QLocale::French)));
}

// The names run from the most specific to the bare base name, which is the order of the search. A
// QLocale made from a language alone is given a territory by Qt, which is why plain English starts
// with text_en_US. The C locale has neither part to add and leaves the base name.
void TextBundleTest::candidateBundleNames_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("English") << QLocale(QLocale::English) << QStringList{"text_en_US", "text_en", "text"};
    QTest::newRow("Arabic of Jordan") << QLocale(QLocale::Arabic, QLocale::Jordan)
                                      << QStringList{"text_ar_JO", "text_ar", "text"};
    QTest::newRow("C locale") << QLocale::c() << QStringList{"text"};
}

void TextBundleTest::candidateBundleNames()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, expected);
    QCOMPARE(UTF8Control::candidateBundleNames(QStringLiteral("text"), locale), expected);
}

// Three files each define one key of their own and the key shared. The own keys show that a lookup
// goes on to the parents, and shared shows that the most specific bundle wins.
void TextBundleTest::bundleSearchChainsParents()
{
    const QString root = newResourceRoot();
    writeFile(root + "text.properties", "base=from base\nshared=base\n");
    writeFile(root + "text_en.properties", "language=from language\nshared=language\n");
    writeFile(root + "text_en_GB.properties", "country=from country\nshared=country\n");

    const auto british = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English, QLocale::UnitedKingdom), root);
    QCOMPARE(british->find(QStringLiteral("country")), std::optional<QString>(QStringLiteral("from country")));
    QCOMPARE(british->find(QStringLiteral("language")), std::optional<QString>(QStringLiteral("from language")));
    QCOMPARE(british->find(QStringLiteral("base")), std::optional<QString>(QStringLiteral("from base")));
    QCOMPARE(british->find(QStringLiteral("shared")), std::optional<QString>(QStringLiteral("country")));
    QCOMPARE(british->find(QStringLiteral("nothing")), std::optional<QString>());
    // The chain has exactly three links, country, language and base, and the base bundle has no
    // parent.
    QVERIFY(british->parent() && british->parent()->parent() && !british->parent()->parent()->parent());

    // The language bundle is one and the same, whichever country asked first.
    const auto american = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English, QLocale::UnitedStates), root);
    // There is no file for en_US, so this search starts at text_en and must give the very object
    // that is the parent of the British bundle.
    QCOMPARE(american, british->parent());
    QCOMPARE(american->find(QStringLiteral("shared")), std::optional<QString>(QStringLiteral("language")));
}

void TextBundleTest::bundleSearchFallsBackToTheDefaultLocale()
{
    const QString root = newResourceRoot();
    writeFile(root + "text_de.properties", "word=Wort\n");

    // Neither the French names nor the base name has a file in this folder, so the search goes on
    // with the names for the default locale and reaches text_de.
    QLocale::setDefault(QLocale(QLocale::German));
    const auto fallback = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::French), root);
    QCOMPARE(fallback->find(QStringLiteral("word")), std::optional<QString>(QStringLiteral("Wort")));

    // Repeats the French search in the same folder under a default locale that has no file there
    // either. It must throw, so the German bundle found before may not be remembered as the answer
    // for French.
    QLocale::setDefault(QLocale(QLocale::English));
    try {
        UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::French), root);
        QFAIL("found a bundle where there is none");
    } catch (const MissingResourceException& failure) {
        // The message names the locale that was asked for, not the default that was tried after
        // it.
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Can't find bundle for base name text, locale fr_FR"));
    }
}

// Rewrites the file between two searches. The second must return the same object with the old
// text, which means that a changed resource is not picked up while the process runs.
void TextBundleTest::bundleIsReadOncePerProcess()
{
    const QString root = newResourceRoot();
    writeFile(root + "text_en.properties", "word=first\n");
    const auto first = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English), root);
    writeFile(root + "text_en.properties", "word=second\n");
    const auto again = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English), root);
    QCOMPARE(again, first);
    QCOMPARE(again->find(QStringLiteral("word")), std::optional<QString>(QStringLiteral("first")));
    QCOMPARE(ApplicationState::defaultTextBundle(), ApplicationState::defaultTextBundle());
}

void TextBundleTest::concurrentSearchesShareOneBundle()
{
    const QString root = newResourceRoot();
    QByteArray content;
    // The many entries make the read take longer, which gives the threads a better chance to
    // overlap in it.
    for (int i = 0; i < 2000; ++i)
        content += "key" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
    writeFile(root + "text_ar.properties", content);

    // Sized before the threads start, so each thread writes an element of its own and the vector
    // never moves while they run. No lock is needed for the results.
    std::vector<std::shared_ptr<const TextBundle>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is copied because the loop changes it while the thread runs. The results and
        // the root are taken by reference and outlive the threads, which are joined in this
        // function.
        threads.emplace_back([&results, &root, i] {
            results[i] = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::Arabic), root);
        });
    }
    // Joining comes before any check. A failing check returns from the test, and destroying a
    // thread that is still joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results) {
        QVERIFY(result);
        // Same pointer in each slot: threads that searched at once must not end up with separate
        // copies of the bundle.
        QCOMPARE(result, results.front());
    }
    // The count shows that the shared bundle was complete. The cast is there because QCOMPARE
    // wants the same type on both sides.
    QCOMPARE(results.front()->keys().size(), qsizetype(2000));
}

// Keeps two outcomes apart: a missing resource gives a null bundle, so that a search can go on to
// the next name, while one that exists but can't be decoded or parsed throws.
void TextBundleTest::unreadableResourceFailsAndMissingOneIsNone()
{
    const QString root = newResourceRoot();
    QVERIFY(!UTF8Control().newBundle(QStringLiteral("text_en"), root));

    writeFile(root + "text_en.properties", "word=\xC3\x28\n");
    QVERIFY_THROWS_EXCEPTION(ResourceReadException, UTF8Control().newBundle(QStringLiteral("text_en"), root));
    // The search must pass the failure on. Treating the broken file as missing would end in
    // MissingResourceException or in another locale's bundle.
    QVERIFY_THROWS_EXCEPTION(ResourceReadException,
                             UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English), root));

    // A failed read is not remembered: once the resource is sound it is read.
    writeFile(root + "text_en.properties", "word=fixed\n");
    const auto fixed = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English), root);
    QCOMPARE(fixed->find(QStringLiteral("word")), std::optional<QString>(QStringLiteral("fixed")));

    // The bytes are valid UTF-8 this time, so the failure comes from the parser, which stops at
    // the G in the escape.
    writeFile(root + "text_ar.properties", "word=\\u00G0\n");
    try {
        UTF8Control().newBundle(QStringLiteral("text_ar"), root);
        QFAIL("a malformed escape was read");
    } catch (const ResourceReadException& failure) {
        // The parser sees only a text, yet the exception that leaves newBundle names the resource.
        // The name comes without the folder.
        QCOMPARE(failure.resourceName(), QStringLiteral("text_ar.properties"));
    }
}

// Supplies a main function that runs the tests without a GUI, so no display is needed. The moc
// output is included below it because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TextBundleTest)
#include "tst_textbundle.moc"
