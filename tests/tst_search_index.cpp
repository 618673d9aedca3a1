// The search indexes of the contains searches: the trigrams as the engine
// reads text, the same answers as the plain scan (rows and order) for many
// patterns over a practice of Latin and Arabic names, mixed case, digits and
// wildcard characters, the upgrade of a database made without the indexes,
// and the upkeep of the indexes through every kind of write.

#include "DaoFixture.h"
#include "ProcessMemory.h"

#include "database/DatabaseException.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseTransaction.h"
#include "database/SearchIndex.h"
#include "database/SearchTrigrams.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PresetDAO.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// These tables are what the two kinds of check turn on. withoutIndexTables renames them away so
// that a search has to scan, and its answers are compared with those given while they are in
// place. indexRows reads them whole, and rebuiltRows does the same after a fresh build, to show
// that upkeep and rebuild agree. A table of a new index has to be added here, or it stays visible
// during the plain scan and its rows go unchecked.
const QStringList indexTables = {
    QStringLiteral("patient_name_trigram"),   QStringLiteral("patient_name_trigram_count"),
    QStringLiteral("patient_number_trigram"), QStringLiteral("patient_number_trigram_count"),
    QStringLiteral("preset_name_trigram"),    QStringLiteral("preset_name_trigram_count"),
};

// Parts of names: Latin in both cases, Arabic, digits, the LIKE wildcards
// and escape, a letter whose lower case is longer (U+0130), one outside the
// basic plane, and the letters of the German sharp s.
const QStringList nameParts = {
    QStringLiteral("Ahmed"),     QStringLiteral("ahmed"),       QStringLiteral("AHMAD"),   QStringLiteral("Sabry"),
    QStringLiteral("El-Sabry"),  QStringLiteral("Mona"),        QStringLiteral("Aya"),     QStringLiteral("Salma"),
    QStringLiteral("محمد"),      QStringLiteral("أحمد"),        QStringLiteral("فاطمة"),   QStringLiteral("السيد"),
    QStringLiteral("عبد"),       QStringLiteral("Ali2"),        QStringLiteral("100%"),    QStringLiteral("a_b"),
    QStringLiteral("x\\y"),      QStringLiteral("İsmail"),      QStringLiteral("Straße"),  QStringLiteral("😀Nour"),
    QStringLiteral("KHALED"),    QStringLiteral("Zq"),          QStringLiteral("O'Brien"), QStringLiteral("ii"),
};

// What fillPractice stored, kept so that search patterns can be cut from real texts. patients and
// names run in step: names.at(i) belongs to patients.at(i). numbers does not, since a patient adds
// from none to three entries to it.
struct Practice {
    QList<qint64> patients;
    QStringList names;
    QStringList numbers;
    QStringList presetNames;
};

// Draws 3 to 13 characters. Of the 45 to choose from, 40 are digits, so about one in nine is a
// wildcard, a sign or a space. The result can consist of spaces alone, which is why uniqueNumber
// tests it before use.
QString randomNumber(QRandomGenerator& random)
{
    static const QString characters = QStringLiteral("0123456789012345678901234567890123456789%_-+ ");
    QString number;
    const int length = 3 + random.bounded(11);
    for (int index = 0; index < length; ++index)
        number.append(characters.at(random.bounded(characters.size())));
    return number;
}

// Patients with unique names and numbers, a few creation times shared by
// many (so that orderings have ties), written by the data access.
Practice fillPractice(int patients, quint32 seed)
{
    // A fixed seed gives the same practice on each run, so a failing pattern can be found again.
    // Adding or removing a draw anywhere below shifts all the later ones and changes the data of
    // the tests.
    QRandomGenerator random(seed);
    Practice practice;
    const QDateTime base(QDate(2016, 5, 1), QTime(9, 0));
    QSet<QString> usedNames;
    QSet<QString> usedNumbers;
    // Draws until a number is neither blank nor used. The set is shared by the three number
    // fields, so a mobile never equals another patient's telephone either.
    const auto uniqueNumber = [&]() {
        for (;;) {
            const QString number = randomNumber(random);
            if (!AbstractModel::isBlank(number) && !usedNumbers.contains(number)) {
                usedNumbers.insert(number);
                return number;
            }
        }
    };
    const std::shared_ptr<PatientDAO> dao = PatientDAO::instance();
    // Counts stored patients, not attempts, because a name drawn twice is skipped. It ends only
    // while the parts can still form enough different names, which one to four of 24 parts do
    // easily for the few hundred asked for.
    while (practice.patients.size() < patients) {
        QStringList parts;
        const int count = 1 + random.bounded(4);
        for (int index = 0; index < count; ++index)
            parts.append(nameParts.at(random.bounded(nameParts.size())));
        // One name in five is joined without spaces, as in "MonaAya", so that trigrams also run
        // across the border of two parts, and Latin can meet Arabic or digits directly.
        const QString name = parts.join(random.bounded(5) == 0 ? QString() : QStringLiteral(" "));
        if (usedNames.contains(name))
            continue;
        usedNames.insert(name);
        Patient patient;
        patient.name = name;
        patient.gender = QStringLiteral("Male");
        // Six times, a minute apart from 9:00 to 9:05. With 400 patients about 67 share each one,
        // so a page of 5 or 50 cuts through a tie, and the two plans have to break it alike.
        patient.creationDate = base.addSecs(60 * random.bounded(6));
        // About a third of the patients have no mobile, and half lack each of the other two
        // numbers, so the number searches also meet records with empty fields.
        if (random.bounded(3) != 0)
            patient.mobile = uniqueNumber();
        if (random.bounded(2) == 0)
            patient.telephone = uniqueNumber();
        if (random.bounded(2) == 0)
            patient.identificationCard = uniqueNumber();
        dao->save(patient);
        // The save fills in the key of the patient passed to it; nothing else here sets patientId,
        // so this line has to come after it.
        practice.patients.append(*patient.patientId);
        practice.names.append(name);
        for (const std::optional<QString>& number : {patient.mobile, patient.telephone, patient.identificationCard}) {
            if (number)
                practice.numbers.append(*number);
        }
    }
    QList<std::shared_ptr<Preset>> presets;
    for (int index = 0; index < 120; ++index) {
        auto preset = std::make_shared<Preset>();
        // Gives 40 allergies and 80 medicines. As 24 parts divide by 3, a part keeps one type
        // throughout: "Ahmed" at 0, 24, 48 is an Allergy each time, "ahmed" at 1, 25, 49 a
        // Medicine.
        preset->presetType = index % 3 == 0 ? QStringLiteral("Allergy") : QStringLiteral("Medicine");
        // The number at the end makes the 120 names unique although each part comes round five
        // times, for example "Ahmed 0" and "Ahmed 24".
        preset->name = nameParts.at(index % nameParts.size()) + QStringLiteral(" %1").arg(index);
        practice.presetNames.append(*preset->name);
        presets.append(preset);
    }
    PresetDAO::instance()->save(presets);
    return practice;
}

