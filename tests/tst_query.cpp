/*
 * Checks the query layer twice over: first the SQL text and the bound values that predicates and
 * queries build, then what those statements return when they run. Most slots are fed by a partner
 * of the same name ending in _data, whose rows hold a finished predicate, statement or query type
 * beside the expected result. initTestCase opens one in-memory database and fills it with a few
 * fixed rows through insert(), and the later slots share that connection. The expected ids, counts
 * and names follow from those rows, so changing a row there changes results in several tests. The
 * small types at the top stand in for records and query types that the real schema does not offer.
 */
#include "database/DatabaseConnection.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/SqlCipherDriver.h"
#include "database/metamodel/MetaAbstractModel.h"
#include "database/metamodel/MetaAllergy.h"
#include "database/metamodel/MetaApplicationInformation.h"
#include "database/metamodel/MetaComplaint.h"
#include "database/metamodel/MetaDiagnosis.h"
#include "database/metamodel/MetaInvestigation.h"
#include "database/metamodel/MetaInvestigationFile.h"
#include "database/metamodel/MetaMedicalProblem.h"
#include "database/metamodel/MetaMedication.h"
#include "database/metamodel/MetaPatient.h"
#include "database/metamodel/MetaPatientFile.h"
#include "database/metamodel/MetaPatientVisit.h"
#include "database/metamodel/MetaPrescription.h"
#include "database/metamodel/MetaPreset.h"
#include "database/metamodel/MetaSettings.h"
#include "database/metamodel/MetaSystemGroup.h"
#include "database/metamodel/MetaSystemUser.h"
#include "database/metamodel/MetaTemplate.h"
#include "database/metamodel/MetaTreatment.h"
#include "database/metamodel/QAllergy.h"
#include "database/metamodel/QApplicationInformation.h"
#include "database/metamodel/QComplaint.h"
#include "database/metamodel/QDiagnosis.h"
#include "database/metamodel/QInvestigation.h"
#include "database/metamodel/QInvestigationFile.h"
#include "database/metamodel/QMedicalProblem.h"
#include "database/metamodel/QMedication.h"
#include "database/metamodel/QPatient.h"
#include "database/metamodel/QPatientFile.h"
#include "database/metamodel/QPatientVisit.h"
#include "database/metamodel/QPrescription.h"
#include "database/metamodel/QPreset.h"
#include "database/metamodel/QSettings.h"
#include "database/metamodel/QSystemGroup.h"
#include "database/metamodel/QSystemUser.h"
#include "database/metamodel/QTemplate.h"
#include "database/metamodel/QTreatment.h"
#include "database/query/QueryExecution.h"
#include "database/query/SqlQuery.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

// The data tables below hold these types as columns and QFETCH reads them back by metatype. The
// macro has to stand at global scope, so it comes before the unnamed namespace opens.
Q_DECLARE_METATYPE(Query::Predicate)
Q_DECLARE_METATYPE(const Query::EntityPathBase*)
Q_DECLARE_METATYPE(Query::SqlStatement)

namespace {

using namespace Metamodel;

// A record that holds single joined records (a visit, a user), to show what
// a query type reached as a property looks like: the joined records' own
// joined paths are not built.
struct VisitNote : Reflectable {
    // The three ids are the stored columns. The two joined records further down have no column of
    // their own; each is reached through the id beside it.
    std::optional<qint64> visitNoteId;
    std::optional<qint64> patientVisitId;
    std::optional<qint64> authorId;
    std::shared_ptr<PatientVisit> patientVisit;
    std::shared_ptr<SystemUser> author;

    static const RecordDescriptor& staticDescriptor()
    {
        // Built at the first call and kept until the program ends, so the returned reference stays
        // valid for the query types that hold it. A field given nullptr as its column is not
        // stored, which is how the joined records are told from the ids.
        static const RecordDescriptor descriptor{
            QStringLiteral("VisitNote"),
            QStringLiteral("visit_note"),
            [] { return std::make_shared<VisitNote>(); },
            {
                makeField("visitNoteId", "visit_note_id", &VisitNote::visitNoteId, InJson | IsKey),
                makeField("patientVisitId", "patient_visit_id", &VisitNote::patientVisitId),
                makeField("authorId", "author_id", &VisitNote::authorId),
                makeField("patientVisit", nullptr, &VisitNote::patientVisit),
                makeField("author", nullptr, &VisitNote::author),
            },
        };
        return descriptor;
    }
    // Lets code that holds a plain Reflectable, such as insert(), reach the descriptor of the
    // actual record type.
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

// The query type of VisitNote. Its variable becomes the alias in the SQL text, so one built with
// "note" yields "note.visit_note_id".
class QVisitNote : public QAbstractModel {
public:
    using Record = VisitNote;
    explicit QVisitNote(const QString& variable)
        : QAbstractModel(VisitNote::staticDescriptor(), Query::PathMetadata::forVariable(variable))
    {
    }
    // Lists the paths that have a column. The joined records are reached through their pointers
    // and are left out.
    QList<const Query::PathBase*> paths() const override { return {&visitNoteId, &patientVisitId, &authorId}; }

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, visitNoteId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, authorId);
    // The first name is the property, the second the field that refers to the joined record. With
    // the alias "note" this gives the alias "note_patientVisit", joined where its patient_visit_id
    // equals note.patient_visit_id.
    const std::shared_ptr<const QPatientVisit> patientVisit =
        std::make_shared<const QPatientVisit>(propertyMetadata("patientVisit", "patientVisitId"));
    const std::shared_ptr<const QSystemUser> author =
        std::make_shared<const QSystemUser>(propertyMetadata("author", "authorId"));
};

// Query types that name a field their record lacks, or give it the wrong kind.
class QPresetWithMissingField : public QAbstractModel {
public:
    // Constructing this type is expected to throw std::logic_error: the descriptor of Preset has
    // no field named "title". namesCannotDrift() relies on it.
    QPresetWithMissingField()
        : QAbstractModel(Preset::staticDescriptor(), Query::PathMetadata::forVariable(QStringLiteral("preset")))
    {
    }
    QList<const Query::PathBase*> paths() const override { return {&title}; }
    CLINIVERON_QUERY_PATH(Query::StringPath, title);
};

class QPresetWithWrongKind : public QAbstractModel {
public:
    // Here the name exists in the record but is text, while the path below declares a 64-bit
    // number. This too is expected to throw while the object is being built.
    QPresetWithWrongKind()
        : QAbstractModel(Preset::staticDescriptor(), Query::PathMetadata::forVariable(QStringLiteral("preset")))
    {
    }
    QList<const Query::PathBase*> paths() const override { return {&name}; }
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, name);
};

// Wraps an expected number as qint64 whatever literal it is given. A bare QVariant(5) would hold
// an int, and compareValues() would refuse it.
QVariant number(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

// Reads the literal as UTF-8, so accented letters in the expected values survive. An empty literal
// gives an empty text, not an invalid variant.
QVariant text(const char* value)
{
    return QVariant(QString::fromUtf8(value));
}

// Same values of the same bound types (qint64 stays qint64, never int).
void compareValues(const QVariantList& actual, const QVariantList& expected)
{
    // A failed QCOMPARE leaves this helper and not the test that called it, which then runs on
    // although it is already marked as failed. Comparing the sizes first keeps the index below
    // within both lists.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype index = 0; index < actual.size(); ++index) {
        // The types are compared before the values because QVariant treats numbers of different
        // types as equal: an int 5 equals a qint64 5, and the value check alone would let it
        // through.
        QCOMPARE(actual.at(index).metaType(), expected.at(index).metaType());
        QCOMPARE(actual.at(index), expected.at(index));
    }
}

// Pasted between quotes, this text would end the literal and add a condition that is true for each
// row: name = 'x' OR '1'='1'. Bound as a value it is just an odd name. It is also stored, as
// preset 12 and as the notes of visit 102, so that it can be searched for.
const QString hostile = QStringLiteral("x' OR '1'='1");

// Writes a record by walking its descriptor, so one helper serves each record type used here.
// Columns, placeholders and values grow together in one pass, which keeps the n-th value with the
// n-th column.
void insert(DatabaseConnection& connection, const Reflectable& record)
{
    const RecordDescriptor& descriptor = record.descriptor();
    QStringList columns;
    QStringList placeholders;
    QVariantList values;
    for (const FieldDescriptor& field : descriptor.fields) {
        // Joined records, record lists and other fields without a column have nothing to write in
        // this table.
        if (!field.isColumn())
            continue;
        columns.append(field.column);
        placeholders.append(QStringLiteral("?"));
        // A field that is unset still names its column and binds a value for it, so a default
        // declared for that column in the schema does not come into play.
        values.append(Query::columnValue(field.kind, field.get(record)));
    }
    // Table and column names cannot be bound, so they go into the text from the descriptor, while
    // the values stay as placeholders. Passing the three texts to one arg() call replaces them in
    // a single pass, so a "%" and digit inside one of them would not be replaced again.
    DatabaseStatement statement(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(descriptor.table, columns.join(QStringLiteral(", ")),
                                                     placeholders.join(QStringLiteral(", "))));
    Query::bindValues(statement, values);
    statement.execute();
}

// Makes short instants for the fixtures: at(1000) is one second after the epoch. The date-time
// columns are bound as these milliseconds.
QDateTime at(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// before the test of the same name. The tests share one database and do not reset it between them.
class TestQuery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test; the slots that use the database need the connection it
    // opens.
    void initTestCase();

    void pathOperations_data();
    void pathOperations();
    void valueNeverEntersText_data();
    void valueNeverEntersText();
    void variableMustBeIdentifier();

    void statements_data();
    void statements();
    void queryRefusals();

    void queryTypesMatchDescriptors_data();
    void queryTypesMatchDescriptors();
    void pathLookup_data();
    void pathLookup();
    void defaultInstances();
    void joinedRecordPaths();
    void namesCannotDrift();
    void propertyNames_data();
    void propertyNames();

    void likeMatching_data();
    void likeMatching();
    void joinsOnDatabase();
    void recordsReadBack();
    // Commits 1500 more presets to the shared database. Standing last, it keeps them out of the
    // queries of the other tests.
    void longInListsAreChunked();

private:
    // Not a slot, so Qt Test does not take it for a test.
    QStringList presetNames(const Query::Predicate& predicate);

    // Owns the database as well as the connection: an in-memory database is gone once its
    // connection closes.
    std::unique_ptr<DatabaseConnection> m_connection;
};

void TestQuery::initTestCase()
{
    // ":memory:" gives a database private to this connection. A second connection would see an
    // empty one, which is why the tests share this one.
    m_connection = std::make_unique<DatabaseConnection>(QStringLiteral(":memory:"), QByteArrayLiteral("query-key"),
                                                        SqlCipherDriver::OpenMode::NewFile);
    // The script brings some rows along with the tables: joinsOnDatabase() finds a settings row
    // and the user groups without inserting them.
    m_connection->executeScript(DatabaseSchema::schemaScript());

    // The names get the ids 1 to 12 in the order listed, and likeMatching_data() counts on that:
    // "ali" is 7 and "ALI" is 8. Several names come in pairs that tell a literal match from a
    // wildcard, such as "100%" beside "100 percent" and "a_b" beside "axb". A new name belongs at
    // the end, or the ids shift.
    qint64 presetId = 1;
    for (const char* name : {"100%", "100 percent", "a_b", "axb", "back\\slash", "Khalid", "ali", "ALI", "Élan",
                             "élite", "wow!", "x' OR '1'='1"}) {
        // A fresh record in each pass, so no field carries over from the preset before.
        Preset preset;
        preset.presetId = presetId++;
        preset.presetType = QStringLiteral("City");
        preset.name = QString::fromUtf8(name);
        insert(*m_connection, preset);
    }

    // Newest first these are Ali, Mona, Khalid, which is neither the order of the ids nor its
    // reverse. Sorting visits by the patient's creation date and then the visit date therefore
    // gives 102, 103, 104, 101, and a query that skips one and takes three returns 103, 104, 101.
    const struct {
        qint64 id;
        const char* name;
        qint64 created;
    } patients[] = {{11, "Khalid Saeed", 1000}, {12, "Ali Hassan", 3000}, {13, "Mona", 2000}};
    for (const auto& row : patients) {
        Patient patient;
        patient.patientId = row.id;
        patient.name = QString::fromUtf8(row.name);
        patient.gender = QStringLiteral("Male");
        patient.creationDate = at(row.created);
        insert(*m_connection, patient);
    }

    // Patient 12 has two visits and the others one each, so a sort by patient needs a second key
    // to be settled.
    const struct {
        qint64 id;
        qint64 patientId;
        qint64 date;
    } visits[] = {{101, 11, 10000}, {102, 12, 20000}, {103, 12, 30000}, {104, 13, 40000}};
    for (const auto& row : visits) {
        PatientVisit visit;
        visit.patientVisitId = row.id;
        visit.patientId = row.patientId;
        visit.visitDate = at(row.date);
        visit.temperature = 37;
        // 170.1 has no exact binary form. recordsReadBack() looks the visit up by equality with
        // the same float, so binding and storing have to agree on one value.
        visit.height = 170.1f;
        // Just visit 102 gets the quoted text; the notes of the others stay unset. The optional is
        // spelled out because the two branches need a common type.
        visit.notes = row.id == 102 ? std::optional<QString>(hostile) : std::nullopt;
        insert(*m_connection, visit);
    }

    // Two medications for patient 12, one for patient 11 and none for patient 13. A left join from
    // patients thus gives 2 + 1 + 1 = 4 rows, the last with no medication. The preset ids 5 and 6
    // name presets inserted above.
    const struct {
        qint64 id;
        qint64 patientId;
        qint64 presetId;
    } medications[] = {{201, 12, 5}, {202, 12, 6}, {203, 11, 5}};
    for (const auto& row : medications) {
        Medication medication;
        medication.medicationId = row.id;
        medication.patientId = row.patientId;
        medication.medicationPresetId = row.presetId;
        insert(*m_connection, medication);
    }

    // Group 2 is the one that joinsOnDatabase() expects to find under the name "Doctor".
    SystemUser user;
    user.systemUserId = 7;
    user.name = QStringLiteral("Dr Who");
    user.username = QStringLiteral("who");
    user.systemGroupId = 2;
    insert(*m_connection, user);
    Template owned;
    owned.templateId = 301;
    owned.templateType = QStringLiteral("Treatment");
    owned.text = QStringLiteral("Rest");
    insert(*m_connection, owned);
    // The owner is written by a statement of its own, once user 7 and template 301 both exist. The
    // join from a user to the templates compares this column.
    DatabaseStatement owner(*m_connection,
                            QStringLiteral("UPDATE template SET system_user_id = ? WHERE template_id = ?"));
    // The values follow the placeholders: the user for SET first, then the template for WHERE.
    Query::bindValues(owner, {number(7), number(301)});
    owner.execute();
}