// A piece of a stored text (at its start, middle or end, one to eight
// characters), its case changed now and then; or a text made up.
QString randomPattern(QRandomGenerator& random, const QStringList& texts)
{
    // One pattern in eight is made up and will often match nothing, so that empty answers are
    // compared too.
    if (random.bounded(8) == 0)
        return randomNumber(random);
    const QString& text = texts.at(random.bounded(texts.size()));
    // The length is cut to that of the text, so the starts worked out below never fall below zero.
    // The texts must not be empty, and the list must hold at least one.
    const int length = std::min<int>(1 + random.bounded(8), static_cast<int>(text.size()));
    int start = 0;
    switch (random.bounded(3)) {
    case 0:
        break;
    case 1:
        start = static_cast<int>(text.size()) - length;
        break;
    default:
        // The + 1 lets the piece end at the last character. When it is as long as the text, the
        // bound is 1 and the start 0. Positions count UTF-16 units, so a piece may begin or end
        // inside the pair that makes up an emoji.
        start = random.bounded(static_cast<int>(text.size()) - length + 1);
    }
    QString pattern = text.mid(start, length);
    // A third of the patterns change case, half of those to upper and half to lower. This can
    // change the length as well: "ß" becomes "SS" and "İ" becomes an i with a combining dot, so a
    // changed piece need not match the text it was cut from.
    if (random.bounded(3) == 0)
        pattern = random.bounded(2) == 0 ? pattern.toUpper() : pattern.toLower();
    return pattern;
}

// The ways the program asks: unordered and whole, and the pages of the
// patients page and of the choosers.
struct Mode {
    bool byCreation;
    bool byName;
    // No value asks for all matches; a number asks for the first page of that size.
    std::optional<int> limit;
};
// The position in this list becomes the "mode N" of the labels. Tests read "mode 0" as the
// complete answer, so the first entry must stay without an ordering and without a limit. The last
// has a limit but no ordering, which pins down the order in which rows come when none is asked
// for.
const QList<Mode> modes = {
    {false, false, std::nullopt}, {true, false, std::nullopt}, {true, false, 5},
    {false, true, 3},             {true, true, 50},            {false, false, 2},
};

// Keeps the order of the rows, so comparing two of these lists checks the ordering as well as the
// set of records found.
QList<qint64> keys(const QList<std::shared_ptr<Patient>>& patients)
{
    QList<qint64> result;
    for (const std::shared_ptr<Patient>& patient : patients)
        result.append(*patient->patientId);
    return result;
}

QList<qint64> keys(const QList<std::shared_ptr<Preset>>& presets)
{
    QList<qint64> result;
    for (const std::shared_ptr<Preset>& preset : presets)
        result.append(*preset->presetId);
    return result;
}

// Every search of the comparison, by a label, with what it found.
using Answers = QMap<QString, QList<qint64>>;

// Runs each pattern through every search it can serve and stores the keys under a label naming
// search, pattern and mode. It is called twice with the same patterns, with the index and without,
// so the labels must depend on nothing but the arguments. A pattern given twice just overwrites
// its own equal answer.
Answers searchAll(const QStringList& namePatterns, const QStringList& numberPatterns,
                  const QStringList& presetPatterns)
{
    Answers answers;
    const std::shared_ptr<PatientDAO> patients = PatientDAO::instance();
    // The criteria are set on a fresh search for each mode, so nothing that an earlier find may
    // have left in the object reaches the next one.
    const auto run = [&](const QString& label, const std::function<void(PatientSearch&)>& criteria) {
        for (qsizetype index = 0; index < modes.size(); ++index) {
            const Mode& mode = modes.at(index);
            PatientSearch search{};
            criteria(search);
            search.orderByCreationDateDescending = mode.byCreation;
            search.orderByNameAscending = mode.byName;
            search.limit = mode.limit;
            answers.insert(label + QStringLiteral(" mode %1").arg(index), keys(patients->find(&search)));
        }
    };
    for (const QString& pattern : namePatterns)
        run(QStringLiteral("name [%1]").arg(pattern), [&](PatientSearch& search) { search.nameContains = pattern; });
    for (const QString& pattern : numberPatterns) {
        run(QStringLiteral("number [%1]").arg(pattern),
            [&](PatientSearch& search) { search.identificationCardOrTelephoneOrMobileContains = pattern; });
        run(QStringLiteral("telephone or mobile [%1]").arg(pattern),
            [&](PatientSearch& search) { search.telephoneOrMobileContains = pattern; });
        run(QStringLiteral("identification [%1]").arg(pattern),
            [&](PatientSearch& search) { search.identificationCardContains = pattern; });
        // Joins two contains criteria in one search. The name is asked for the first character of
        // the number pattern: for "12_4" a name with "1" in it, such as one made with "100%", and
        // a number with the whole pattern.
        run(QStringLiteral("name and number [%1]").arg(pattern), [&](PatientSearch& search) {
            search.nameContains = pattern.left(1);
            search.identificationCardOrTelephoneOrMobileContains = pattern;
        });
    }
    for (const QString& pattern : presetPatterns) {
        // The same preset pattern is asked over all types and within one, so the narrowing by the
        // index is also tested together with another condition.
        for (const std::optional<QString>& type : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Medicine"))}) {
            PresetSearch search{};
            search.presetType = type;
            search.nameContains = pattern;
            answers.insert(QStringLiteral("preset [%1] of %2").arg(pattern, type.value_or(QStringLiteral("any type"))),
                           keys(PresetDAO::instance()->find(&search)));
        }
    }
    return answers;
}

// The patients whose names hold the text, in every mode.
Answers nameAnswers(const QString& text)
{
    // The labels hold the mode alone, so one result serves one text, and two results can be
    // compared only if they were made for the same text.
    Answers found;
    const std::shared_ptr<PatientDAO> patients = PatientDAO::instance();
    for (qsizetype index = 0; index < modes.size(); ++index) {
        const Mode& mode = modes.at(index);
        PatientSearch search{};
        search.nameContains = text;
        search.orderByCreationDateDescending = mode.byCreation;
        search.orderByNameAscending = mode.byName;
        search.limit = mode.limit;
        found.insert(QStringLiteral("mode %1").arg(index), keys(patients->find(&search)));
    }
    return found;
}

// The plain scan: the same searches with the index tables out of the way.
template <class Call>
auto withoutIndexTables(DatabaseConnection& connection, Call call)
{
    // arg fills both places of %1, giving for instance "ALTER TABLE patient_name_trigram RENAME TO
    // hidden_patient_name_trigram". The rows stay in the table, so nothing has to be built again
    // afterwards.
    for (const QString& table : indexTables)
        connection.execute(QStringLiteral("ALTER TABLE %1 RENAME TO hidden_%1").arg(table));
    // The answers are kept until the names are restored, so the caller gets them with the index in
    // place again. The call must take in all it needs before it returns: a search run later would
    // use the index.
    auto result = call();
    for (const QString& table : indexTables)
        connection.execute(QStringLiteral("ALTER TABLE hidden_%1 RENAME TO %1").arg(table));
    return result;
}