// Builds predicates without running them. Each row gives the exact text expected, with "?" where a
// value stands, and the values in the order of those marks.
void TestQuery::pathOperations_data()
{
    QTest::addColumn<Query::Predicate>("predicate");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    // The shared default instances, whose aliases "preset" and "patientVisit" show up in the
    // expected texts.
    const QPreset& preset = QPreset::preset;
    const QPatientVisit& visit = QPatientVisit::patientVisit;

    QTest::newRow("text eq") << preset.name.eq(QStringLiteral("Cairo")) << "preset.name = ?"
                             << QVariantList{text("Cairo")};
    QTest::newRow("text ne") << preset.name.ne(QStringLiteral("Cairo")) << "preset.name <> ?"
                             << QVariantList{text("Cairo")};
    // A null QString must not turn into an SQL NULL: "name = NULL" is true for no row, whereas the
    // empty text finds names that are empty.
    QTest::newRow("null text eq binds the empty text") << preset.name.eq(QString()) << "preset.name = ?"
                                                       << QVariantList{text("")};
    QTest::newRow("text in") << preset.name.in({QStringLiteral("a"), QStringLiteral("b")})
                             << "preset.name IN (?, ?)" << QVariantList{text("a"), text("b")};
    QTest::newRow("text not in") << preset.presetType.notIn({QStringLiteral("City")})
                                 << "preset.preset_type NOT IN (?)" << QVariantList{text("City")};
    // With nothing in the list the condition becomes a constant that binds no value. Being in an
    // empty list is false for each row, and the next row shows the reverse, where not being in it
    // is true.
    QTest::newRow("empty in matches nothing") << preset.presetId.in({}) << "1 = 0" << QVariantList{};
    QTest::newRow("empty not in matches all") << preset.presetId.notIn({}) << "1 = 1" << QVariantList{};
    QTest::newRow("text lt") << preset.name.lt(QStringLiteral("m")) << "preset.name < ?" << QVariantList{text("m")};
    // like() hands the caller's pattern on as it is, wildcards included, and "!" is the escape
    // character. The contains and starts-with forms below escape their text themselves, with a
    // backslash.
    QTest::newRow("like keeps the pattern") << preset.name.like(QStringLiteral("Ca%_!%"))
                                            << "preset.name LIKE ? ESCAPE '!'" << QVariantList{text("Ca%_!%")};
    QTest::newRow("contains escapes") << preset.name.contains(QStringLiteral("50%_off\\"))
                                      << "preset.name LIKE ? ESCAPE '\\'" << QVariantList{text("%50\\%\\_off\\\\%")};
    // The value is bound in the case it was given; the lowering happens in SQL, on the column and
    // the value alike, so both go through the same function.
    QTest::newRow("contains ignoring case")
        << preset.name.containsIgnoreCase(QStringLiteral("Al_"))
        << "unicode_lower(preset.name) LIKE unicode_lower(?) ESCAPE '\\'" << QVariantList{text("%Al\\_%")};
    // Of the two "%" at the end the first is escaped and belongs to the text, the second is the
    // wildcard: 10% becomes 10\%%.
    QTest::newRow("starts with") << preset.name.startsWith(QStringLiteral("10%"))
                                 << "preset.name LIKE ? ESCAPE '\\'" << QVariantList{text("10\\%%")};
    QTest::newRow("starts with ignoring case")
        << preset.name.startsWithIgnoreCase(QStringLiteral("é"))
        << "unicode_lower(preset.name) LIKE unicode_lower(?) ESCAPE '\\'" << QVariantList{text("é%")};
    // Beyond the engine's limit of LIKE patterns (the escaped text between
    // two "%" is one byte too long), the same match by unbounded_like().
    const QString longText(SqlCipherDriver::maximumLikePatternBytes - 1, QLatin1Char('7'));
    // The digit takes one byte in UTF-8, so characters and bytes count the same here. With a limit
    // of N bytes the text has N - 1 and the pattern, with its two "%", has N + 1.
    const QString longPattern = QLatin1Char('%') + longText + QLatin1Char('%');
    // The function takes the pattern first and the column second, the reverse of how LIKE reads.
    // The bound value is the same as LIKE would have had.
    QTest::newRow("contains, a text beyond the limit")
        << preset.name.contains(longText) << "unbounded_like(?, preset.name, '\\')" << QVariantList{QVariant(longPattern)};
    QTest::newRow("contains ignoring case, a text beyond the limit")
        << preset.name.containsIgnoreCase(longText)
        << "unbounded_like(unicode_lower(?), unicode_lower(preset.name), '\\')" << QVariantList{QVariant(longPattern)};
    // The long form keeps the escape character of the call it replaces: "!" for like(), the
    // backslash for contains().
    QTest::newRow("like, a pattern beyond the limit")
        << preset.name.like(longPattern) << "unbounded_like(?, preset.name, '!')" << QVariantList{QVariant(longPattern)};
    // One digit fewer gives N - 2 digits and two "%", exactly N bytes, and the plain LIKE is still
    // used. The expected pattern drops the last digit with the closing "%" and puts the "%" back.
    QTest::newRow("contains, a text just within the limit")
        << preset.name.contains(longText.chopped(1)) << "preset.name LIKE ? ESCAPE '\\'"
        << QVariantList{QVariant(longPattern.chopped(2) + QLatin1Char('%'))};
    QTest::newRow("equals ignoring case") << preset.name.equalsIgnoreCase(QStringLiteral("Ali"))
                                          << "unicode_lower(preset.name) = unicode_lower(?)"
                                          << QVariantList{text("Ali")};
    // lower() lowers the column alone, so the caller has to give a text already in lower case.
    // equalsIgnoreCase() above lowers both sides.
    QTest::newRow("lower") << preset.name.lower().eq(QStringLiteral("ali")) << "unicode_lower(preset.name) = ?"
                           << QVariantList{text("ali")};
    QTest::newRow("is null") << preset.name.isNull() << "preset.name IS NULL" << QVariantList{};
    QTest::newRow("is not null") << preset.name.isNotNull() << "preset.name IS NOT NULL" << QVariantList{};

    // The literal is an int, but the bound value has to be a qint64, as the type check in
    // compareValues() insists.
    QTest::newRow("64-bit eq") << preset.presetId.eq(-7) << "preset.preset_id = ?" << QVariantList{number(-7)};
    QTest::newRow("64-bit goe") << preset.presetId.goe(100) << "preset.preset_id >= ?" << QVariantList{number(100)};
    QTest::newRow("64-bit in") << preset.presetId.in({1, 2, 3}) << "preset.preset_id IN (?, ?, ?)"
                               << QVariantList{number(1), number(2), number(3)};
    // Columns of 32 bits bind a qint64 too, so a number has one bound type whatever the width of
    // its field.
    QTest::newRow("32-bit loe") << visit.temperature.loe(200) << "patientVisit.temperature <= ?"
                                << QVariantList{number(200)};
    // Binds the lower end first, then the upper; BETWEEN takes in both ends.
    QTest::newRow("32-bit between") << visit.pulseRate.between(0, 220)
                                    << "patientVisit.pulse_rate BETWEEN ? AND ?"
                                    << QVariantList{number(0), number(220)};
    // Widened directly, the float 170.1f would be about 170.100006 as a double. The value expected
    // is the double 170.1, the decimal number that was meant, and it must match what insert()
    // stored or an equality search would find nothing.
    QTest::newRow("float gt, widened as stored") << visit.height.gt(170.1f) << "patientVisit.height > ?"
                                                 << QVariantList{QVariant(170.1)};
    QTest::newRow("date-time goe as milliseconds")
        << visit.visitCreationDate.goe(at(1709289000123)) << "patientVisit.visit_creation_date >= ?"
        << QVariantList{number(1709289000123)};
    QTest::newRow("date-time lt") << visit.visitDate.lt(at(5)) << "patientVisit.visit_date < ?"
                                  << QVariantList{number(5)};
    // A boolean is compared with a bound 1 or 0, held as qint64 like other numbers.
    QTest::newRow("boolean true") << Metamodel::QSettings::settings.automaticBackup.isTrue()
                                  << "settings.automatic_backup = ?" << QVariantList{number(1)};
    QTest::newRow("boolean false") << Metamodel::QSettings::settings.synchronizationEnabled.isFalse()
                                   << "settings.synchronization_enabled = ?" << QVariantList{number(0)};
    QTest::newRow("bytes") << QInvestigationFile::investigationFile.file.isNotNull()
                           << "investigationFile.file IS NOT NULL" << QVariantList{};
    // Two names of the record can stand for one column: patientFileName reads file_name.
    QTest::newRow("second name of a stored field") << QPatientFile::patientFile1.patientFileName.eq(QStringLiteral("a"))
                                                   << "patientFile1.file_name = ?" << QVariantList{text("a")};
    // Reaches a column by its own name and not through a field of the record. The path still takes
    // its alias from the visit, so it can be used like the others.
    QTest::newRow("unmapped column")
        << Query::NumberPath<qint64>(visit, Query::UnmappedColumn("system_user_id")).in({7, 9})
        << "patientVisit.system_user_id IN (?, ?)" << QVariantList{number(7), number(9)};
    // The alias of a joined record is the parent's alias, an underscore and the property name.
    QTest::newRow("joined record") << visit.patient->name.eq(QStringLiteral("Ali"))
                                   << "patientVisit_patient.name = ?" << QVariantList{text("Ali")};

    // Three simple conditions that the following rows combine in different ways; combining them
    // leaves the originals as they were.
    const Query::Predicate name = preset.name.eq(QStringLiteral("a"));
    const Query::Predicate type = preset.presetType.eq(QStringLiteral("City"));
    const Query::Predicate id = preset.presetId.gt(5);
    QTest::newRow("and") << (name && type) << "preset.name = ? AND preset.preset_type = ?"
                         << QVariantList{text("a"), text("City")};
    // AND binds tighter than OR in SQL. Without the brackets this would read as name, or else type
    // together with id. The next row needs none, because there the precedence already gives the
    // meaning.
    QTest::newRow("or inside and is bracketed") << ((name || type) && id)
                                                << "(preset.name = ? OR preset.preset_type = ?) AND preset.preset_id > ?"
                                                << QVariantList{text("a"), text("City"), number(5)};
    QTest::newRow("and inside or") << (name || (type && id))
                                   << "preset.name = ? OR preset.preset_type = ? AND preset.preset_id > ?"
                                   << QVariantList{text("a"), text("City"), number(5)};
    QTest::newRow("not") << !(name || type) << "NOT (preset.name = ? OR preset.preset_type = ?)"
                         << QVariantList{text("a"), text("City")};
    // A default-constructed predicate stands for no condition and drops out on either side,
    // leaving no stray AND or OR. Conditions can therefore be gathered starting from an empty one.
    QTest::newRow("empty is neutral") << ((Query::Predicate() && name) || Query::Predicate()) << "preset.name = ?"
                                      << QVariantList{text("a")};
    QTest::newRow("all of") << Query::Predicate::allOf({name, Query::Predicate(), id})
                            << "preset.name = ? AND preset.preset_id > ?" << QVariantList{text("a"), number(5)};
    QTest::newRow("any of") << Query::Predicate::anyOf({name, id}) << "preset.name = ? OR preset.preset_id > ?"
                            << QVariantList{text("a"), number(5)};
}

void TestQuery::pathOperations()
{
    QFETCH(Query::Predicate, predicate);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);

    QCOMPARE(predicate.sql(), sql);
    compareValues(predicate.values(), values);
    // The number of marks has to equal the number of values, whatever the two expected columns
    // say, or binding would go wrong. The count works because none of the texts has a "?"
    // elsewhere.
    QCOMPARE(predicate.sql().count(QLatin1Char('?')), values.size());
}

// Each row gives a predicate on a quoted text and the number of the three patients it should find.
void TestQuery::valueNeverEntersText_data()
{
    QTest::addColumn<Query::Predicate>("predicate");
    QTest::addColumn<int>("rows");

    const QPatient patient(QStringLiteral("patient"));
    QTest::newRow("eq") << patient.name.eq(hostile) << 0;
    // No patient has this name, so all three differ from it.
    QTest::newRow("ne") << patient.name.ne(hostile) << 3;
    QTest::newRow("in") << patient.name.in({hostile, QStringLiteral("'); DROP TABLE patient; --")}) << 0;
    QTest::newRow("like") << patient.name.like(hostile) << 0;
    QTest::newRow("contains") << patient.name.contains(hostile) << 0;
    QTest::newRow("contains ignoring case") << patient.name.containsIgnoreCase(hostile) << 0;
    QTest::newRow("starts with") << patient.name.startsWith(hostile) << 0;
    QTest::newRow("equals ignoring case") << patient.name.equalsIgnoreCase(hostile) << 0;
    // With the same text at both ends the range holds just that text, which no patient has.
    QTest::newRow("between") << patient.name.between(hostile, hostile) << 0;
    // Mobile and telephone are unset for the three patients. Comparing NULL gives NULL, NOT NULL
    // is NULL again, and NULL OR NULL is not true, so no row is found although no telephone
    // contains the text.
    QTest::newRow("combined") << (patient.mobile.eq(hostile) || !patient.telephone.contains(hostile)) << 0;
}

void TestQuery::valueNeverEntersText()
{
    QFETCH(Query::Predicate, predicate);
    QFETCH(int, rows);

    // The predicate was built on another QPatient, which is already gone. It fits this query
    // because both name the same record under the same alias.
    const QPatient patient(QStringLiteral("patient"));
    const Query::SqlStatement statement = Query::SqlQuery(patient).where(predicate).selectRecords();
    // The only quotes in the text are those of the escape clauses.
    QString text = statement.sql;
    // Once these fixed clauses are taken out, a quote that remains could have come just from a
    // value written into the text.
    text.remove(QStringLiteral("ESCAPE '\\'")).remove(QStringLiteral("ESCAPE '!'"));
    QVERIFY2(!text.contains(QLatin1Char('\'')), qPrintable(statement.sql));
    QVERIFY(!statement.sql.contains(QStringLiteral("OR '1'")));
    // Without this check an empty list would pass the loop below without a single comparison.
    QVERIFY(!statement.values.isEmpty());
    for (const QVariant& value : statement.values)
        QVERIFY(value.toString().contains(QStringLiteral("'1'='1")) || value.toString().contains(QStringLiteral("DROP")));

    // Run as a statement it compares with the text, and the table is still there.
    QCOMPARE(Query::fetchRecords(*m_connection, statement).size(), rows);
    // The three patients of initTestCase() are still there, so the text with DROP TABLE did no
    // more than take part in a comparison.
    QCOMPARE(Query::fetchCount(*m_connection, Query::SqlQuery(patient).selectCount()), qint64(3));
}

void TestQuery::variableMustBeIdentifier()
{
    // An alias is written into the SQL text and cannot be bound, so the constructor refuses what
    // is not an identifier: here other characters, then an empty name, then one that begins with a
    // digit.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, QPreset(QStringLiteral("preset; DROP TABLE preset")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, QPreset(QStringLiteral("")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, QPreset(QStringLiteral("1preset")));
    // A leading underscore and digits after the first character are accepted.
    QCOMPARE(QPreset(QStringLiteral("_preset2")).alias(), QStringLiteral("_preset2"));
}