// The labels are compared first because value() gives an empty list for a label that is missing,
// which would pass for a search that found nothing. A failed check leaves this function but not
// the test that called it; the failure is recorded all the same, with the label of the first
// differing search as its message.
void compareAnswers(const Answers& indexed, const Answers& scanned)
{
    QCOMPARE(indexed.keys(), scanned.keys());
    for (auto answer = indexed.cbegin(); answer != indexed.cend(); ++answer)
        QVERIFY2(answer.value() == scanned.value(answer.key()), qPrintable(answer.key()));
}

// The index tables' rows, each table in key order.
QMap<QString, QList<QList<qint64>>> indexRows(DatabaseConnection& connection)
{
    // A table without rows gets no entry at all. Two maps therefore also differ when a table is
    // empty on one side and filled on the other.
    QMap<QString, QList<QList<qint64>>> rows;
    for (const QString& table : indexTables) {
        // Ordering by column position works for both the trigram tables and the count tables,
        // whose columns have different names. Without it the rows could come in any order and
        // equal tables might compare as different.
        DatabaseStatement statement(connection, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        while (statement.step())
            rows[table].append({statement.columnInt64(0), statement.columnInt64(1)});
    }
    return rows;
}

// What the index should hold: its tables built anew from the records.
QMap<QString, QList<QList<qint64>>> rebuiltRows(DatabaseConnection& connection)
{
    // The transaction is never committed, so leaving the function undoes the rebuild. The rows
    // have to be read before that. It also means that a comparison of indexRows with rebuiltRows
    // does not depend on which of the two is evaluated first.
    DatabaseTransaction transaction(connection);
    for (const SearchIndex* index : SearchIndex::all())
        index->rebuild(connection);
    const QMap<QString, QList<QList<qint64>>> rows = indexRows(connection);
    // Rolled back: the index stays as the upkeep left it.
    return rows;
}

// A long text of one kind: one letter repeated, a few words repeated (a
// handful of trigrams, each many times), or characters that never repeat
// within twenty thousand (as many distinct trigrams as characters).
QString longText(const QString& kind, qsizetype length)
{
    QString text;
    text.reserve(length);
    if (kind == QLatin1String("letter")) {
        text.fill(QLatin1Char('a'), length);
    } else if (kind == QLatin1String("words")) {
        // Adds 12 characters at a time and then cuts, so a text may stop inside a word: at length
        // 4 it is "ahme".
        while (text.size() < length)
            text += QStringLiteral("ahmed sabry ");
        text.truncate(length);
    } else {
        // The characters run from 0x4E00 to 0x9C1F and start again, which stays below the
        // surrogates, so each is one character of three UTF-8 bytes. They have no case, so toUpper
        // and toLower leave such a text as it is.
        for (qsizetype index = 0; index < length; ++index)
            text.append(QChar(char16_t(0x4E00 + index % 20000)));
    }
    return text;
}

// The distinct keys of a stored text, one for each of its characters first.
QList<qint64> naiveKeysOf(const QByteArray& utf8)
{
    // The plain way to get the keys, to measure the gathering in pieces against. Two zeros are
    // added so that the last two characters begin a trigram as well; the length is taken before
    // that, so no trigram begins with a zero added here. An empty text gives no keys.
    QList<quint32> text = SearchTrigrams::characters(utf8);
    const qsizetype length = text.size();
    text << 0 << 0;
    // The set drops repeats and sorts, so the comparisons with this result also require
    // SearchTrigrams to deliver its keys in ascending order.
    std::set<qint64> keys;
    for (qsizetype index = 0; index < length; ++index)
        keys.insert(SearchTrigrams::key(text.at(index), text.at(index + 1), text.at(index + 2)));
    return QList<qint64>(keys.cbegin(), keys.cend());
}

} // namespace