// Compares whole statements. The values are listed in the order their marks stand in the text,
// which need not be the order of the calls.
void TestQuery::statements_data()
{
    QTest::addColumn<Query::SqlStatement>("statement");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    // Table and alias have the same name here, which gives "FROM preset preset": the table first,
    // then its alias.
    const QPreset preset(QStringLiteral("preset"));
    const Query::StringExpression lowerName = preset.name.lower();
    // A second orderBy() adds a lesser key and does not replace the first. Limit and offset are
    // bound as well, after the values of the condition.
    QTest::newRow("records") << Query::SqlQuery(preset)
                                    .where(preset.presetType.eq(QStringLiteral("City")))
                                    .orderBy(preset.name.asc())
                                    .orderBy(preset.presetId.desc())
                                    .limit(5)
                                    .offset(10)
                                    .selectRecords()
                             << "SELECT preset.preset_id, preset.preset_type, preset.name, preset.last_update_date "
                                "FROM preset preset WHERE preset.preset_type = ? "
                                "ORDER BY preset.name ASC, preset.preset_id DESC LIMIT ? OFFSET ?"
                             << QVariantList{text("City"), number(5), number(10)};
    // SQLite has no OFFSET without a LIMIT, so a limit of -1, which means no limit there, is put
    // in front.
    QTest::newRow("offset without limit") << Query::SqlQuery(preset).offset(3).selectIds()
                                          << "SELECT preset.preset_id FROM preset preset LIMIT -1 OFFSET ?"
                                          << QVariantList{number(3)};
    // A limit would apply to the single row that holds the count and an order would change
    // nothing, so both are left out of the counting form.
    QTest::newRow("count ignores order and limit")
        << Query::SqlQuery(preset).where(preset.name.isNotNull()).orderBy(preset.name.asc()).limit(2).selectCount()
        << "SELECT COUNT(*) FROM preset preset WHERE preset.name IS NOT NULL" << QVariantList{};
    QTest::newRow("distinct") << Query::SqlQuery(preset).distinct().selectIds()
                              << "SELECT DISTINCT preset.preset_id FROM preset preset" << QVariantList{};
    QTest::newRow("distinct count") << Query::SqlQuery(preset).distinct().selectCount()
                                    << "SELECT COUNT(DISTINCT preset.preset_id) FROM preset preset" << QVariantList{};
    QTest::newRow("expressions")
        << Query::SqlQuery(preset).select({preset.name, lowerName})
        << "SELECT preset.name, unicode_lower(preset.name) FROM preset preset" << QVariantList{};
    // The second names share a column with a first name. Listing them too would select the same
    // column twice.
    QTest::newRow("patient file columns, not its second names")
        << Query::SqlQuery(QPatientFile::patientFile1).selectRecords()
        << "SELECT patientFile1.patient_file_id, patientFile1.patient_id, patientFile1.file_title, "
           "patientFile1.file, patientFile1.file_name, patientFile1.notes, patientFile1.last_update_date "
           "FROM patient_file patientFile1"
        << QVariantList{};

    const QPatientVisit visit(QStringLiteral("patientVisit"));
    // Using a path of visit.patient is enough to bring the join in. It is an INNER JOIN, so a
    // visit without a patient would drop out of the result.
    QTest::newRow("visit's patient joins by itself")
        << Query::SqlQuery(visit).where(visit.patient->name.eq(QStringLiteral("Ali"))).selectIds()
        << "SELECT patientVisit.patient_visit_id FROM patient_visit patientVisit "
           "INNER JOIN patient patientVisit_patient ON patientVisit_patient.patient_id = patientVisit.patient_id "
           "WHERE patientVisit_patient.name = ?"
        << QVariantList{text("Ali")};
    // An ordering brings the join in just as a condition does.
    QTest::newRow("ordering by the visit's patient")
        << Query::SqlQuery(visit).orderBy(visit.patient->creationDate.desc()).selectIds()
        << "SELECT patientVisit.patient_visit_id FROM patient_visit patientVisit "
           "INNER JOIN patient patientVisit_patient ON patientVisit_patient.patient_id = patientVisit.patient_id "
           "ORDER BY patientVisit_patient.creation_date DESC"
        << QVariantList{};
    const QPatient visitPatient(QStringLiteral("patientVisitPatient"));
    // The condition uses the path under the chosen alias and not visit.patient, so the statement
    // has this one join and no automatic one beside it. A LEFT JOIN by itself keeps visits without
    // a patient.
    QTest::newRow("visit's patient joined under an alias")
        << Query::SqlQuery(visit)
               .leftJoin(*visit.patient, visitPatient)
               .where(visit.visitDate.goe(at(1)) && visitPatient.name.containsIgnoreCase(QStringLiteral("ali")))
               .selectIds()
        << "SELECT patientVisit.patient_visit_id FROM patient_visit patientVisit "
           "LEFT JOIN patient patientVisitPatient ON patientVisitPatient.patient_id = patientVisit.patient_id "
           "WHERE patientVisit.visit_date >= ? AND "
           "unicode_lower(patientVisitPatient.name) LIKE unicode_lower(?) ESCAPE '\\'"
        << QVariantList{number(1), text("%ali%")};

    const QPatient patient(QStringLiteral("patient"));
    // The "+" before a sort term leaves its value alone but stops SQLite from using an index for
    // it. Asking twice still writes a single "+".
    QTest::newRow("ordering that no index drives")
        << Query::SqlQuery(patient)
               .where(patient.mobile.contains(QStringLiteral("5")))
               .orderBy(patient.creationDate.desc().withoutIndex())
               .orderBy(patient.name.lower().asc().withoutIndex().withoutIndex())
               .orderBy(patient.patientId.asc())
               .selectIds()
        << "SELECT patient.patient_id FROM patient patient WHERE patient.mobile LIKE ? ESCAPE '\\' "
           "ORDER BY +patient.creation_date DESC, +unicode_lower(patient.name) ASC, patient.patient_id ASC"
        << QVariantList{text("%5%")};
    const QMedication medication(QStringLiteral("patientMedication"));
    // A set is joined the other way round from a single record: the medication refers to the
    // patient, so the reference column is on the joined side.
    QTest::newRow("patient's medications")
        << Query::SqlQuery(patient)
               .leftJoin(patient.medications, medication)
               .where(medication.medicationPresetId.eq(5))
               .selectIds()
        << "SELECT patient.patient_id FROM patient patient "
           "LEFT JOIN medication patientMedication ON patientMedication.patient_id = patient.patient_id "
           "WHERE patientMedication.medication_preset_id = ?"
        << QVariantList{number(5)};
    const QInvestigation investigation(QStringLiteral("investigation"));
    QTest::newRow("investigation's files")
        << Query::SqlQuery(investigation)
               .leftJoin(investigation.investigationFiles,
                         QInvestigationFile(QStringLiteral("investigationInvestigationFile")))
               .selectIds()
        << "SELECT investigation.investigation_id FROM investigation investigation "
           "LEFT JOIN investigation_file investigationInvestigationFile "
           "ON investigationInvestigationFile.investigation_id = investigation.investigation_id"
        << QVariantList{};

    const QPatientVisit investigationVisit(QStringLiteral("patientVisit"));
    // The same path serves for two conditions below, and each of them binds its own values.
    const Query::NumberPath<qint64> visitUser(investigationVisit, Query::UnmappedColumn("system_user_id"));
    // The join can also start from the field that holds the reference, here patientVisitId,
    // without a joined-record property. Conditions chained with && stay flat, and the values come
    // out as 7, 9, 7, 12.
    QTest::newRow("investigation's visit by its reference")
        << Query::SqlQuery(investigation)
               .leftJoin(investigation.patientVisitId, investigationVisit)
               .where(visitUser.in({7, 9}) && visitUser.eq(7) && investigation.patientId.eq(12))
               .selectIds()
        << "SELECT investigation.investigation_id FROM investigation investigation "
           "LEFT JOIN patient_visit patientVisit ON patientVisit.patient_visit_id = investigation.patient_visit_id "
           "WHERE patientVisit.system_user_id IN (?, ?) AND patientVisit.system_user_id = ? "
           "AND investigation.patient_id = ?"
        << QVariantList{number(7), number(9), number(7), number(12)};

    const QSystemUser user(QStringLiteral("systemUser"));
    // The alias of the automatic join is built from the user's alias, systemUser, and the
    // property, systemGroup.
    QTest::newRow("user's group joins by itself")
        << Query::SqlQuery(user).where(user.systemGroup->groupName.eq(QStringLiteral("Doctor"))).selectIds()
        << "SELECT systemUser.system_user_id FROM system_user systemUser "
           "INNER JOIN system_group systemUser_systemGroup "
           "ON systemUser_systemGroup.system_group_id = systemUser.system_group_id "
           "WHERE systemUser_systemGroup.group_name = ?"
        << QVariantList{text("Doctor")};
    QTest::newRow("user's templates")
        << Query::SqlQuery(user).innerJoin(user.templates, QTemplate(QStringLiteral("userTemplate"))).selectIds()
        << "SELECT systemUser.system_user_id FROM system_user systemUser "
           "INNER JOIN template userTemplate ON userTemplate.system_user_id = systemUser.system_user_id"
        << QVariantList{};

    const QVisitNote note(QStringLiteral("note"));
    // The visit is itself a joined record here, and its alias note_patientVisit is carried into
    // both the ON clause and the condition.
    QTest::newRow("two levels of joined records")
        << Query::SqlQuery(note).where(note.patientVisit->visitDate.isNull()).selectIds()
        << "SELECT note.visit_note_id FROM visit_note note "
           "INNER JOIN patient_visit note_patientVisit ON note_patientVisit.patient_visit_id = note.patient_visit_id "
           "WHERE note_patientVisit.visit_date IS NULL"
        << QVariantList{};
}

void TestQuery::statements()
{
    QFETCH(Query::SqlStatement, statement);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QCOMPARE(statement.sql, sql);
    // The same helper as in pathOperations(), so a limit or an id bound as int would fail here
    // too.
    compareValues(statement.values, values);
    // Every statement prepares on the real schema (the fixture's table aside).
    if (!sql.contains(QLatin1String("visit_note")))
        DatabaseStatement(*m_connection, statement.sql);
}

// Each refusal comes as an exception while the query is being built, before a statement reaches
// the database. Mistakes in the use of aliases are logic errors; unusable argument values are
// invalid arguments.
void TestQuery::queryRefusals()
{
    const QPatient patient(QStringLiteral("patient"));
    const QPatient other(QStringLiteral("other"));
    // A condition on an alias that the query does not name.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             Query::SqlQuery(patient).where(other.name.eq(QStringLiteral("x"))).selectRecords());
    // One alias for two tables, or twice.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             Query::SqlQuery(patient).leftJoin(patient.medications, QMedication(QStringLiteral("patient"))));
    const QMedication medication(QStringLiteral("medication"));
    Query::SqlQuery twice(patient);
    // The first join is accepted; the same alias a second time is what the next line expects to be
    // refused.
    twice.leftJoin(patient.medications, medication);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, twice.leftJoin(patient.medications, medication));
    // The alias is right but the record type is not: a path on a preset must not pass as one on
    // the patient just because the two share the name "patient".
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             Query::SqlQuery(patient).where(QPreset(QStringLiteral("patient")).name.isNull()).selectIds());
    // A joined record is joined from its parent, and only onto a root of its type.
    const QPatientVisit visit(QStringLiteral("patientVisit"));
    // The query is over visits, and this patient is a root of its own and not a property of the
    // visit, so there is nothing to derive the ON clause from.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, Query::SqlQuery(visit).leftJoin(patient, other));
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             Query::SqlQuery(visit).leftJoin(*visit.patient, QPreset(QStringLiteral("preset"))));
    // A joined record has meaning just through its parent and cannot be what a query starts from.
    // The next line refuses the base query type, which has no paths.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, Query::SqlQuery(*visit.patient));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, Query::SqlQuery(QAbstractModel::abstractModel));
    // A limit below 1 is refused, as the query layer of the original design did.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Query::SqlQuery(patient).limit(0));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Query::SqlQuery(patient).offset(-1));
    // An invalid date-time has no milliseconds to bind, so it is refused and not compared as some
    // other value.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, visit.visitDate.eq(QDateTime()));
}

void TestQuery::queryTypesMatchDescriptors_data()
{
    QTest::addColumn<const Query::EntityPathBase*>("queryType");
    QTest::addColumn<QString>("variable");

    // The cast matters: the test data stores the exact type it is given, and a pointer to the
    // derived type would not match the declared column. The row's name is data as well, since the
    // test compares it with "Q" and the record's type name.
    QTest::newRow("QAllergy") << static_cast<const Query::EntityPathBase*>(&QAllergy::allergy) << "allergy";
    QTest::newRow("QApplicationInformation")
        << static_cast<const Query::EntityPathBase*>(&QApplicationInformation::applicationInformation)
        << "applicationInformation";
    QTest::newRow("QComplaint") << static_cast<const Query::EntityPathBase*>(&QComplaint::complaint) << "complaint";
    QTest::newRow("QDiagnosis") << static_cast<const Query::EntityPathBase*>(&QDiagnosis::diagnosis) << "diagnosis";
    QTest::newRow("QInvestigation") << static_cast<const Query::EntityPathBase*>(&QInvestigation::investigation)
                                    << "investigation";
    QTest::newRow("QInvestigationFile")
        << static_cast<const Query::EntityPathBase*>(&QInvestigationFile::investigationFile) << "investigationFile";
    QTest::newRow("QMedicalProblem") << static_cast<const Query::EntityPathBase*>(&QMedicalProblem::medicalProblem)
                                     << "medicalProblem";
    QTest::newRow("QMedication") << static_cast<const Query::EntityPathBase*>(&QMedication::medication)
                                 << "medication";
    QTest::newRow("QPatient") << static_cast<const Query::EntityPathBase*>(&QPatient::patient) << "patient";
    // The instance is called patientFile1 because patientFile is already one of this type's paths,
    // the file's content.
    QTest::newRow("QPatientFile") << static_cast<const Query::EntityPathBase*>(&QPatientFile::patientFile1)
                                  << "patientFile1";
    QTest::newRow("QPatientVisit") << static_cast<const Query::EntityPathBase*>(&QPatientVisit::patientVisit)
                                   << "patientVisit";
    QTest::newRow("QPrescription") << static_cast<const Query::EntityPathBase*>(&QPrescription::prescription)
                                   << "prescription";
    QTest::newRow("QPreset") << static_cast<const Query::EntityPathBase*>(&QPreset::preset) << "preset";
    QTest::newRow("QSettings") << static_cast<const Query::EntityPathBase*>(&Metamodel::QSettings::settings) << "settings";
    QTest::newRow("QSystemGroup") << static_cast<const Query::EntityPathBase*>(&QSystemGroup::systemGroup)
                                  << "systemGroup";
    QTest::newRow("QSystemUser") << static_cast<const Query::EntityPathBase*>(&QSystemUser::systemUser)
                                 << "systemUser";
    // "template" is a keyword in C++, so the instance has an underscore, while its variable and
    // alias remain "template".
    QTest::newRow("QTemplate") << static_cast<const Query::EntityPathBase*>(&QTemplate::template_) << "template";
    QTest::newRow("QTreatment") << static_cast<const Query::EntityPathBase*>(&QTreatment::treatment)
                                << "treatment";
}

// Every column of the record has a path of its name and column, every stored
// set a set path, and no path stands for something the record lacks.
void TestQuery::queryTypesMatchDescriptors()
{
    QFETCH(const Query::EntityPathBase*, queryType);
    QFETCH(QString, variable);

    QCOMPARE(queryType->alias(), variable);
    QCOMPARE(queryType->variableName(), variable);
    QVERIFY(queryType->isRoot());
    // Ties each query type to the right descriptor: QPreset has to sit on the record whose type
    // name is Preset.
    QCOMPARE(QStringLiteral("Q") + queryType->recordDescriptor().typeName, QString::fromLatin1(QTest::currentDataTag()));

    // Goes from the record to the paths, so a field added to a record without a path in its query
    // type is noticed. Lists ending in ToDelete or ToRemove are passed over, as they are not
    // stored.
    for (const FieldDescriptor& field : queryType->recordDescriptor().fields) {
        const Query::PathBase* path = queryType->path(field.name);
        if (field.isColumn()) {
            QVERIFY2(path != nullptr, qPrintable(field.name));
            QCOMPARE(path->column(), field.column);
            QCOMPARE(path->kind(), field.kind);
            QCOMPARE(path->parentSource(), queryType->source());
        } else if (field.kind == FieldKind::RecordList && !field.name.endsWith(QLatin1String("ToDelete"))
                   && !field.name.endsWith(QLatin1String("ToRemove"))) {
            // The cast gives null both for a missing path and for one that is not a set, so one
            // check covers the two.
            QVERIFY2(dynamic_cast<const Query::SetPathBase*>(path) != nullptr, qPrintable(field.name));
        }
    }
    // The opposite direction: each listed path has to name a field of the record.
    for (const Query::PathBase* path : queryType->paths())
        QVERIFY2(queryType->recordDescriptor().field(path->name()) != nullptr, qPrintable(path->name()));
}

void TestQuery::pathLookup_data()
{
    QTest::addColumn<const Query::EntityPathBase*>("queryType");
    QTest::addColumn<QString>("name");
    // The empty text means something else than null: the path exists but has no column, which is
    // the case of the sets. Writing "" for QString() in a row would turn its meaning round.
    QTest::addColumn<QString>("column"); // null: no path

    const auto* preset = static_cast<const Query::EntityPathBase*>(&QPreset::preset);
    const auto* settings = static_cast<const Query::EntityPathBase*>(&Metamodel::QSettings::settings);
    const auto* user = static_cast<const Query::EntityPathBase*>(&QSystemUser::systemUser);
    const auto* visit = static_cast<const Query::EntityPathBase*>(&QPatientVisit::patientVisit);
    const auto* patient = static_cast<const Query::EntityPathBase*>(&QPatient::patient);
    const auto* file = static_cast<const Query::EntityPathBase*>(&QPatientFile::patientFile1);
    const auto* complaint = static_cast<const Query::EntityPathBase*>(&QComplaint::complaint);
    QTest::newRow("id path") << preset << "presetId" << "preset_id";
    QTest::newRow("settings id") << settings << "settingsId" << "settings_id";
    QTest::newRow("not stored: main computer address") << settings << "mainComputerAddress" << QString();
    QTest::newRow("not stored: templates to delete") << user << "templatesToDelete" << QString();
    QTest::newRow("not stored: complaints to delete") << visit << "complaintsToDelete" << QString();
    QTest::newRow("not stored: medications to remove") << patient << "medicationsToRemove" << QString();
    QTest::newRow("not stored: preset name") << complaint << "complaintPresetName" << QString();
    QTest::newRow("not stored: city name") << patient << "cityPresetDisplayName" << QString();
    QTest::newRow("static field") << patient << "minimumAllowedDate" << QString();
    QTest::newRow("operation") << patient << "displayName" << QString();
    // Names are matched with their case: "presetid" does not find presetId.
    QTest::newRow("no such field") << preset << "presetid" << QString();
    QTest::newRow("set") << visit << "complaints" << "";
    QTest::newRow("user's templates") << user << "templates" << "";
    // A second name is found under its own name and leads to the shared column.
    QTest::newRow("second name of the content") << file << "patientFile" << "file";
    QTest::newRow("second name of the notes") << file << "patientFileNote" << "notes";
}

void TestQuery::pathLookup()
{
    QFETCH(const Query::EntityPathBase*, queryType);
    QFETCH(QString, name);
    QFETCH(QString, column);

    const Query::PathBase* path = queryType->path(name);
    // Compares being found with being expected, so a path that turns up unexpectedly fails as much
    // as one that is missing.
    QCOMPARE(path != nullptr, !column.isNull());
    if (path) {
        QCOMPARE(path->name(), name);
        QCOMPARE(path->column(), column);
    }

    // The generic data access takes the id path by its name, as a number path.
    const auto* key = QPreset::preset.pathAs<Query::NumberPath<qint64>>(QStringLiteral("presetId"));
    // The lookup returns the very member and no copy, so the two addresses are equal. Asked for as
    // a text path, the same name gives null.
    QCOMPARE(key, &QPreset::preset.presetId);
    QVERIFY(QPreset::preset.pathAs<Query::StringPath>(QStringLiteral("presetId")) == nullptr);
}