// The data access classes find their database through shared state, so a test that needs one makes
// it first, mostly as a local DaoFixture::Database. The upgrade test sets up its own, because it
// has to start from an older schema.
class TestSearchIndex : public QObject {
    Q_OBJECT

private slots:
    void charactersAreReadAsTheEngineReadsThem_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QList<quint32>>("characters");
        QTest::newRow("ASCII") << QByteArray("Ab1%") << QList<quint32>{'A', 'b', '1', '%'};
        QTest::newRow("Arabic") << QString::fromUtf8("مح").toUtf8() << QList<quint32>{0x645, 0x62D};
        QTest::newRow("outside the basic plane") << QByteArray("\xF0\x9F\x98\x80") << QList<quint32>{0x1F600};
        // The length is passed because QByteArray would otherwise stop at the NUL by itself, and
        // the test would not show that the reading does.
        QTest::newRow("up to a NUL") << QByteArray("ab\0cd", 5) << QList<quint32>{'a', 'b'};
        // A lead byte whose sequence falls short gives one replacement character for all of its
        // bytes, not one for each.
        QTest::newRow("a cut sequence") << QByteArray("\xE0\xA4") << QList<quint32>{0xFFFD};
        QTest::newRow("an overlong form") << QByteArray("\xC0\x80z") << QList<quint32>{0xFFFD, 'z'};
        // A continuation byte with no lead byte before it keeps its own value and is not replaced,
        // unlike the malformed sequences around this row.
        QTest::newRow("a stray continuation byte") << QByteArray("\x80q") << QList<quint32>{0x80, 'q'};
        QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << QList<quint32>{0xFFFD};
    }

    void charactersAreReadAsTheEngineReadsThem()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QList<quint32>, characters);
        QCOMPARE(SearchTrigrams::characters(utf8), characters);
    }

    void storedTextsGetPaddedTrigramsThatServeShortPatterns()
    {
        // "abca" gives abc, bca, ca and a, the last two padded with zeros. One key begins at each
        // of the four characters, and the two that begin with "a" differ.
        const QList<qint64> keys = SearchTrigrams::ofStoredText("abca");
        QCOMPARE(keys.size(), 4);
        QVERIFY(keys.contains(SearchTrigrams::key('a', 'b', 'c')));
        QVERIFY(keys.contains(SearchTrigrams::key('c', 'a', 0)));
        QVERIFY(keys.contains(SearchTrigrams::key('a', 0, 0)));
        QVERIFY(SearchTrigrams::ofStoredText(QByteArray()).isEmpty());
        // Every one- and two-character piece begins one of the trigrams.
        for (const QList<quint32>& piece : QList<QList<quint32>>{{'a'}, {'b'}, {'c'}, {'a', 'b'}, {'b', 'c'}, {'c', 'a'}}) {
            // A piece of one or two characters has no trigram of its own, so it is looked up as
            // the range of all keys that begin with it. The piece "ca" is found only through the
            // padded key at the end of the text.
            const SearchTrigrams::Range range = SearchTrigrams::prefixRange(piece);
            QVERIFY(std::any_of(keys.cbegin(), keys.cend(),
                                [&](qint64 key) { return key >= range.first && key <= range.last; }));
        }
        // The letters b and a both occur in "abca" but never side by side in this order, so the
        // range of "ba" must hold none of its keys.
        const SearchTrigrams::Range range = SearchTrigrams::prefixRange({'b', 'a'});
        QVERIFY(std::none_of(keys.cbegin(), keys.cend(),
                             [&](qint64 key) { return key >= range.first && key <= range.last; }));
    }

    // Texts longer than the pieces that their keys are gathered in, so that
    // the pieces are merged.
    void longStoredTextsGetEveryDistinctTrigramOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("length");
        QTest::newRow("one letter repeated") << QStringLiteral("letter") << 300000;
        QTest::newRow("a few words repeated") << QStringLiteral("words") << 300000;
        // This text starts again after 20,000 characters, so 150,000 characters are seven and a
        // half rounds and the 250,000 of the next row twelve and a half. The distinct keys are
        // nearly the same in both; the number of repeats to be merged differs.
        QTest::newRow("distinct trigrams") << QStringLiteral("distinct") << 150000;
        QTest::newRow("distinct trigrams, then repeated") << QStringLiteral("distinct") << 250000;
    }

    void longStoredTextsGetEveryDistinctTrigramOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, length);
        // The ending puts trigrams that occur nowhere else into the last piece. With the repeated
        // letter the keys are those of aaa, aax, axy, xyz and the two padded ones, and a merge
        // that lost the last piece would lose most of them.
        const QByteArray text = (longText(kind, length) + QStringLiteral("xyz")).toUtf8();
        QCOMPARE(SearchTrigrams::ofStoredText(text), naiveKeysOf(text));
        // Appended after keys of another text, as the rebuild gathers a
        // record's texts.
        QList<qint64> keys{-5, 3};
        // Sorting and dropping repeats must stay within the keys just added. The two already in
        // the list belong to something else and have to keep their places in front.
        SearchTrigrams::appendOfStoredText(text, keys);
        QCOMPARE(keys.mid(0, 2), (QList<qint64>{-5, 3}));
        QCOMPARE(keys.mid(2), naiveKeysOf(text));
    }

    void theIndexAnswersAsThePlainScan()
    {
        DaoFixture::Database database;
        const Practice practice = fillPractice(400, 20260501);
        QRandomGenerator random(42);
        // Picked for the edges: pieces shorter than a trigram, the wildcards and the backslash,
        // letters whose length changes with their case, and texts longer than most names. No
        // answer is written down for them; the plain scan decides what is right.
        QStringList namePatterns = {QStringLiteral("a"),       QStringLiteral("AL"),    QStringLiteral("%"),
                                    QStringLiteral("_"),       QStringLiteral("0%"),    QStringLiteral("a_b"),
                                    QStringLiteral("\\"),      QStringLiteral("i̇"),    QStringLiteral("İ"),
                                    QStringLiteral("ss"),      QStringLiteral("😀"),    QStringLiteral("  "),
                                    QStringLiteral("zz"),      QStringLiteral("mona mona mona mona"),
                                    QStringLiteral("محمد أحمد"), QStringLiteral("Ahmed Sabry Ahmed Sabry Ahmed Sabry")};
        QStringList numberPatterns = {QStringLiteral("%"),  QStringLiteral("_"),  QStringLiteral("1"),
                                      QStringLiteral("12_4"), QStringLiteral("0%1"), QStringLiteral("\\"),
                                      QStringLiteral("99999999999"), QStringLiteral("+ -")};
        // "SABRY 4" fits "El-Sabry 4" in another case, while "zzz" fits no preset.
        QStringList presetPatterns = {QStringLiteral("me"), QStringLiteral("1"), QStringLiteral("%"),
                                      QStringLiteral("SABRY 4"), QStringLiteral("zzz")};
        // With the fixed ones this makes 166 name patterns, 158 number patterns and later 35
        // preset patterns: up to 4,858 searches, as a name takes 6, a number 24 and a preset 2.
        for (int index = 0; index < 150; ++index) {
            namePatterns.append(randomPattern(random, practice.names));
            numberPatterns.append(randomPattern(random, practice.numbers));
        }
        for (int index = 0; index < 30; ++index)
            presetPatterns.append(randomPattern(random, practice.presetNames));

        // Counts from here on, so the statements that filled the practice are not among those
        // looked at below.
        DaoFixture::StatementCounter counter(database.connection());
        const Answers indexed = searchAll(namePatterns, numberPatterns, presetPatterns);
        // Both plans ran: candidates of the index, and walks of an ordering.
        const QStringList& statements = counter.statements();
        // Without these two checks the comparison would also pass if the index were never used, as
        // both sides would then be the plain scan.
        QVERIFY(std::any_of(statements.cbegin(), statements.cend(), [](const QString& statement) {
            return statement.startsWith(QLatin1String("SELECT")) && statement.contains(QLatin1String("search_candidate"));
        }));
        QVERIFY(std::any_of(statements.cbegin(), statements.cend(), [](const QString& statement) {
            return statement.contains(QLatin1String("LIKE")) && !statement.contains(QLatin1String("search_candidate"));
        }));
        const Answers scanned = withoutIndexTables(database.connection(), [&] {
            return searchAll(namePatterns, numberPatterns, presetPatterns);
        });
        compareAnswers(indexed, scanned);
        // The comparison means something: most searches find patients.
        qsizetype found = 0;
        // A random pattern often matches nothing, and two empty answers agree without proving
        // much. Changing the parts, the seeds or the patterns may bring the share of useful ones
        // down, which the check below reports.
        for (const QList<qint64>& answer : indexed)
            found += answer.isEmpty() ? 0 : 1;
        QVERIFY(found > indexed.size() / 2);
    }

    // Patterns whose every trigram many names hold: the candidates are the
    // meeting of several lists, chosen apart from each other, that may
    // meet in none; and the short and Arabic pieces read a range of lists.
    // Each is narrowed by the index and answers as the plain scan.
    void aSearchOverCommonPiecesAnswersAsThePlainScan_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("matches");
        // Both words are common: "aya" is in 640 names and "salma" in 640, while "a s" is in the
        // 540 of the first two groups. The 40 names "Aya Salma N" are the only ones with all of
        // them.
        QTest::newRow("lists apart narrow where neighbours do not") << QStringLiteral("aya salma") << 40;
        // "aya" comes from the names "Aya Salma" and "Aya X", "a y" from "Salma Y" alone. Both
        // lists are long, but no name is in both, so the candidates must come out empty and not be
        // taken for "no index to use".
        QTest::newRow("lists that meet in no name") << QStringLiteral("aya y") << 0;
        QTest::newRow("a piece shorter than three") << QStringLiteral("QU") << 100;
        QTest::newRow("Arabic") << QStringLiteral("مد أح") << 300;
        QTest::newRow("an Arabic piece shorter than three") << QStringLiteral("عل") << 300;
    }

    void aSearchOverCommonPiecesAnswersAsThePlainScan()
    {
        QFETCH(QString, pattern);
        QFETCH(int, matches);
        DaoFixture::Database database;
        {
            DatabaseTransaction transaction(database.connection());
            // The groups are 40, 500, 600, 600, 100, 300 and 300 names, and the other 1,560 are
            // "Patient N". The expected matches of the data rows are these sizes, so moving a
            // bound here means changing them there.
            const auto nameOf = [](int index) {
                // "a s" is held by the first two groups, "aya" and "salma"
                // by about a quarter of the names each, both by 40.
                if (index < 40)
                    return QStringLiteral("Aya Salma %1").arg(index);
                if (index < 540)
                    return QStringLiteral("Hala Sara %1").arg(index);
                if (index < 1140)
                    return QStringLiteral("Aya X%1").arg(index);
                if (index < 1740)
                    return QStringLiteral("Salma Y%1").arg(index);
                if (index < 1840)
                    return QStringLiteral("Quds %1").arg(index);
                if (index < 2140)
                    return QStringLiteral("محمد أحمد %1").arg(index);
                if (index < 2440)
                    return QStringLiteral("أحمد علي %1").arg(index);
                return QStringLiteral("Patient %1").arg(index);
            };
            for (int index = 0; index < 4000; ++index) {
                database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender, creation_date) "
                                                "VALUES (?, ?, 'Male', ?)"),
                                 {qint64(index + 1), nameOf(index), qint64(1000 * (index % 7))});
            }
            // The records came in by plain SQL, so the indexes are built from them here, before
            // the commit and before the first search.
            for (const SearchIndex* index : SearchIndex::all())
                index->rebuild(database.connection());
            transaction.commit();
        }

        // Used twice, with the index and then without, so that both sides surely ask the same.
        const auto answers = [&]() { return nameAnswers(pattern); };
        DaoFixture::StatementCounter counter(database.connection());
        const Answers indexed = answers();
        const QStringList& statements = counter.statements();
        QVERIFY(std::any_of(statements.cbegin(), statements.cend(), [](const QString& statement) {
            // Asks for more than the presence of the index: the candidates have to be used inside
            // the query that reads the patients.
            return statement.startsWith(QLatin1String("SELECT patient.")) && statement.contains(QLatin1String("search_candidate("));
        }));
        // Mode 0 has no limit, so its size is the full number of matches. This fixed number
        // catches a mistake that both plans share, which comparing them would not show.
        QCOMPARE(indexed.value(QStringLiteral("mode 0")).size(), qsizetype(matches));
        compareAnswers(indexed, withoutIndexTables(database.connection(), answers));
    }

    // The candidates reach a query as one bound value, and a trigram's list
    // comes back as one: exactly the keys, in their order; nothing else is
    // taken for a set of keys.
    void keysCrossTheEngineAsOneValue()
    {
        DaoFixture::Database database;
        DatabaseConnection& connection = database.connection();
        // Passes one bound value to the table function and collects the rows it makes of it, in
        // the order they come.
        const auto candidates = [&](const QVariant& value) {
            DatabaseStatement statement(connection, QStringLiteral("SELECT record_id FROM search_candidate(?)"));
            Query::bindValues(statement, {value});
            QList<qint64> keys;
            while (statement.step())
                keys.append(statement.columnInt64(0));
            return keys;
        };
        // Unsorted on purpose, with a negative key and one as large as 2 to the power 62, to show
        // that neither order nor sign nor the upper bits are lost on the way.
        const QList<qint64> some{5, -3, 9, 4611686018427387904};
        QCOMPARE(candidates(SearchTrigrams::blobOf(some)), some);
        // An empty blob and NULL are both an empty set: no rows and no error.
        QVERIFY(candidates(SearchTrigrams::blobOf({})).isEmpty());
        QVERIFY(candidates(QVariant()).isEmpty());
        // Seven bytes cannot be whole 64-bit keys. The text and the plain integer below are
        // refused as well, although both could be read as keys, so that a wrongly bound value
        // fails loudly and does not narrow a search to the wrong records.
        QVERIFY_THROWS_EXCEPTION(DatabaseException, candidates(QByteArray("1234567")));
        QVERIFY_THROWS_EXCEPTION(DatabaseException, candidates(QStringLiteral("5, 3")));
        QVERIFY_THROWS_EXCEPTION(DatabaseException, candidates(qint64(5)));

        const auto gathered = [&](const QString& rows) {
            DatabaseStatement statement(connection, QStringLiteral("SELECT search_keys(x) FROM (%1)").arg(rows));
            // If no row came at all, the result is a list with -1, so that it cannot be mistaken
            // for an empty set of keys.
            return statement.step() ? SearchTrigrams::keysOf(statement.columnBlob(0)) : QList<qint64>{-1};
        };
        QCOMPARE(gathered(QStringLiteral("SELECT 4 AS x UNION ALL SELECT -2 UNION ALL SELECT 9")), (QList<qint64>{4, -2, 9}));
        // An aggregate without GROUP BY returns one row even over no input, so the step succeeds
        // and the blob read from it holds no keys.
        QVERIFY(gathered(QStringLiteral("SELECT 1 AS x WHERE 0")).isEmpty());
    }

    // A search that returns every match reads them, and whatever comes with
    // them, in a number of statements that does not depend on how many
    // there are: the same searches finding 30 and 1,500 records.
    void theStatementsOfASearchDoNotGrowWithItsRows_data()
    {
        // The text in each row picks the branch in run below; one that run does not know would be
        // treated as a name search with an ordering.
        QTest::addColumn<QString>("search");
        QTest::newRow("patients page, every match") << QStringLiteral("page");
        QTest::newRow("patients for selection") << QStringLiteral("selection");
        QTest::newRow("with the profile lists") << QStringLiteral("profile");
        QTest::newRow("by number, every match") << QStringLiteral("number");
        QTest::newRow("the visit history with its lists") << QStringLiteral("visits");
    }

    void theStatementsOfASearchDoNotGrowWithItsRows()
    {
        QFETCH(QString, search);
        DaoFixture::Database database;
        const int many = 1500;
        const int few = 30;
        {
            DatabaseTransaction transaction(database.connection());
            // Most patients share neither piece, so the index narrows both.
            for (int index = 0; index < 8000; ++index) {
                const QString name = index < many ? QStringLiteral("Qwerty %1").arg(index)
                    : index < many + few           ? QStringLiteral("Zxcvb %1").arg(index)
                                                   : QStringLiteral("Patient %1").arg(index);
                // The number of many is "7777777" and five digits, as 777777700007 for index 7,
                // and that of few begins with "6666666". The others have six digits, too few to
                // hold a piece of seven, so no number outside a group can match.
                const QString mobile = index < many ? QStringLiteral("7777777%1").arg(index, 5, 10, QLatin1Char('0'))
                    : index < many + few            ? QStringLiteral("6666666%1").arg(index, 5, 10, QLatin1Char('0'))
                                                    : QStringLiteral("0%1").arg(index * 7919 % 100000, 5, 10, QLatin1Char('0'));
                database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, mobile, gender, creation_date) "
                                                "VALUES (?, ?, ?, 'Male', ?)"),
                                 {qint64(index + 1), name, mobile, qint64(1000 * index)});
                // One problem for each patient that a search will find, so the profile search can
                // check that each patient came with exactly its own.
                if (index < many + few) {
                    database.execute(QStringLiteral("INSERT INTO medical_problem (medical_problem_id, patient_id) VALUES (?, ?)"),
                                     {qint64(index + 1), qint64(index + 1)});
                }
            }
            // Visits of two patients: the first has many, the last of the few has few.
            for (int index = 0; index < many + few; ++index) {
                // Patient 1 gets 1,500 visits and patient 1530 gets 30. Each visit has one
                // complaint and one prescription, whose keys equal that of the visit.
                const qint64 patient = index < many ? 1 : many + few;
                database.execute(QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date) "
                                                "VALUES (?, ?, ?)"),
                                 {qint64(index + 1), patient, qint64(1000 * index)});
                database.execute(QStringLiteral("INSERT INTO complaint (complaint_id, patient_id, patient_visit_id) "
                                                "VALUES (?, ?, ?)"),
                                 {qint64(index + 1), patient, qint64(index + 1)});
                database.execute(QStringLiteral("INSERT INTO prescription (prescription_id, patient_id, patient_visit_id) "
                                                "VALUES (?, ?, ?)"),
                                 {qint64(index + 1), patient, qint64(index + 1)});
            }
            for (const SearchIndex* index : SearchIndex::all())
                index->rebuild(database.connection());
            transaction.commit();
        }

        // Returns the records found and the statements used. The counter is made inside, so each
        // call counts its own search and nothing before it.
        const auto run = [&](bool large) -> std::pair<qsizetype, qsizetype> {
            DaoFixture::StatementCounter counter(database.connection());
            qsizetype found = 0;
            if (search == QLatin1String("visits")) {
                PatientVisitSearch visits{};
                visits.patientId = large ? 1 : many + few;
                // Each search object set here asks for that list to be loaded with the visits.
                // Diagnoses, investigations and treatments have no rows in this test, but reading
                // them still takes its statements.
                visits.patientSearch = std::make_shared<PatientSearch>();
                visits.complaintSearch = std::make_shared<ComplaintSearch>();
                visits.diagnosisSearch = std::make_shared<DiagnosisSearch>();
                visits.investigationSearch = std::make_shared<InvestigationSearch>();
                visits.treatmentSearch = std::make_shared<TreatmentSearch>();
                visits.prescriptionSearch = std::make_shared<PrescriptionSearch>();
                // A visit counts only if its lists arrived with one entry each. Lists that were
                // left empty or given to the wrong visit would make the number found too small.
                for (const std::shared_ptr<PatientVisit>& visit : PatientVisitDAO::instance()->find(&visits))
                    found += visit->complaints->size() == 1 && visit->prescriptions->size() == 1 ? 1 : 0;
            } else {
                PatientSearch patients{};
                if (search == QLatin1String("number"))
                    patients.identificationCardOrTelephoneOrMobileContains = large ? QStringLiteral("7777777") : QStringLiteral("6666666");
                else
                    patients.nameContains = large ? QStringLiteral("qwerty") : QStringLiteral("ZXCVB");
                // The choosers ask without this ordering, the other searches with it, so both ways
                // of reading the rows are measured.
                patients.orderByCreationDateDescending = search != QLatin1String("selection");
                if (search == QLatin1String("profile")) {
                    patients.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
                    patients.medicationSearch = std::make_shared<MedicationSearch>();
                    patients.allergySearch = std::make_shared<AllergySearch>();
                }
                // The condition is the whole "or": outside the profile search each patient counts,
                // within it only one that came with exactly one medical problem.
                for (const std::shared_ptr<Patient>& patient : PatientDAO::instance()->find(&patients))
                    found += search != QLatin1String("profile") || patient->medicalProblems->size() == 1 ? 1 : 0;
            }
            return {found, counter.statements().size()};
        };
        const auto [manyFound, manyStatements] = run(true);
        const auto [fewFound, fewStatements] = run(false);
        // Checked before the statements, because a search that found too little would need few of
        // them and seem to pass.
        QCOMPARE(manyFound, qsizetype(many));
        QCOMPARE(fewFound, qsizetype(few));
        // Fifty times the rows: an IN list or a set of candidates takes up
        // to 998 keys a statement, so a few statements more, never one more
        // for each record.
        QVERIFY2(manyStatements < 2 * fewStatements && manyStatements < 40,
                 qPrintable(QStringLiteral("%1 statements for %2 records, %3 for %4")
                                .arg(manyStatements).arg(many).arg(fewStatements).arg(few)));
    }

    // A long contains search, whose text a stored name holds: the index
    // answers as the plain scan, and the work of the search (its pieces and
    // its statements) is the same at a tenth of the length. It follows the
    // distinct pieces of the text, never its length.
    void aLongSearchTextCostsWhatItsDistinctPiecesCost_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pieces"); // -1: more than a search reads
        // A text of one letter has the single trigram "aaa", whatever its length.
        QTest::newRow("one letter repeated") << QStringLiteral("letter") << 1;
        // The unit "ahmed sabry " has 12 characters, and a trigram begins at each of them, running
        // on into the next round: the last two are "y a" and " ah".
        QTest::newRow("a few words repeated") << QStringLiteral("words") << 12;
        QTest::newRow("distinct trigrams") << QStringLiteral("distinct") << -1;
    }

    void aLongSearchTextCostsWhatItsDistinctPiecesCost()
    {
        QFETCH(QString, kind);
        QFETCH(int, pieces);
        const qsizetype length = 200000;
        DaoFixture::Database database;
        fillPractice(60, 3);
        {
            // The long name, and names that hold its first trigrams, so that
            // the index has candidates to narrow.
            DatabaseTransaction transaction(database.connection());
            database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender, creation_date) "
                                            "VALUES (?, ?, 'Male', 0)"),
                             {qint64(100000), QStringLiteral("Long ") + longText(kind, length) + QStringLiteral(" Name")});
            // The names are 3 to 7 characters of the text and a number, such as "aaa0" or "ahme1".
            // They share first trigrams with the search but are far too short to match it, so the
            // long name has to remain as the only answer.
            for (int index = 0; index < 40; ++index) {
                database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender, creation_date) "
                                                "VALUES (?, ?, 'Male', ?)"),
                                 {qint64(100001 + index), longText(kind, 3 + index % 5) + QString::number(index),
                                  qint64(1000 * index)});
            }
            for (const SearchIndex* index : SearchIndex::all())
                index->rebuild(database.connection());
            transaction.commit();
        }

        // The counter lives for one text, so the two numbers of statements can be compared
        // directly.
        const auto work = [&](const QString& text) {
            DaoFixture::StatementCounter counter(database.connection());
            const Answers found = nameAnswers(text);
            return std::make_pair(found, counter.statements().size());
        };
        // Upper case differs from the stored text for the two Latin kinds, so the search has to
        // fold the case over the whole length.
        const QString longSearch = longText(kind, length).toUpper();
        // The first 20,000 characters. For the distinct kind that is exactly one round, still far
        // more different trigrams than a search reads.
        const QString shortSearch = longSearch.left(length / 10);
        const auto [longAnswers, longStatements] = work(longSearch);
        const auto [shortAnswers, shortStatements] = work(shortSearch);

        QCOMPARE(longAnswers.value(QStringLiteral("mode 0")), QList<qint64>{100000});
        compareAnswers(longAnswers, withoutIndexTables(database.connection(), [&] { return nameAnswers(longSearch); }));
        compareAnswers(shortAnswers, withoutIndexTables(database.connection(), [&] { return nameAnswers(shortSearch); }));
        QVERIFY2(longStatements == shortStatements,
                 qPrintable(QStringLiteral("%1 statements, %2 for a tenth of the text").arg(longStatements).arg(shortStatements)));
        // The text is put into lower case again, the form in which the index holds its trigrams.
        // Equal numbers of pieces at both lengths show that repeats are dropped and the number is
        // capped.
        const QList<SearchIndex::Piece> longPieces = SearchIndex::pieces(longSearch.toLower(), QString());
        const QList<SearchIndex::Piece> shortPieces = SearchIndex::pieces(shortSearch.toLower(), QString());
        QCOMPARE(longPieces.size(), shortPieces.size());
        // For the kind marked -1 the distinct trigrams go beyond the cap, so the number must be
        // the cap itself.
        QCOMPARE(longPieces.size(), pieces < 0 ? SearchIndex::mostPieces : qsizetype(pieces));
    }

    // A stored name of 20 MB: the rebuild holds the distinct trigrams of it,
    // not one for each of its characters, and stays well within the memory
    // of the rest of a restore.
    void theRebuildOfAVeryLongNameHoldsItsDistinctTrigrams()
    {
        DaoFixture::Database database;
        DatabaseConnection& connection = database.connection();
        fillPractice(30, 8);
        const QString unit = QStringLiteral("Ahmed Sabry ");
        {
            // The name lives in its own block so that its memory is released before the
            // measurement starts and does not hide what the rebuild takes. The reserve leaves room
            // for the last unit, which may go past 20 MB, so the text is never moved while it
            // grows.
            QString name;
            name.reserve(20 * 1024 * 1024 + unit.size());
            while (name.size() < 20 * 1024 * 1024)
                name += unit;
            database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender, creation_date) "
                                            "VALUES (500, ?, 'Male', 0)"),
                             {name});
        }
        // The peak is started anew after the name is stored. Otherwise the building of the name
        // would be the peak, and the rebuild would not show. Where the system cannot do this, the
        // test is skipped, as its number would mean nothing.
        if (!ProcessMemory::resetPeak())
            QSKIP("The system keeps no peak of this process's memory that can be started anew");
        const qint64 before = ProcessMemory::residentBytes();
        {
            DatabaseTransaction transaction(connection);
            SearchIndex::patientName().rebuild(connection);
            transaction.commit();
        }
        // The highest use during the rebuild, above what the process held just before it.
        const qint64 grown = ProcessMemory::peakBytes() - before;
        // One key of 8 bytes for each of the 20,971,520 characters would take 160 MB alone and
        // break this bound.
        QVERIFY2(grown < qint64(100) * 1024 * 1024, qPrintable(QStringLiteral("%1 MB").arg(grown / (1024 * 1024))));

        DatabaseStatement stored(connection,
                                 QStringLiteral("SELECT trigram FROM patient_name_trigram WHERE patient_id = 500 ORDER BY 1"));
        QList<qint64> trigrams;
        while (stored.step())
            trigrams.append(stored.columnInt64(0));
        // Two units already hold all the trigrams of the long name: the 12 that come round and the
        // two padded ones at the end. The name was built of whole units, so it ends in the same
        // way.
        QCOMPARE(trigrams, SearchTrigrams::ofStoredText((unit + unit).toLower().toUtf8()));
        PatientSearch search{};
        // Five words, more than the four parts that a name of the practice can have, so no other
        // patient can match.
        search.nameContains = unit + unit + QStringLiteral("ahmed");
        QCOMPARE(keys(PatientDAO::instance()->find(&search)), QList<qint64>{500});
    }

    void aTextOfAnyLengthGetsAnAnswer()
    {
        DaoFixture::Database database;
        fillPractice(50, 7);
        // The longest name of the practice has four parts, so no rows is the right answer. The
        // test is that find returns it at all: an exception for a text that is too long would fail
        // the test.
        const QString longText = QString(30000, QChar(0x645)); // 60,000 bytes of UTF-8
        PatientSearch byName{};
        byName.nameContains = longText;
        byName.limit = 50;
        QVERIFY(PatientDAO::instance()->find(&byName).isEmpty());
        PatientSearch byNumber{};
        // Takes the number search through the same case; one byte for each character here, against
        // two in the name above.
        byNumber.identificationCardOrTelephoneOrMobileContains = QString(60000, QLatin1Char('7'));
        QVERIFY(PatientDAO::instance()->find(&byNumber).isEmpty());
        PresetSearch preset{};
        preset.nameContains = longText;
        QVERIFY(PresetDAO::instance()->find(&preset).isEmpty());
    }

    void aDatabaseWithoutTheIndexGainsItByTheUpgrade()
    {
        // The folder is deleted when the test ends, so the container that holds the database open
        // is shut down before that.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("data"));
        // The schema as version 18 had it.
        QString script = DatabaseSchema::schemaScript();
        // Takes out each statement from its first words to the next semicolon, for the trigram
        // tables and their count tables alike. The rows that start the counts go next, since their
        // tables no longer exist.
        script.remove(QRegularExpression(QStringLiteral("CREATE TABLE \\w+_trigram(_count)? \\([^;]*;")));
        script.remove(QRegularExpression(QStringLiteral("INSERT INTO \\w+_trigram_count [^;]*;")));
        script.replace(QStringLiteral("VALUES (1, '1.08', 19,"), QStringLiteral("VALUES (1, '1.08', 18,"));
        // Guards the patterns above. If the wording of the schema changed and they matched
        // nothing, the test would start with the index in place and prove nothing about the
        // upgrade.
        QVERIFY(!script.contains(QStringLiteral("CREATE TABLE patient_name_trigram")));
        DatabaseSchema::create(path, DaoFixture::testKey, {}, script);

        auto container = std::make_shared<SpringConfiguration>(path, DaoFixture::testKey);
        container->initialize();
        // From here on the instance() calls of the data access reach this database, so it has to
        // come before fillPractice.
        DataAccessObject::initializeSpringContainer(container);
        {
            // Written without the index: its tables do not exist yet.
            const Practice practice = fillPractice(150, 99);
            QRandomGenerator random(5);
            QStringList namePatterns = {QStringLiteral("a"), QStringLiteral("sabry")};
            QStringList numberPatterns = {QStringLiteral("1"), QStringLiteral("12_4")};
            for (int index = 0; index < 30; ++index) {
                namePatterns.append(randomPattern(random, practice.names));
                numberPatterns.append(randomPattern(random, practice.numbers));
            }
            const QStringList presetPatterns = {QStringLiteral("me"), QStringLiteral("sabry")};
            // These answers come from the plain scan, as there is no index yet, and are what the
            // searches after the upgrade have to give again.
            const Answers before = searchAll(namePatterns, numberPatterns, presetPatterns);

            DatabaseDAO::instance()->upgrade(ApplicationState::versionCode(), ApplicationState::versionName());
            for (const SearchIndex* index : SearchIndex::all())
                QVERIFY(index->exists(container->connection()));
            // The upgrade must leave the tables as a fresh build makes them from the records that
            // were there.
            QCOMPARE(indexRows(container->connection()), rebuiltRows(container->connection()));
            // More rows than patients. It rules out that the comparison above held because both
            // sides were empty.
            QVERIFY(indexRows(container->connection()).value(QStringLiteral("patient_name_trigram")).size() > 150);
            compareAnswers(searchAll(namePatterns, numberPatterns, presetPatterns), before);
        }
        DataAccessObject::shutdownSpringContainer();
    }

    void everyWriteKeepsTheIndexExact()
    {
        DaoFixture::Database database;
        DatabaseConnection& connection = database.connection();
        const Practice practice = fillPractice(60, 11);
        // Shows that the saves alone, one by one for the patients and in one list for the presets,
        // kept the index right.
        QCOMPARE(indexRows(connection), rebuiltRows(connection));
        // Built in many runs of records, or with the records' trigrams
        // derived in slices on several threads, the index is the same.
        const std::pair<qint64, std::size_t> builds[] = {{7, 16384}, {7, 8}, {qint64(1) << 21, 5}};
        // "Ahmed Sabry" alone gives 11 trigrams, so with 7 entries a pass the build has to cope
        // with a single record larger than a pass. The last pair takes everything in large passes
        // but in slices of 5 records.
        for (const auto& [entriesPerPass, recordsPerSlice] : builds) {
            // Never committed, so each round ends with the tables as the upkeep left them and the
            // next build starts from the same state. rebuiltRows opens its own transaction inside
            // this one.
            DatabaseTransaction transaction(connection);
            for (const SearchIndex* index : SearchIndex::all())
                index->rebuild(connection, entriesPerPass, recordsPerSlice);
            QCOMPARE(indexRows(connection), rebuiltRows(connection));
        }

        const std::shared_ptr<PatientDAO> patients = PatientDAO::instance();
        // Changed: a new name, a number gone, another added.
        PatientSearch first{};
        first.patientId = practice.patients.at(0);
        // Read first and then changed, so the fields not touched here go back as they were.
        // constFirst needs a match, which the key of a stored patient gives.
        std::shared_ptr<Patient> changed = patients->find(&first).constFirst();
        changed->name = QStringLiteral("Qwerty Changed");
        changed->mobile = std::nullopt;
        changed->telephone = QStringLiteral("0777");
        patients->change(*changed);
        // Removed, one and several.
        Patient removed;
        // The key is all that is set: the removal has to find out by itself which index entries
        // belong to the record.
        removed.patientId = practice.patients.at(1);
        patients->remove(removed);
        patients->remove(QList<qint64>{practice.patients.at(2), practice.patients.at(3)});
        // Copied from elsewhere with its key: one updated, one new.
        auto copied = std::make_shared<Patient>();
        copied->patientId = practice.patients.at(4);
        copied->name = QStringLiteral("Copied Over");
        copied->gender = QStringLiteral("Female");
        auto arrived = std::make_shared<Patient>();
        // A key that none of the 60 patients has, so this record is inserted while the one before
        // it is updated.
        arrived->patientId = 777;
        arrived->name = QStringLiteral("Arrived Copy");
        arrived->gender = QStringLiteral("Female");
        arrived->mobile = QStringLiteral("0123");
        DatabaseDAO::instance()->copy(QList<std::shared_ptr<AbstractModel>>{copied, arrived});
        // Presets changed and removed.
        PresetSearch medicines{};
        medicines.presetType = QStringLiteral("Medicine");
        QList<std::shared_ptr<Preset>> presets = PresetDAO::instance()->find(&medicines);
        // The list holds pointers, so the preset itself is changed, and the same object is then
        // written.
        presets.at(0)->name = QStringLiteral("Renamed medicine");
        PresetDAO::instance()->change(*presets.at(0));
        PresetDAO::instance()->remove(*presets.at(1));
        // A write rolled back takes its entries with it.
        {
            // Left without a commit, so the patient and its trigrams, and the counts raised for
            // them, must vanish together.
            DatabaseTransaction transaction(connection);
            Patient lost;
            lost.name = QStringLiteral("Never Stored");
            lost.gender = QStringLiteral("Male");
            patients->save(lost);
        }

        // One comparison after all the writes: an entry that any of them left behind, missed or
        // counted wrongly shows up here.
        QCOMPARE(indexRows(connection), rebuiltRows(connection));
        PatientSearch newName{};
        newName.nameContains = QStringLiteral("qwerty");
        // Asks through the search as well, in another case than the stored name, and expects just
        // the renamed patient.
        QCOMPARE(keys(patients->find(&newName)), QList<qint64>{practice.patients.at(0)});
        PatientSearch never{};
        never.nameContains = QStringLiteral("never stored");
        QVERIFY(patients->find(&never).isEmpty());
        PatientSearch copy{};
        copy.identificationCardOrTelephoneOrMobileContains = QStringLiteral("0123");
        // Expects the copied patient alone, which also rests on no number drawn with seed 11
        // holding "0123". Another seed may need another number here.
        QCOMPARE(keys(patients->find(&copy)), QList<qint64>{777});
    }
};

// The tests need no window, so a main without the graphical part of Qt is enough. The include
// below it brings in the code that moc makes for a class with Q_OBJECT declared in a source file.
QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_search_index.moc"