void TestQuery::defaultInstances()
{
    QCOMPARE(QPatientFile::patientFile1.variableName(), QStringLiteral("patientFile1"));
    QCOMPARE(QPatientFile::patientFile1.patientFile.sql(), QStringLiteral("patientFile1.file"));
    QCOMPARE(QAbstractModel::abstractModel.variableName(), QStringLiteral("abstractModel"));
    QVERIFY(QAbstractModel::abstractModel.paths().isEmpty());

    // A query type derives from the base's query type, which offers nothing.
    const QAbstractModel& base = QPreset::preset;
    // Called through the base, paths() still answers for the preset: its id, type, name and last
    // update date make four.
    QCOMPARE(base.paths().size(), 4);

    // A copy names the same occurrence.
    const QPreset copy = QPreset::preset;
    QCOMPARE(copy.name.sql(), QStringLiteral("preset.name"));
    QCOMPARE(copy.source(), QPreset::preset.source());
    // The copy looks names up among its own members. A lookup that still led into the original
    // would give another address here and dangle once the original was gone.
    QVERIFY(copy.path(QStringLiteral("name")) == &copy.name);
}

void TestQuery::joinedRecordPaths()
{
    const QPatientVisit visit(QStringLiteral("patientVisit"));
    QVERIFY(visit.patient != nullptr);
    QVERIFY(!visit.patient->isRoot());
    // The variable name is the bare property name; the alias in the SQL text,
    // patientVisit_patient, also has the parent's alias in front.
    QCOMPARE(visit.patient->variableName(), QStringLiteral("patient"));
    // A joined record knows the occurrence it hangs on, which is what a query needs to write its
    // ON clause.
    QCOMPARE(visit.patient->parentSource(), visit.source());
    QCOMPARE(visit.patient->parentSource()->alias, QStringLiteral("patientVisit"));
    QCOMPARE(visit.patient->name.sql(), QStringLiteral("patientVisit_patient.name"));
    QCOMPARE(visit.patient->name.parentSource(), visit.patient->source());

    const QSystemUser user(QStringLiteral("systemUser"));
    QVERIFY(user.systemGroup != nullptr);
    QCOMPARE(user.systemGroup->variableName(), QStringLiteral("systemGroup"));
    QCOMPARE(user.systemGroup->parentSource(), user.source());

    // Reached as a property, a visit and a user build no joined records.
    const QVisitNote note(QStringLiteral("note"));
    // The visit note is a root and builds its two joined records; these are not roots and build
    // none, so the nesting ends after one step. Code that follows such a pointer further has to
    // expect null.
    QVERIFY(!note.patientVisit->isRoot());
    QVERIFY(note.patientVisit->patient == nullptr);
    QVERIFY(note.author->systemGroup == nullptr);
    QCOMPARE(note.author->alias(), QStringLiteral("note_author"));
}

void TestQuery::namesCannotDrift()
{
    // The check happens while the path member is constructed, so a wrong name or kind shows as
    // soon as the query type is used at all and not first in a query.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, QPresetWithMissingField());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, QPresetWithWrongKind());
}

void TestQuery::propertyNames_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("expected");

    // The constants are turned into QString to fit the declared column type, which the test data
    // checks exactly.
    QTest::newRow("field") << QString(MetaPatient::name) << "name";
    QTest::newRow("set") << QString(MetaPatientVisit::prescriptions) << "prescriptions";
    QTest::newRow("not stored") << QString(MetaSystemUser::templatesToDelete) << "templatesToDelete";
    QTest::newRow("static field") << QString(MetaPatient::minimumAllowedDate) << "minimumAllowedDate";
    QTest::newRow("operation") << QString(MetaAllergy::displayAllergyStartDate) << "displayAllergyStartDate";
    QTest::newRow("medicine") << QString(MetaPrescription::displayMedicine) << "displayMedicine";
    QTest::newRow("investigation date") << QString(MetaInvestigation::displayInvestigationDate)
                                        << "displayInvestigationDate";
    QTest::newRow("id field") << QString(MetaPreset::presetId) << "presetId";
    QTest::newRow("main computer") << QString(MetaSettings::mainComputerAddress) << "mainComputerAddress";
    // Methods have constants too, and this one keeps its "get" prefix.
    QTest::newRow("accessor") << QString(MetaPatientFile::getPatientFileNote) << "getPatientFileNote";
    QTest::newRow("base") << QString(MetaAbstractModel::nullEmptyStrings) << "nullEmptyStrings";
}

void TestQuery::propertyNames()
{
    QFETCH(QString, constant);
    QFETCH(QString, expected);
    QCOMPARE(constant, expected);
}

// Runs the condition against the stored presets and returns the names in a fixed order, so that a
// test can compare whole lists.
QStringList TestQuery::presetNames(const Query::Predicate& predicate)
{
    const QPreset preset(QStringLiteral("preset"));
    QStringList names;
    const auto found = Query::fetch<Preset>(*m_connection, Query::SqlQuery(preset).where(predicate).selectRecords());
    for (const std::shared_ptr<Preset>& record : found)
        names.append(record->name.value_or(QString()));
    // The query asks for no order, so the names are sorted here. QString compares by code unit:
    // "ALI" comes before "Khalid" and that before "ali", and "100 percent" before "100%". The
    // expected lists have to be written in this order.
    std::sort(names.begin(), names.end());
    return names;
}

void TestQuery::likeMatching_data()
{
    QTest::addColumn<Query::Predicate>("predicate");
    QTest::addColumn<QStringList>("names");

    const QPreset preset(QStringLiteral("preset"));
    const auto& name = preset.name;
    // If the "%" were not escaped, the pattern would match each of the presets.
    QTest::newRow("contains %, literally") << name.contains(QStringLiteral("%")) << QStringList{"100%"};
    QTest::newRow("contains _, literally") << name.contains(QStringLiteral("_")) << QStringList{"a_b"};
    QTest::newRow("contains the escape character") << name.contains(QStringLiteral("\\"))
                                                   << QStringList{"back\\slash"};
    // "al" is inside "Khalid" and "ali" but not in "ALI".
    QTest::newRow("contains is case-sensitive") << name.contains(QStringLiteral("al"))
                                                << QStringList{"Khalid", "ali"};
    QTest::newRow("contains ignoring case") << name.containsIgnoreCase(QStringLiteral("AL"))
                                            << QStringList{"ALI", "Khalid", "ali"};
    // SQLite's own LIKE ignores case just for the letters A to Z. Finding both É and é depends on
    // unicode_lower().
    QTest::newRow("contains ignoring case beyond A to Z")
        << name.containsIgnoreCase(QStringLiteral("éL")) << QStringList{QStringLiteral("Élan"), QStringLiteral("élite")};
    QTest::newRow("contains a quote") << name.contains(QStringLiteral("' OR '"))
                                      << QStringList{QStringLiteral("x' OR '1'='1")};
    QTest::newRow("like: _ is a wildcard") << name.like(QStringLiteral("a_b")) << QStringList{"a_b", "axb"};
    QTest::newRow("like: ! escapes") << name.like(QStringLiteral("a!_b")) << QStringList{"a_b"};
    // Here "%" also matches nothing at all, so "100%" is found along with "100 percent". The same
    // text given to startsWith() below finds just "100%".
    QTest::newRow("like: % is a wildcard") << name.like(QStringLiteral("100%"))
                                           << QStringList{"100 percent", "100%"};
    QTest::newRow("like is case-sensitive") << name.like(QStringLiteral("ALI")) << QStringList{"ALI"};
    QTest::newRow("starts with, literally") << name.startsWith(QStringLiteral("100%")) << QStringList{"100%"};
    QTest::newRow("starts with ignoring case")
        << name.startsWithIgnoreCase(QStringLiteral("ÉL")) << QStringList{QStringLiteral("Élan"), QStringLiteral("élite")};
    QTest::newRow("equals ignoring case") << name.equalsIgnoreCase(QStringLiteral("aLi")) << QStringList{"ALI", "ali"};
    QTest::newRow("eq is exact") << name.eq(QStringLiteral("ali")) << QStringList{"ali"};
    QTest::newRow("eq with quotes") << name.eq(hostile) << QStringList{hostile};
    // "none" stands for no preset; a value without a match adds no row and does no harm to the
    // others.
    QTest::newRow("in") << name.in({QStringLiteral("ali"), QStringLiteral("ALI"), QStringLiteral("none")})
                        << QStringList{"ALI", "ali"};
    // Of the ids 1 to 12 the list leaves out 7 and 8, which are "ali" and "ALI", and both are
    // "ali" when lowered.
    QTest::newRow("not in and lower")
        << (preset.presetId.notIn({1, 2, 3, 4, 5, 6, 9, 10, 11, 12}) && name.lower().eq(QStringLiteral("ali")))
        << QStringList{"ALI", "ali"};
}

void TestQuery::likeMatching()
{
    QFETCH(Query::Predicate, predicate);
    QFETCH(QStringList, names);
    QCOMPARE(presetNames(predicate), names);
}

// Runs the kinds of joins whose text statements_data() spells out, and checks the ids against the
// rows of initTestCase().
void TestQuery::joinsOnDatabase()
{
    const QPatientVisit visit(QStringLiteral("patientVisit"));
    // The visit's own patient: "ali" is in Khalid as well.
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(visit)
                                                .where(visit.patient->name.containsIgnoreCase(QStringLiteral("ALI")))
                                                .orderBy(visit.patientVisitId.asc())
                                                .selectIds()),
             (QList<qint64>{101, 102, 103}));
    // The patient under an alias of its own: the condition goes through this object, and Mona's
    // one visit is 104.
    const QPatient visitPatient(QStringLiteral("patientVisitPatient"));
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(visit)
                                                .leftJoin(*visit.patient, visitPatient)
                                                .where(visitPatient.name.eq(QStringLiteral("Mona")))
                                                .selectIds()),
             (QList<qint64>{104}));
    // Ordered by the patient's registration, newest first, then by visit.
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(visit)
                                                .orderBy(visit.patient->creationDate.desc())
                                                .orderBy(visit.visitDate.asc())
                                                .limit(3)
                                                .offset(1)
                                                .selectIds()),
             (QList<qint64>{103, 104, 101}));

    // A patient comes back once per joined medication (not made distinct).
    const QPatient patient(QStringLiteral("patient"));
    const QMedication medication(QStringLiteral("patientMedication"));
    Query::SqlQuery withMedications(patient);
    // The join is written once, and the following queries start from copies of this one.
    withMedications.leftJoin(patient.medications, medication);
    // The joined rows are counted, not the patients: two for Ali, one for Khalid and one for Mona,
    // who has no medication.
    QCOMPARE(Query::fetchCount(*m_connection, withMedications.selectCount()), qint64(4));
    // distinct() is set on a copy, so withMedications itself goes on counting rows. Counted by id,
    // the four rows are three patients.
    QCOMPARE(Query::fetchCount(*m_connection, Query::SqlQuery(withMedications).distinct().selectCount()), qint64(3));
    // Preset 5 is in medication 203 of patient 11 and in 201 of patient 12, so each comes back
    // once without distinct().
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(withMedications)
                                                .where(medication.medicationPresetId.eq(5))
                                                .orderBy(patient.patientId.asc())
                                                .selectIds()),
             (QList<qint64>{11, 12}));
    // Passing the joined alias makes the query return the medications and not the patients it
    // starts from. Ali has 201 and 202.
    const auto medications = Query::fetch<Medication>(
        *m_connection,
        Query::SqlQuery(withMedications).where(patient.name.eq(QStringLiteral("Ali Hassan"))).selectRecords(medication));
    QCOMPARE(medications.size(), 2);

    const QSystemUser user(QStringLiteral("systemUser"));
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(user)
                                                .where(user.systemGroup->groupName.eq(QStringLiteral("Doctor")))
                                                .selectIds()),
             (QList<qint64>{7}));
    // The counterpart of the query before: user 7 is in another group, so a join that ignored its
    // condition would show up here.
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(user)
                                                .where(user.systemGroup->groupName.eq(QStringLiteral("Assistant")))
                                                .selectIds()),
             (QList<qint64>{}));
    const QTemplate owned(QStringLiteral("userTemplate"));
    // select() chooses which id is read: the template's 301 and not the user's 7.
    QCOMPARE(Query::fetchIds(*m_connection,
                             Query::SqlQuery(user).innerJoin(user.templates, owned).select({owned.templateId})),
             (QList<qint64>{301}));

    // The seed settings row: automatic backup off.
    const Metamodel::QSettings settings(QStringLiteral("applicationSettings"));
    QCOMPARE(Query::fetchIds(*m_connection, Query::SqlQuery(settings)
                                                .where(settings.automaticBackup.isFalse()
                                                       && settings.language.eq(QStringLiteral("English")))
                                                .selectIds()),
             (QList<qint64>{1}));
}

void TestQuery::recordsReadBack()
{
    const QPatientVisit visit(QStringLiteral("patientVisit"));
    // Equality on the height works because the stored value and the bound one are the same double.
    // The notes narrow the result to visit 102.
    const auto visits = Query::fetch<PatientVisit>(
        *m_connection, Query::SqlQuery(visit).where(visit.height.eq(170.1f) && visit.notes.eq(hostile)).selectRecords());
    // Comes before constFirst(), which must not be called on an empty list.
    QCOMPARE(visits.size(), 1);
    const PatientVisit& found = *visits.constFirst();
    QCOMPARE(found.patientVisitId, std::optional<qint64>(102));
    QCOMPARE(found.patientId, std::optional<qint64>(12));
    QCOMPARE(found.visitDate, std::optional<QDateTime>(at(20000)));
    QCOMPARE(found.temperature, std::optional<int>(37));
    QCOMPARE(found.height, std::optional<float>(170.1f));
    QCOMPARE(found.notes, std::optional<QString>(hostile));
    // The weight was never set and comes back unset, not as 0. Complaints and patient have no
    // column in this select, so reading a visit does not load them.
    QVERIFY(!found.weight);
    QVERIFY(!found.complaints);
    QVERIFY(!found.patient);

    const auto settings = Query::fetch<Settings>(*m_connection, Query::SqlQuery(Metamodel::QSettings::settings).selectRecords());
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.constFirst()->automaticBackup, std::optional<bool>(false));
    // A plain bool, unlike automaticBackup above, which is optional and can be unset.
    QCOMPARE(settings.constFirst()->synchronizationEnabled, false);
    QVERIFY(!settings.constFirst()->mainComputerAddress);
}

void TestQuery::longInListsAreChunked()
{
    // One transaction around the inserts; without it each of the 1500 would be committed on its
    // own.
    DatabaseStatement begin(*m_connection, QStringLiteral("BEGIN"));
    begin.execute();
    QList<qint64> ids;
    // The ids 1000 to 2499 lie well above the presets 1 to 12, so they do not collide.
    for (qint64 id = 1000; id < 2500; ++id) {
        Preset preset;
        preset.presetId = id;
        preset.presetType = QStringLiteral("Medicine");
        preset.name = QStringLiteral("Medicine %1").arg(id);
        insert(*m_connection, preset);
        ids.append(id);
    }
    DatabaseStatement commit(*m_connection, QStringLiteral("COMMIT"));
    commit.execute();

    const QPreset preset(QStringLiteral("preset"));
    // 1500 ids are more than a statement may bind. The query refuses such a list with an exception
    // and does not split it, which is left to the caller, as shown below.
    QVERIFY_THROWS_EXCEPTION(std::length_error,
                             Query::SqlQuery(preset).where(preset.presetId.in(ids)).selectIds());

    Query::SqlQuery base(preset);
    // The type and the limit each take one bound value, hence the count of 2 below. The limit is
    // larger than the 1500 rows, so it cuts nothing off; it would apply to each chunk's query
    // separately, not to the whole.
    base.where(preset.presetType.eq(QStringLiteral("Medicine"))).limit(5000);
    QCOMPARE(base.parameterCount(), 2);
    // What the limit of bound values leaves for a list once the base query has taken its two.
    const int room = base.parameterRoom();
    QCOMPARE(room, SqlCipherDriver::maximumBoundParameters - 2);
    QList<qint64> found;
    const QList<QList<qint64>> chunks = Query::chunked(ids, room);
    // Two chunks are enough for 1500 ids, so one statement has room for at least 750 of them but
    // not for all.
    QCOMPARE(chunks.size(), 2);
    for (const QList<qint64>& chunk : chunks) {
        // A fresh copy for each chunk, because where() adds to the conditions already there.
        // Adding both chunks to one query would ask for an id that is in two separate lists, and
        // find nothing.
        Query::SqlQuery part = base;
        part.where(preset.presetId.in(chunk));
        QCOMPARE(part.parameterCount(), 2 + chunk.size());
        found.append(Query::fetchIds(*m_connection, part.selectIds()));
    }
    // The chunks' results come without an asked-for order, while ids was filled in ascending
    // order. After sorting, equal lists mean that no id was lost or found twice.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, ids);
    // An empty list gives no chunk at all, so a loop like the one above would run no query.
    QCOMPARE(Query::chunked(QList<qint64>{}, room).size(), 0);
}

// Supplies a main() without a GUI application. The generated file is included after the class
// because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
