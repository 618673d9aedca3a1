/*
 * Exercises backup, restore, record copying and version upgrades of an SQLite database against
 * real files in a temporary folder. Most restore tests fill the database, write a backup, change
 * the data and then restore, and a snapshot of the schema and rows is the measure: a restore that
 * succeeds must give back the filled state, one that is refused must leave the changed state
 * untouched. Crafted scripts are wrapped in a properly encrypted file, so they get past decryption
 * and reach the checks on their content. The executable also serves as its own child process, told
 * apart by an environment variable, to write a backup where there is too little room.
 */
#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SpringConfiguration.h"
#include "database/dao/BackupFile.h"
#include "database/SearchIndex.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "exception/IOException.h"
#include "exception/ValidationException.h"
#include "utility/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Further connections must be opened with this same key: the second connection to the live file
// and the one that reads the engine's copy both use it.
const QByteArray testKey = QByteArrayLiteral("backup test key 41");

// The round-trip test asks for at least one row in each of these after fillPractice. A table added
// here therefore needs a row from fillPractice or from the container's initialization, which is
// where system_user and system_group get theirs.
const QStringList allTables = {
    QStringLiteral("allergy"),         QStringLiteral("application_information"), QStringLiteral("complaint"),
    QStringLiteral("diagnosis"),       QStringLiteral("investigation"),           QStringLiteral("investigation_file"),
    QStringLiteral("medical_problem"), QStringLiteral("medication"),              QStringLiteral("patient"),
    QStringLiteral("patient_file"),    QStringLiteral("patient_visit"),           QStringLiteral("prescription"),
    QStringLiteral("preset"),          QStringLiteral("settings"),                QStringLiteral("system_group"),
    QStringLiteral("system_user"),     QStringLiteral("template"),                QStringLiteral("treatment"),
};

// Every row of every table, and the schema, with each value's exact type
// and bytes (doubles bit for bit).
using Snapshot = QMap<QString, QList<QByteArray>>;

// Writes each value as a letter for its storage class, the value and a closing bar. Texts, blobs
// and doubles go in as hex, so no content can be mistaken for a bar and two rows encode alike only
// if their classes and bytes agree. A row of 80, NULL and the text x becomes I80|N|T78|.
QByteArray encodeRow(const DatabaseStatement& row)
{
    QByteArray encoded;
    for (int column = 0; column < row.columnCount(); ++column) {
        // SQLite keeps the class with the value, not with the column, so it can change from row to
        // row: one patient below has the integer 80 as city key, another the text abc.
        switch (row.columnType(column)) {
        case SQLITE_NULL:
            encoded += "N|";
            break;
        case SQLITE_INTEGER:
            encoded += "I" + QByteArray::number(row.columnInt64(column)) + '|';
            break;
        case SQLITE_FLOAT: {
            // The eight bytes are taken as they lie in memory, because decimal text could hide a
            // change in the last bit. The byte order is the machine's own, which does no harm as
            // snapshots are compared only within one process.
            const double value = row.columnDouble(column);
            encoded += "F" + QByteArray(reinterpret_cast<const char*>(&value), sizeof value).toHex() + '|';
            break;
        }
        // Read as bytes and not as a QString, since the conversion would replace invalid UTF-8 and
        // a damaged text could then equal an intact one.
        case SQLITE_TEXT:
            encoded += "T" + row.columnBlob(column).toHex() + '|';
            break;
        // Blobs are the class that remains. An empty one gives B| and so stays distinct from NULL,
        // which gives N|.
        default:
            encoded += "B" + row.columnBlob(column).toHex() + '|';
            break;
        }
    }
    return encoded;
}

// Reads the schema first, noting each table and a fixed order for it, then the rows table by
// table. Without the ordering, two databases with the same rows could give different lists.
Snapshot snapshot(DatabaseConnection& connection)
{
    Snapshot result;
    // Each table with its order: the search indexes' lists have no rowid.
    QList<std::pair<QString, QString>> tables;
    {
        // The sql column belongs to the encoded row, so a definition that changed makes the
        // snapshots differ even where all the rows are equal.
        DatabaseStatement schema(connection,
                                 QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
        while (schema.step()) {
            result[QStringLiteral("sqlite_master")].append(encodeRow(schema));
            // Names beginning with sqlite_ are reserved for the engine's internal tables. Their
            // contents are left out, while their lines in sqlite_master have already been recorded
            // above.
            if (schema.columnText(0) == QLatin1String("table") && !schema.columnText(1).startsWith(QLatin1String("sqlite_"))) {
                // A table made WITHOUT ROWID has no rowid to sort by, so it is ordered by its
                // first two columns, given by position. That order is fixed as long as those two
                // identify a row, as with PRIMARY KEY (trigram, patient_id). The search for the
                // words is case-sensitive.
                const bool withoutRowid = schema.columnText(3).contains(QLatin1String("WITHOUT ROWID"));
                tables.append({schema.columnText(1), withoutRowid ? QStringLiteral("1, 2") : QStringLiteral("rowid")});
            }
        }
    }
    for (const auto& [table, order] : tables) {
        DatabaseStatement rows(connection, QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order));
        // Taking the reference creates the entry before a row is read, so an empty table still
        // appears as a key with an empty list and can be told from a table that is absent.
        QList<QByteArray>& encoded = result[table];
        while (rows.step())
            encoded.append(encodeRow(rows));
    }
    return result;
}

// Prepares one statement, binds the values by the type held in each QVariant and runs it. Callers
// wrap whole numbers in qint64 so that they arrive as 64-bit integers, and anything without a
// branch of its own is bound as text. The value at list position 0 goes to parameter 1.
void execute(DatabaseConnection& connection, const QString& sql, const QVariantList& values = {})
{
    DatabaseStatement statement(connection, sql);
    for (int index = 0; index < values.size(); ++index) {
        const QVariant& value = values.at(index);
        // Has to come first: a QVariant without a value has none of the types tested below and
        // would end in the text branch.
        if (value.isNull())
            statement.bindNull(index + 1);
        else if (value.typeId() == QMetaType::QByteArray)
            statement.bindBlob(index + 1, value.toByteArray());
        else if (value.typeId() == QMetaType::Double)
            statement.bindDouble(index + 1, value.toDouble());
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            statement.bindInt64(index + 1, value.toLongLong());
        else
            statement.bindText(index + 1, value.toString());
    }
    statement.execute();
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes are
// also practically incompressible, which the full-disk case depends on.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Copies the bits with memcpy because reading an integer through a pointer to double would be
// undefined behaviour. The bits 1 set just the last place of the fraction and give about
// 4.94e-324, the smallest positive double.
double doubleFromBits(quint64 bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Rows in most tables, parents first (foreign keys are on), with the values
// that a script most easily gets wrong.
void fillPractice(DatabaseConnection& connection)
{
    // Keys at both ends of the signed 64-bit range. SQLite reads a decimal integer beyond it as a
    // floating-point number, so a script that is careless with large numbers would show here.
    const qint64 smallest = std::numeric_limits<qint64>::min();
    const qint64 largest = std::numeric_limits<qint64>::max();
    const QString patientSql = QStringLiteral(
        "INSERT INTO patient (patient_id, name, notes, city_preset_id, birth_date, last_update_date) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // The apostrophe, semicolon, comment marks and both kinds of line end would break a script
    // writer that quotes badly or a reader that splits at semicolons. The negative birth date lies
    // one day before 1970. Preset 80 is inserted only further down, which works because the city
    // key is not held by a foreign key.
    execute(connection, patientSql,
            {qint64(1), QStringLiteral("O'Brien; -- not a comment"), QStringLiteral("line one\nline two\r\n/* x */"),
             qint64(80), qint64(-86400000), qint64(1700000000000)});
    // The text abc stands in a column that holds an integer for the patient above, so the backup
    // must go by the stored value's class and not by the column. The Arabic name brings in
    // characters of several bytes.
    execute(connection, patientSql,
            {smallest, QStringLiteral("\u0633\u0627\u0631\u0629 \u0639\u0644\u064a"), QVariant(), QStringLiteral("abc"),
             QVariant(), QVariant()});
    execute(connection, patientSql,
            {largest, QString(QLatin1String("")), QStringLiteral("'';\"[`]"), QVariant(), qint64(0), qint64(1)});
    // Text that is not valid UTF-8, and text holding a NUL character.
    execute(connection, QStringLiteral("UPDATE patient SET address = CAST(? AS TEXT) WHERE patient_id = 1"),
            {QByteArray("\xff\xfe broken \xc3", 11)});
    // The length 12 is given because the text has a NUL after its sixth byte, where a C string
    // would end. Six bytes, the NUL and five more make up the twelve.
    execute(connection, QStringLiteral("UPDATE patient SET email = CAST(? AS TEXT) WHERE patient_id = ?"),
            {QByteArray("before\0after", 12), largest});

    // 36.6, 5.6 and 0.1 have no exact binary form, so writing them with too few digits would
    // change their last bits and the snapshot with them. This visit is the parent of the rows
    // below that carry visit key 10.
    execute(connection,
            QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date, temperature, "
                           "blood_glucose_level, height, weight, system_user_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {qint64(10), qint64(1), qint64(1700000000000), 36.6, 5.6, 0.1, qint64(80), qint64(1)});
    // A double close to the upper end of the range, on a visit of the patient with the smallest
    // key, so that key is also carried as a reference.
    execute(connection,
            QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, height) VALUES (?, ?, ?)"),
            {qint64(11), smallest, 1.0e308});
    // The note contains words that open and close a transaction or trigger body. Inside quotes
    // they must count as plain text when the script is cut into statements.
    execute(connection,
            QStringLiteral("INSERT INTO complaint (complaint_id, patient_id, patient_visit_id, complaint_preset_id, "
                           "notes) VALUES (?, ?, ?, ?, ?)"),
            {qint64(20), qint64(1), qint64(10), qint64(81), QStringLiteral("BEGIN; END; -- ;")});
    execute(connection,
            QStringLiteral("INSERT INTO diagnosis (diagnosis_id, patient_id, patient_visit_id, notes) "
                           "VALUES (?, ?, ?, ?)"),
            {qint64(21), qint64(1), qint64(10), QStringLiteral("x")});
    execute(connection,
            QStringLiteral("INSERT INTO investigation (investigation_id, patient_id, patient_visit_id, "
                           "investigation_type, name) VALUES (?, ?, ?, ?, ?)"),
            {qint64(30), qint64(1), qint64(10), QStringLiteral("Laboratory"), QStringLiteral("CBC")});
    // Holds each byte value from 0 to 255 once, so a blob that passed through any text conversion
    // on its way would come back changed.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte.append(static_cast<char>(value));
    const QString fileSql = QStringLiteral(
        "INSERT INTO investigation_file (investigation_file_id, investigation_id, file, file_name) "
        "VALUES (?, ?, ?, ?)");
    execute(connection, fileSql, {qint64(31), qint64(30), everyByte, QStringLiteral("bytes.bin")});
    // A QByteArray of length zero is still a value, so execute sends it to bindBlob and not to
    // bindNull.
    execute(connection, fileSql, {qint64(32), qint64(30), QByteArray("", 0), QStringLiteral("empty.bin")});
    execute(connection,
            QStringLiteral("INSERT INTO treatment (treatment_id, patient_visit_id, patient_id, "
                           "treatment_description) VALUES (?, ?, ?, ?)"),
            {qint64(40), qint64(10), qint64(1), QStringLiteral("Rest")});
    const QString prescriptionSql = QStringLiteral(
        "INSERT INTO prescription (prescription_id, patient_id, patient_visit_id, medicine_concentration, "
        "dispense) VALUES (?, ?, ?, ?, ?)");
    // The smallest subnormal, and a value the engine's own decimal reading
    // does not give back exactly.
    execute(connection, prescriptionSql, {qint64(41), qint64(1), qint64(10), doubleFromBits(1), qint64(2)});
    execute(connection, prescriptionSql,
            {qint64(42), qint64(1), qint64(10), 8.6514728990657723e-308, qint64(3)});
    // Negative infinity has no literal of its own in SQLite's SQL. A script has to express it in
    // another way, for example by a number too large for a double, such as -9e999.
    execute(connection, prescriptionSql,
            {qint64(43), qint64(1), qint64(10), -std::numeric_limits<double>::infinity(), QVariant()});
    execute(connection,
            QStringLiteral("INSERT INTO medical_problem (medical_problem_id, patient_id, start_date) VALUES (?, ?, ?)"),
            {qint64(50), qint64(1), qint64(1600000000000)});
    // Hangs on the patient with the smallest key, so the reference is lost if that number is
    // altered anywhere.
    execute(connection, QStringLiteral("INSERT INTO medication (medication_id, patient_id) VALUES (?, ?)"),
            {qint64(51), smallest});
    execute(connection,
            QStringLiteral("INSERT INTO allergy (allergy_id, patient_id, allergy_type) VALUES (?, ?, ?)"),
            {qint64(52), qint64(1), QStringLiteral("Drug")});
    // Larger than one piece of the script: its statement spans pieces.
    execute(connection,
            QStringLiteral("INSERT INTO patient_file (patient_file_id, patient_id, file, file_name) "
                           "VALUES (?, ?, ?, ?)"),
            {qint64(60), qint64(1), randomBytes(1500000), QStringLiteral("scan.pdf")});
    // Refers to system user 1, as the visit above does, which this function does not insert.
    execute(connection,
            QStringLiteral("INSERT INTO template (template_id, template_type, text, system_user_id) "
                           "VALUES (?, ?, ?, ?)"),
            {qint64(70), QStringLiteral("Treatment"), QStringLiteral("Take one;\nthen rest"), qint64(1)});
    execute(connection,
            QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (?, ?, ?)"),
            {qint64(80), QStringLiteral("City"), QStringLiteral("Cairo")});
    // Presets 80 and 81 are the keys that patient 1 and the complaint above already carry.
    execute(connection,
            QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (?, ?, ?)"),
            {qint64(81), QStringLiteral("Complaint"), QStringLiteral("Cough")});
    // Changes the row that is already there. On an empty table the update would quietly do
    // nothing, and the round-trip test would then report settings as having no row.
    execute(connection,
            QStringLiteral("UPDATE settings SET automatic_backup = 1, duration_between_backups_in_days = 7, "
                           "maximum_number_of_backups = 5, backup_location = ?"),
            {QStringLiteral("backups")});
    // The rows went in beside the data access: their search entries too.
    for (const SearchIndex* index : SearchIndex::all())
        index->rebuild(connection);
}

// Patients whose names and numbers share pieces, written through the data
// access so that the search indexes hold them.
void addSearchedPatients()
{
    // Five given and three family names have no common factor, so the first 15 patients run
    // through every pairing and the next 15 repeat them. The number at the end of the name keeps
    // the repeats apart.
    const QStringList given = {QStringLiteral("Ahmed"), QStringLiteral("Aya"), QStringLiteral("Basel"),
                               QStringLiteral("Mahmoud"), QStringLiteral("\u0645\u062d\u0645\u062f")};
    const QStringList family = {QStringLiteral("Sabry"), QStringLiteral("Salma"), QStringLiteral("Hamed")};
    for (int index = 0; index < 30; ++index) {
        Patient patient;
        patient.name = QStringLiteral("%1 %2 %3").arg(given.at(index % given.size()), family.at(index % family.size())).arg(index);
        patient.gender = QStringLiteral("Male");
        // The last three digits are padded with zeros: index 1 gives 0100037, and index 29 gives
        // 1073, hence 73 and 0100073. All the numbers share the piece 0100.
        patient.mobile = QStringLiteral("0100%1").arg(index * 37 % 1000, 3, 10, QLatin1Char('0'));
        // Only every fourth patient gets a telephone, so the searches also meet records without
        // one. Index 4 gives 44 and so 020044, which the piece 0044 finds.
        if (index % 4 == 0)
            patient.telephone = QStringLiteral("02%1").arg(index * 11, 4, 10, QLatin1Char('0'));
        PatientDAO::instance()->save(patient);
    }
}

// The rows of the search indexes' tables in the form that backups of
// earlier versions wrote them.
QByteArray indexRowsAsWritten(DatabaseConnection& connection, const QString& table)
{
    // Puts one statement on a line, such as INSERT INTO "patient_name_trigram" VALUES(5,1); and
    // writes the first two columns as integers. The restore test cuts this text at its line ends
    // and at its first comma, so the form must stay the same on both sides.
    QByteArray script;
    DatabaseStatement rows(connection, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    while (rows.step())
        script += "INSERT INTO \"" + table.toUtf8() + "\" VALUES(" + QByteArray::number(rows.columnInt64(0)) + ','
            + QByteArray::number(rows.columnInt64(1)) + ");\n";
    return script;
}

// The keys of the patients that a search of the data access finds, and
// those that a plain reading of every patient finds.
QList<qint64> foundKeys(const PatientSearch& criteria)
{
    PatientSearch search = criteria;
    QList<qint64> keys;
    for (const std::shared_ptr<Patient>& patient : PatientDAO::instance()->find(&search))
        keys.append(*patient->patientId);
    // Sorted because only the set of patients matters here, and scannedKeys returns its keys in
    // ascending order too.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Tests every patient with a condition in plain SQL and so gives the expected result independently
// of the search indexes. The condition becomes part of the statement's text and must refer to the
// piece as parameter 1; it may name ?1 several times, and one binding serves them all.
QList<qint64> scannedKeys(DatabaseConnection& connection, const QString& sql, const QString& piece)
{
    DatabaseStatement statement(connection, QStringLiteral("SELECT patient_id FROM patient WHERE %1 ORDER BY patient_id").arg(sql));
    statement.bindText(1, piece);
    QList<qint64> keys;
    while (statement.step())
        keys.append(statement.columnInt64(0));
    return keys;
}

// Changes made after a backup, which a restore must undo.
void changePractice(DatabaseConnection& connection)
{
    // Covers a deleted record, a changed one and objects that the backup has never known, so a
    // restore must remove things as well as put them back. A second call on the same state would
    // fail, since later_table would already exist.
    connection.execute(QStringLiteral("DELETE FROM patient WHERE patient_id = 1"));
    connection.execute(QStringLiteral("UPDATE preset SET name = 'Giza' WHERE preset_id = 80"));
    connection.execute(QStringLiteral("CREATE TABLE later_table (later_table_id INTEGER PRIMARY KEY)"));
    connection.execute(QStringLiteral("INSERT INTO later_table VALUES (5)"));
    connection.execute(QStringLiteral("CREATE INDEX later_index ON later_table (later_table_id)"));
}

// Throws from the hook before the commit, for the chosen operation only, so the work up to that
// point has been done and has to be taken back. The using line lets the tests name Operation
// through this class.
class FailingDatabaseDAO : public DatabaseDAO {
public:
    using DatabaseDAO::Operation;

    FailingDatabaseDAO(SpringConfiguration& container, Operation failing)
        : DatabaseDAO(container)
        , m_failing(failing)
    {
    }

protected:
    void beforeCommit(Operation operation) override
    {
        if (operation == m_failing)
            throw std::runtime_error("injected failure");
    }

private:
    Operation m_failing;
};

// A disk with the given room in the database's folder.
class SmallDiskDatabaseDAO : public DatabaseDAO {
public:
    // The room is set by the test, so the result does not depend on the disk of the machine that
    // runs it.
    SmallDiskDatabaseDAO(SpringConfiguration& container, qint64 free)
        : DatabaseDAO(container)
        , m_free(free)
    {
    }
    // Lets one object refuse a restore first and then carry it out once there is room.
    void setFree(qint64 free) { m_free = free; }

protected:
    // Gives the same answer for any path, so it does not matter which folder the restore asks
    // about.
    qint64 freeSpace(const QString&) const override { return m_free; }

private:
    // Counted in bytes: the test turns megabytes into this unit before setting it.
    qint64 m_free;
};

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with content they know not to be empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces what the file held. A failed check returns from this helper only: the test is marked as
// failed, but its next line still runs.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The child process of the full-disk case: it writes a backup of
// incompressible bytes, far larger than the room it has, into the folder
// and prints the failure's text.
const char* const fullDiskFolderVariable = "CLINIVERON_FULL_DISK_FOLDER";
// A limit in bytes, set by the parent only where it cannot give the child a small filesystem of
// its own.
const char* const fileSizeLimitVariable = "CLINIVERON_FILE_SIZE_LIMIT";

// Answers the parent through its exit code: 0 if the whole backup was written, 2 if the size limit
// could not be set, 3 if the writer reported an IOException, whose text then goes to standard
// output. It runs before any QCoreApplication exists.
int writeBackupIntoFullFolder(const QString& folder)
{
    if (qEnvironmentVariableIsSet(fileSizeLimitVariable)) {
        // Past the limit a write fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // The parent passes 524288, and the soft and the hard limit are both set to it.
        const rlim_t limit = qEnvironmentVariable(fileSizeLimitVariable).toULongLong();
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return 2;
    }
    try {
        // The file is never read back, so the password does not matter.
        BackupFileWriter writer(folder + QStringLiteral("/full.cvbackup"), QStringLiteral("AnyPasswordWillDo"));
        // One piece is 1048576 bytes, already twice the 512 KiB of room, and eight of them are
        // offered. Random bytes make sure that no compression could squeeze them in.
        const QByteArray piece = randomBytes(1 << 20);
        for (int index = 0; index < 8; ++index)
            writer.write(piece);
        // Inside the try block because a writer may meet the full disk only when the last bytes
        // are put out.
        writer.commit();
    } catch (const IOException& failure) {
        std::fputs(failure.what(), stdout);
        return 3;
    }
    return 0;
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each of its data rows, so no
// row sees the files of another. The functions ending in _data run before init and must not touch
// the members.
class TestBackup : public QObject {
    Q_OBJECT

private:
    // Declared in the order of dependence: members are destroyed in reverse, so the data access
    // goes before its container and the container before the folder with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<SpringConfiguration> m_container;
    std::unique_ptr<DatabaseDAO> m_dao;

    QString path(const QString& name) const { return m_folder->filePath(name); }
    // Must not be called while the container is taken down, as the start-up case of the leftovers
    // test does for a while.
    DatabaseConnection& connection() { return m_container->connection(); }

    // The folder holds only the live database, its engine files and these.
    void verifyNoStrayFiles(const QStringList& expected)
    {
        // Hidden files count too, since temporary files are often hidden. Subfolders do not, so a
        // scripts folder needs no mention. The list is sorted by name, and the expected names must
        // come in that order.
        QStringList names = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Removing a name that is not there does nothing, so it does not matter whether the
        // engine's -wal and -shm files exist at this moment. A file named data-journal would be
        // reported.
        names.removeAll(QStringLiteral("data"));
        names.removeAll(QStringLiteral("data-wal"));
        names.removeAll(QStringLiteral("data-shm"));
        names.removeAll(QStringLiteral("password.ini"));
        QCOMPARE(names, expected);
    }

    // The script text of a backup file.
    QByteArray scriptOf(const QString& backupPath)
    {
        // Decrypts with the password in force now, which must be the one the file was written
        // under. The script arrives in pieces, which are copied and joined in the order they come.
        QByteArray script;
        BackupFileReader reader(backupPath, Configuration::backupPassword());
        reader.readScript([&script](const char* data, qsizetype size) { script.append(data, size); });
        return script;
    }

    // A validly encrypted backup file holding the script.
    static void writeBackup(const QString& backupPath, const QByteArray& script)
    {
        // Uses the password that a restore under the same configuration will use, so a refusal can
        // only come from what the script says or does.
        BackupFileWriter writer(backupPath, Configuration::backupPassword());
        writer.write(script);
        writer.commit();
    }

    // Our allergy table's statement, from the schema, with one text replaced.
    static QByteArray allergyTable(const QByteArray& before, const QByteArray& after)
    {
        // Cuts the statement out of the current schema, so the rows that use it change one detail
        // and otherwise keep in step with the table as it is defined now.
        const QByteArray schema = DatabaseSchema::schemaScript().toUtf8();
        const qsizetype start = schema.indexOf("CREATE TABLE allergy (");
        // The first closing parenthesis followed by a semicolon ends the statement. The slice
        // keeps the parenthesis and leaves out the semicolon, which is added again at the end.
        const qsizetype end = schema.indexOf(");", start);
        if (start < 0 || end < 0)
            return QByteArray();
        QByteArray sql = schema.mid(start, end + 1 - start);
        // An empty first argument asks for the statement unchanged. A text that does not occur
        // leaves it unchanged as well, so the arguments have to match the schema's wording
        // exactly.
        if (!before.isEmpty())
            sql.replace(before, after);
        return sql + ";\n";
    }

    // The configuration belongs to the whole process, so cleanup has to undo this; otherwise the
    // next test would be pointed at a file in a deleted folder.
    void usePassword(const QString& password)
    {
        const QString ini = path(QStringLiteral("password.ini"));
        writeFile(ini, "[backup]\npassword=" + password.toUtf8() + "\n");
        Configuration::useFile(ini);
    }

private slots:
    // The container must be initialized before it is handed to the data access objects, because
    // PatientDAO and the shared DatabaseDAO work through it. The tests' own DatabaseDAO refers to
    // the same container.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_container = std::make_shared<SpringConfiguration>(path(QStringLiteral("data")), testKey);
        m_container->initialize();
        DataAccessObject::initializeSpringContainer(m_container);
        m_dao = std::make_unique<DatabaseDAO>(*m_container);
    }

    // Takes things down in reverse order. The DatabaseDAO was built on the container and goes
    // first, then the shared hold on the container is given up and our own, and the folder goes
    // last, when its database is no longer in use.
    void cleanup()
    {
        Configuration::useFile(QString());
        m_dao.reset();
        DataAccessObject::shutdownSpringContainer();
        m_container.reset();
        m_folder.reset();
    }

    // An empty table would come back equal without proving anything, so each table is first
    // checked to hold a row.
    void backupAndRestoreGiveBackEveryRow()
    {
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        for (const QString& table : allTables)
            QVERIFY2(!original.value(table).isEmpty(), qPrintable(table));

        const QString backupPath = path(QStringLiteral("2016-03-01.cvbackup"));
        m_dao->backup(backupPath);
        const QByteArray written = fileBytes(backupPath);
        QVERIFY(written.startsWith("CVBACKUP"));
        // Neither the script nor the records appear in clear.
        QVERIFY(!written.contains("INSERT"));
        // Part of patient 1's name, so it would stand in the file if the records were written
        // unencrypted.
        QVERIFY(!written.contains("Brien"));

        // Another connection, open throughout, as another thread's would be.
        DatabaseConnection otherThread(path(QStringLiteral("data")), testKey);
        changePractice(connection());
        QVERIFY(snapshot(connection()) != original);

        m_dao->restore(backupPath);
        const Snapshot restored = snapshot(connection());
        // The names are compared first and the tables one at a time after that, so a failure
        // points at a missing table or at the first one that differs.
        QCOMPARE(restored.keys(), original.keys());
        for (auto table = original.cbegin(); table != original.cend(); ++table)
            QCOMPARE(restored.value(table.key()), table.value());
        // This connection was opened before the restore. Had the restore put a new file in the old
        // one's place, it would go on reading the old data.
        QCOMPARE(snapshot(otherThread), original);
        verifyNoStrayFiles({QStringLiteral("2016-03-01.cvbackup")});

        // The references hold.
        QVERIFY_THROWS_EXCEPTION(DatabaseException,
                                 connection().execute(QStringLiteral(
                                     "INSERT INTO complaint (complaint_id, patient_id) VALUES (99, 123456)")));
    }

    // The copy narrows the live connection's cache while the whole file
    // passes through it; left narrow, every later search would decrypt its
    // pages again.
    void theLiveConnectionKeepsItsCacheThroughARestore()
    {
        fillPractice(connection());
        const QString backupPath = path(QStringLiteral("cache.cvbackup"));
        m_dao->backup(backupPath);
        // The cache size is a setting of a connection and not of the file, so it has to be asked
        // through the live connection itself.
        const auto cacheSize = [this] {
            DatabaseStatement size(connection(), QStringLiteral("PRAGMA cache_size"));
            return size.step() ? size.columnInt64(0) : 0;
        };
        const qint64 before = cacheSize();
        m_dao->restore(backupPath);
        QCOMPARE(cacheSize(), before);
    }

    void aFileThatIsNotAnIntactBackupIsRefused_data()
    {
        // Each text is an instruction that the test carries out on the file's bytes: byte 14 flips
        // one bit of the byte at index 14, truncate 1 cuts off one byte. The password row leaves
        // the bytes alone.
        QTest::addColumn<QString>("damage");
        QTest::newRow("changed magic") << QStringLiteral("byte 0");
        QTest::newRow("changed iterations") << QStringLiteral("byte 14");
        QTest::newRow("changed salt") << QStringLiteral("byte 20");
        QTest::newRow("changed nonce") << QStringLiteral("byte 40");
        QTest::newRow("changed content") << QStringLiteral("byte middle");
        QTest::newRow("changed tag") << QStringLiteral("byte last");
        QTest::newRow("last byte cut off") << QStringLiteral("truncate 1");
        QTest::newRow("half cut off") << QStringLiteral("truncate half");
        QTest::newRow("header only") << QStringLiteral("truncate header");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("not a backup") << QStringLiteral("random");
        QTest::newRow("wrong password") << QStringLiteral("password");
    }

    void aFileThatIsNotAnIntactBackupIsRefused()
    {
        QFETCH(QString, damage);
        fillPractice(connection());
        const QString backupPath = path(QStringLiteral("chosen.cvbackup"));
        m_dao->backup(backupPath);
        changePractice(connection());
        // Taken after the changes, so the live state differs from the backup and even a restore
        // that went part of the way would show.
        const Snapshot live = snapshot(connection());

        QByteArray bytes = fileBytes(backupPath);
        if (damage.startsWith(QLatin1String("byte "))) {
            // Drops the word byte and its blank. What remains is middle, last or a number: byte 14
            // gives the index 14.
            const QString where = damage.mid(5);
            const qsizetype index = where == QLatin1String("middle") ? bytes.size() / 2
                : where == QLatin1String("last")                     ? bytes.size() - 1
                                                                     : where.toInt();
            // Flips the lowest bit, the smallest change there is, and one that never leaves the
            // byte as it was.
            bytes[index] = static_cast<char>(bytes.at(index) ^ 0x01);
        } else if (damage == QLatin1String("truncate 1")) {
            bytes.chop(1);
        } else if (damage == QLatin1String("truncate half")) {
            bytes.truncate(bytes.size() / 2);
        } else if (damage == QLatin1String("truncate header")) {
            // The header stays whole while everything behind it is gone, so the refusal cannot
            // come from a header that is too short.
            bytes.truncate(BackupFormat::headerSize);
        } else if (damage == QLatin1String("empty")) {
            bytes.clear();
        } else if (damage == QLatin1String("random")) {
            // Keeps the length of the real backup, so the size alone does not give the file away.
            bytes = randomBytes(bytes.size());
        } else if (damage == QLatin1String("password")) {
            // Here the file stays intact, and the password it will be read under changes.
            usePassword(QStringLiteral("AnotherPasswordOfThisInstallation"));
        }
        writeFile(backupPath, bytes);

        try {
            m_dao->restore(backupPath);
            // Returns from the test at once. It throws nothing, so the handler below does not
            // catch it.
            QFAIL("The restore was not refused");
        } catch (const InvalidBackupFileException& failure) {
            // All kinds of damage and a wrong password must give this one text.
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Invalid backup file"));
        }
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("chosen.cvbackup")});
    }

    // Files that authenticate (written under the backup password) but whose
    // script does more than make and fill its own tables.
    void aScriptThatReachesBeyondItsDatabaseIsRefused_data()
    {
        QTest::addColumn<QByteArray>("script");
        // The relative name would be made in the working directory, outside the test's folder, and
        // is looked for there afterwards.
        QTest::newRow("attaches another file") << QByteArray("ATTACH DATABASE 'outside.db' AS outside;\n"
                                                             "CREATE TABLE outside.t (a);\n");
        QTest::newRow("switches the foreign keys off") << QByteArray("PRAGMA foreign_keys = OFF;\n");
        // If it were let through, this would end a transaction opened around the script and make
        // permanent whatever had run until then.
        QTest::newRow("ends its transaction") << QByteArray("COMMIT;\n");
        // The first statement is complete and the second breaks off inside its values, as in a
        // file whose script lost its end.
        QTest::newRow("ends inside a statement") << QByteArray("CREATE TABLE application_information (a);\n"
                                                               "INSERT INTO application_information VALUES (1");
        QTest::newRow("holds no schema") << QByteArray("-- nothing\n");
        // The script is valid SQL and has a version row, but the child refers to parent 7 and no
        // such row exists.
        QTest::newRow("breaks a reference")
            << QByteArray("CREATE TABLE application_information (version_code INTEGER);\n"
                          "INSERT INTO application_information VALUES (18);\n"
                          "CREATE TABLE parent (id INTEGER PRIMARY KEY);\n"
                          "CREATE TABLE child (parent_id INTEGER REFERENCES parent (id));\n"
                          "INSERT INTO child VALUES (7);\n");
        // Our schema has no trigger or view; their text would run on the live
        // connection, past the script's limits.
        const QByteArray version("CREATE TABLE application_information (version_code INTEGER);\n"
                                 "INSERT INTO application_information VALUES (17);\n");
        // The trigger would fire at the next update of application_information and empty that
        // table; an upgrade updates it to store the version. Its body has semicolons before END,
        // so it also tests where a statement is taken to end.
        QTest::newRow("plants a trigger")
            << version + "CREATE TRIGGER planted AFTER UPDATE ON application_information BEGIN "
                         "DELETE FROM application_information; SELECT 1; END;\n";
        QTest::newRow("makes a view") << version + "CREATE VIEW planted AS SELECT version_code FROM application_information;\n";
    }

    void aScriptThatReachesBeyondItsDatabaseIsRefused()
    {
        QFETCH(QByteArray, script);
        // The practice is not filled in here: the database as first set up is enough to show that
        // nothing changed.
        const Snapshot live = snapshot(connection());
        const QString backupPath = path(QStringLiteral("crafted.cvbackup"));
        writeBackup(backupPath, script);
        QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
        QCOMPARE(snapshot(connection()), live);
        // Looks in the working directory, which verifyNoStrayFiles does not cover.
        QVERIFY(!QFileInfo::exists(QStringLiteral("outside.db")));
        verifyNoStrayFiles({QStringLiteral("crafted.cvbackup")});
    }

    // A file that authenticates but holds less or more than our schema would
    // leave the program without its tables (the backup password is shared
    // by every installation, so anyone can write such a file).
    void aMinimalScriptIsRefused()
    {
        const Snapshot live = snapshot(connection());
        const QString backupPath = path(QStringLiteral("minimal.cvbackup"));
        // Runs without an error and has its version row, so only the comparison with the whole
        // schema can refuse it.
        writeBackup(backupPath, "CREATE TABLE application_information (version_code INTEGER);\n"
                                "INSERT INTO application_information VALUES (18); -- the end\n");
        QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("minimal.cvbackup")});
    }

    // A real backup's script with statements added at its end.
    void aRestoredDatabaseMustHoldOurWholeSchema_data()
    {
        QTest::addColumn<QByteArray>("tail");
        // Children are dropped before the tables they refer to, investigation_file before
        // investigation and patient_visit last. In another order the script could fail on a
        // foreign key and be refused for the wrong reason.
        QTest::newRow("without the seven visit tables")
            << QByteArray("DROP TABLE investigation_file; DROP TABLE investigation; DROP TABLE complaint;\n"
                          "DROP TABLE diagnosis; DROP TABLE treatment; DROP TABLE prescription;\n"
                          "DROP TABLE patient_visit;\n");
        // Keeps the primary key, the cascade and the index, so the missing columns are the one
        // thing left to find.
        QTest::newRow("a table without some of its columns")
            << QByteArray("DROP TABLE allergy;\n"
                          "CREATE TABLE allergy (allergy_id INTEGER PRIMARY KEY, patient_id INTEGER "
                          "REFERENCES patient (patient_id) ON DELETE CASCADE);\n"
                          "CREATE INDEX allergy_patient_id ON allergy (patient_id);\n");
        // Dropping a table drops its indexes too. The index is made again so that the changed
        // column type is the only difference.
        QTest::newRow("a column of another type")
            << QByteArray("DROP TABLE allergy;\n" + allergyTable("allergy_type TEXT", "allergy_type BLOB")
                          + "CREATE INDEX allergy_patient_id ON allergy (patient_id);\n");
        QTest::newRow("a foreign key without its cascade")
            << QByteArray("DROP TABLE allergy;\n" + allergyTable(" ON DELETE CASCADE", "")
                          + "CREATE INDEX allergy_patient_id ON allergy (patient_id);\n");
        QTest::newRow("an index missing") << QByteArray("DROP INDEX patient_name;\n");
        // The index keeps its name and table, so a check that compared names alone would let it
        // pass.
        QTest::newRow("an index over another column")
            << QByteArray("DROP INDEX patient_name; CREATE INDEX patient_name ON patient (notes);\n");
        QTest::newRow("a table of its own") << QByteArray("CREATE TABLE planted (x);\n");
        QTest::newRow("a view of its own") << QByteArray("CREATE VIEW planted AS SELECT 1;\n");
        QTest::newRow("a reference not met")
            << QByteArray("INSERT INTO complaint (complaint_id, patient_id) VALUES (99, 123456);\n");
        // Both rows carry a plausible code, but with two of them the file no longer states a
        // single version.
        QTest::newRow("a second version row")
            << QByteArray("INSERT INTO application_information (application_information_id, version_code) "
                          "VALUES (2, 18);\n");
        // The DAO under test has no script for version 18, so nothing could bring the allergy
        // table back. The test of the version scripts restores the same tail with a script that
        // does.
        QTest::newRow("an older version that no script raises")
            << QByteArray("DROP TABLE allergy; UPDATE application_information SET version_code = 17;\n");
    }

    void aRestoredDatabaseMustHoldOurWholeSchema()
    {
        QFETCH(QByteArray, tail);
        fillPractice(connection());
        const QString goodPath = path(QStringLiteral("good.cvbackup"));
        m_dao->backup(goodPath);
        const QString backupPath = path(QStringLiteral("crafted.cvbackup"));
        // The script is complete and correct up to its end. The tail then runs on the finished
        // database, where it can drop or alter what the script made.
        writeBackup(backupPath, scriptOf(goodPath) + tail);
        changePractice(connection());
        const Snapshot live = snapshot(connection());

        QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("crafted.cvbackup"), QStringLiteral("good.cvbackup")});
        // The unchanged file still restores.
        m_dao->restore(goodPath);
    }

    // A real backup's script with one statement of the schema written
    // otherwise: what changes how the engine compares, checks or stores
    // values is refused, blanks, comments and the case of keywords are not.
    void aRestoredDatabaseMustHoldOurDefinitions_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("refused");
        // Must match the script byte for byte, with the line break and the four blanks, since a
        // backup carries the schema's statements as they were written.
        const QByteArray patientName("patient_id INTEGER PRIMARY KEY,\n    name TEXT,");
        // With NOCASE, comparisons and sorting of names would treat ASCII capitals and small
        // letters as equal, although the columns and their types look the same.
        QTest::newRow("the patient's name compared without case")
            << patientName << QByteArray("patient_id INTEGER PRIMARY KEY,\n    name TEXT COLLATE NOCASE,") << true;
        QTest::newRow("another CHECK") << QByteArray("CHECK (privileges >= 0)") << QByteArray("CHECK (privileges >= -1)")
                                       << true;
        QTest::newRow("a CHECK left out") << QByteArray("automatic_backup INTEGER CHECK (automatic_backup IN (0, 1)),")
                                          << QByteArray("automatic_backup INTEGER,") << true;
        QTest::newRow("another DEFAULT") << QByteArray("synchronization_enabled INTEGER NOT NULL DEFAULT 0")
                                         << QByteArray("synchronization_enabled INTEGER NOT NULL DEFAULT 1") << true;
        // Without the two words the table gains a hidden rowid and is stored in another way, while
        // its columns and key stay the same.
        QTest::newRow("with a rowid") << QByteArray("PRIMARY KEY (trigram, patient_id)\n) WITHOUT ROWID")
                                      << QByteArray("PRIMARY KEY (trigram, patient_id)\n)") << true;
        QTest::newRow("an index compared without case")
            << QByteArray("CREATE INDEX patient_name ON patient (name)")
            << QByteArray("CREATE INDEX patient_name ON patient (name COLLATE NOCASE)") << true;
        // The condition leaves out patients without a mobile number, although the index has the
        // right name and the right column.
        QTest::newRow("an index of some rows only")
            << QByteArray("CREATE INDEX patient_mobile ON patient (mobile)")
            << QByteArray("CREATE INDEX patient_mobile ON patient (mobile) WHERE mobile IS NOT NULL") << true;
        // The one row that must be restored. The line comment ends at its line break, so the rest
        // of the definition still counts and means the same as before.
        QTest::newRow("blanks, a comment and the case of keywords")
            << patientName << QByteArray("patient_id  integer\tPRIMARY KEY , -- the key\n /* its name */ name text,")
            << false;
    }

    void aRestoredDatabaseMustHoldOurDefinitions()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, refused);
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString goodPath = path(QStringLiteral("good.cvbackup"));
        m_dao->backup(goodPath);
        QByteArray script = scriptOf(goodPath);
        // If the schema's wording changes, this fails loudly; otherwise the replacement would do
        // nothing and the row would test an unaltered script.
        QVERIFY(script.contains(before));
        // Replaces each occurrence, so a text shared by several statements changes in all of them.
        script.replace(before, after);
        const QString backupPath = path(QStringLiteral("crafted.cvbackup"));
        writeBackup(backupPath, script);
        changePractice(connection());
        const Snapshot live = snapshot(connection());

        if (refused) {
            QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
            QCOMPARE(snapshot(connection()), live);
        } else {
            m_dao->restore(backupPath);
            // Only the patients are compared. The whole snapshot may differ, because sqlite_master
            // holds the text of the definitions and this script wrote one of them differently.
            QCOMPARE(snapshot(connection()).value(QStringLiteral("patient")), original.value(QStringLiteral("patient")));
        }
        verifyNoStrayFiles({QStringLiteral("crafted.cvbackup"), QStringLiteral("good.cvbackup")});
    }

    // The search indexes come from the records, whatever rows of them a file
    // holds: none (as backups are written now), or as earlier versions wrote
    // them, with some missing, changed or added.
    void theSearchIndexesAreBuiltFromTheRestoredRecords_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::newRow("none") << QStringLiteral("none");
        QTest::newRow("all of them") << QStringLiteral("all");
        QTest::newRow("the name entries missing") << QStringLiteral("missing");
        QTest::newRow("entries of other patients") << QStringLiteral("damaged");
        QTest::newRow("entries twice, and of no patient") << QStringLiteral("extra");
    }

    void theSearchIndexesAreBuiltFromTheRestoredRecords()
    {
        QFETCH(QString, rows);
        fillPractice(connection());
        // fillPractice rebuilds the indexes in one go, while these patients enter them one by one
        // through the data access, so both ways of filling them are present in the database.
        addSearchedPatients();
        const QString writtenPath = path(QStringLiteral("written.cvbackup"));
        m_dao->backup(writtenPath);
        QByteArray script = scriptOf(writtenPath);
        // A backup written now must carry no index rows; those that the other cases need are added
        // to the script below.
        QVERIFY(!script.contains("INSERT INTO \"patient_name_trigram"));
        QVERIFY(!script.contains("INSERT INTO \"preset_name_trigram_count"));
        for (const SearchIndex* index : SearchIndex::all()) {
            for (const QString& table : index->tables()) {
                QByteArray written = indexRowsAsWritten(connection(), table);
                QVERIFY(!written.isEmpty());
                // The missing case leaves out only patient_name_trigram, so the rows of the other
                // tables arrive without their counterpart.
                if (rows == QLatin1String("none") || (rows == QLatin1String("missing") && table == QLatin1String("patient_name_trigram")))
                    continue;
                if (rows == QLatin1String("damaged")) {
                    // Each entry under the key of the next row's record.
                    QList<QByteArray> lines = written.split('\n');
                    // The text ends with a line break, so the split leaves an empty last piece
                    // that is no statement.
                    lines.removeLast();
                    QByteArray shifted;
                    for (qsizetype line = 0; line < lines.size(); ++line) {
                        // The second value moves up by one row, and the last row takes that of the
                        // first. The pairs (1,5), (2,6), (3,7) become (1,6), (2,7), (3,5). The key
                        // text includes the closing parenthesis and semicolon, so the line is
                        // whole again.
                        const QByteArray& next = lines.at((line + 1) % lines.size());
                        const QByteArray key = next.mid(next.indexOf(',') + 1);
                        shifted += lines.at(line).left(lines.at(line).indexOf(',') + 1) + key + '\n';
                    }
                    written = shifted;
                }
                // Each row comes twice, which a table keyed by both columns would reject if the
                // rows were simply inserted. The added entry names record 987654321, which does
                // not exist. The restore must succeed in spite of both.
                if (rows == QLatin1String("extra"))
                    written += written + "INSERT INTO \"" + table.toUtf8() + "\" VALUES(12345,987654321);\n";
                script += written;
            }
        }
        const QString backupPath = path(QStringLiteral("earlier.cvbackup"));
        writeBackup(backupPath, script);
        changePractice(connection());

        m_dao->restore(backupPath);
        qsizetype found = 0;
        // The pieces differ in case, cross the blank between two names, are not in Latin letters
        // or, like a, are too short to hold three characters. The last one can match only patient
        // 1, whom changePractice deleted.
        for (const QString& piece : {QStringLiteral("ahmed"), QStringLiteral("SABRY"), QStringLiteral("a"),
                                     QStringLiteral("ed s"), QStringLiteral("\u062d\u0645"), QStringLiteral("brien")}) {
            PatientSearch byName{};
            byName.nameContains = piece;
            const QList<qint64> keys = foundKeys(byName);
            // SQLite's own lower folds only ASCII letters unless it is built otherwise, so the
            // scan uses unicode_lower on both sides, a function that the connection supplies.
            QCOMPARE(keys, scannedKeys(connection(), QStringLiteral("instr(unicode_lower(name), unicode_lower(?1)) > 0"), piece));
            found += keys.size();
        }
        // 37 and 9 are shorter than three characters, so they cannot be looked up by a whole
        // trigram and must still give the full result.
        for (const QString& piece : {QStringLiteral("0100"), QStringLiteral("37"), QStringLiteral("0044"), QStringLiteral("9")}) {
            PatientSearch byNumber{};
            byNumber.identificationCardOrTelephoneOrMobileContains = piece;
            const QList<qint64> keys = foundKeys(byNumber);
            // A patient without a telephone gives NULL for that part. NULL OR true is true in SQL,
            // so the patient is still found through the mobile number.
            QCOMPARE(keys, scannedKeys(connection(),
                                       QStringLiteral("instr(telephone, ?1) > 0 OR instr(mobile, ?1) > 0 "
                                                      "OR instr(identification_card, ?1) > 0"),
                                       piece));
            found += keys.size();
        }
        // Two empty lists would also compare equal, so the hits are counted. The pieces a and 0100
        // each find the 30 added patients, and the other pieces add theirs.
        QVERIFY(found > 60);
        // The searches went through the indexes.
        for (const SearchIndex* index : SearchIndex::all())
            QVERIFY(index->built(connection()));
    }

    // A backup older than the schema resource is raised by the version
    // scripts before its shape is compared, as the upgrade after the restore
    // would raise it.
    void anOlderBackupIsRaisedByTheVersionScripts()
    {
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString goodPath = path(QStringLiteral("good.cvbackup"));
        m_dao->backup(goodPath);
        const QString olderPath = path(QStringLiteral("older.cvbackup"));
        // Leaves the database as it would be before step 18: without the allergy table and with
        // version code 17.
        writeBackup(olderPath, scriptOf(goodPath)
                                   + "DROP TABLE allergy; UPDATE application_information SET version_code = 17;\n");
        const QString scripts = path(QStringLiteral("scripts/"));
        QVERIFY(QDir().mkpath(scripts));
        writeFile(scripts + QStringLiteral("upgrade-18.sql"),
                  allergyTable("", "") + "CREATE INDEX allergy_patient_id ON allergy (patient_id);\n");
        // Only this object knows a script for version 18. The test's usual DAO has none and
        // refuses a file with the same tail.
        DatabaseDAO upgrading(*m_container, {{18, QStringLiteral("upgrade-18.sql")}}, scripts);
        changePractice(connection());

        upgrading.restore(olderPath);
        const Snapshot restored = snapshot(connection());
        // The table exists again but is empty: its one row went when the script dropped it, and
        // the upgrade makes only the table and its index.
        QCOMPARE(restored.value(QStringLiteral("allergy")), QList<QByteArray>{});
        QCOMPARE(restored.value(QStringLiteral("patient")), original.value(QStringLiteral("patient")));
        DatabaseStatement version(connection(), QStringLiteral("SELECT version_code FROM application_information"));
        QVERIFY(version.step());
        QCOMPARE(version.columnInt64(0), qint64(18));
    }

    // A backup from before the search indexes comes back with them built,
    // as the upgrade of an older database builds them.
    void anOlderBackupGainsItsSearchIndexes()
    {
        fillPractice(connection());
        const QString goodPath = path(QStringLiteral("good.cvbackup"));
        m_dao->backup(goodPath);
        QByteArray older = scriptOf(goodPath);
        // Removes the index tables and sets the version back, which together give the shape of a
        // database from before the indexes.
        for (const char* table : {"patient_name_trigram", "patient_name_trigram_count", "patient_number_trigram",
                                  "patient_number_trigram_count", "preset_name_trigram", "preset_name_trigram_count"})
            older += QByteArray("DROP TABLE ") + table + ";\n";
        older += "UPDATE application_information SET version_code = 18;\n";
        const QString olderPath = path(QStringLiteral("older.cvbackup"));
        writeBackup(olderPath, older);

        m_dao->restore(olderPath);
        DatabaseStatement entries(connection(), QStringLiteral("SELECT COUNT(*) FROM patient_name_trigram"));
        QVERIFY(entries.step());
        // The script dropped this table, so entries in it can come only from an index built during
        // the restore.
        QVERIFY(entries.columnInt64(0) > 0);
    }

    // A restore that a kill cut short leaves its database beside the live one;
    // the next restore and the next start of the container remove exactly
    // such files.
    void leftoversOfARestoreAreRemoved_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("when the next restore begins") << false;
        QTest::newRow("at start-up") << true;
    }

    void leftoversOfARestoreAreRemoved()
    {
        QFETCH(bool, atStartUp);
        const QString backupPath = path(QStringLiteral("chosen.cvbackup"));
        m_dao->backup(backupPath);
        // The running container is closed before the files are laid out, so that it is the start
        // of the new one that finds them.
        if (atStartUp) {
            m_dao.reset();
            DataAccessObject::shutdownSpringContainer();
            m_container.reset();
        }
        // Ours are the names of the database followed by .restore- and exactly sixteen small hex
        // digits, with or without -journal. The third has no database file beside it and must go
        // all the same. The names kept below each miss the pattern in one point, such as capitals,
        // 15 or 17 digits or another beginning.
        const QStringList leftovers = {QStringLiteral("data.restore-0123456789abcdef"),
                                       QStringLiteral("data.restore-0123456789abcdef-journal"),
                                       QStringLiteral("data.restore-fedcba9876543210-journal")};
        // Near misses, and other files' leftovers: never ours to remove.
        QStringList kept = {QStringLiteral("data.restore-0123456789ABCDEF"),
                            QStringLiteral("data.restore-0123456789abcde"),
                            QStringLiteral("data.restore-0123456789abcdef.bak"),
                            QStringLiteral("data.restore-0123456789abcdef0"),
                            QStringLiteral("mine.data.restore-0123456789abcdef"),
                            QStringLiteral("other.restore-0123456789abcdef")};
        for (const QString& name : leftovers + kept)
            writeFile(path(name), "left over");
        // What an unfinished first start left is the start-up's to remove,
        // never a restore's.
        const QString firstStartsFile = QStringLiteral("data.new-0123456789abcdef");
        writeFile(path(firstStartsFile), "left over");
        // At start-up this file is among those to be removed, so it is expected to stay only when
        // a restore does the removing.
        if (!atStartUp)
            kept.append(firstStartsFile);
        // The file of a restore that is running in another process is held.
        const QString running = QStringLiteral("data.restore-aaaaaaaaaaaaaaaa");
        // The name fits the pattern exactly, so only the lock can keep this file from being
        // removed.
        writeFile(path(running), "");
        QFile held(path(running));
        QVERIFY(held.open(QIODevice::ReadWrite));
        // A flock lock belongs to the open file and not to the process, so it also shuts out a
        // second opening within this process, and the test can stand in for another one. It lasts
        // until held is destroyed at the end of the function.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        kept.append(running);

        if (atStartUp) {
            m_container = std::make_shared<SpringConfiguration>(path(QStringLiteral("data")), testKey);
            m_container->initialize();
            DataAccessObject::initializeSpringContainer(m_container);
            m_dao = std::make_unique<DatabaseDAO>(*m_container);
        } else {
            m_dao->restore(backupPath);
        }
        kept.append(QStringLiteral("chosen.cvbackup"));
        // verifyNoStrayFiles compares with a list sorted by name, and the names were added here in
        // another order.
        kept.sort();
        verifyNoStrayFiles(kept);
    }

    void aBackupReadsBackUnderTheSamePasswordOnly()
    {
        usePassword(QStringLiteral("TheSharedPasswordOfThisPractice"));
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString backupPath = path(QStringLiteral("shared.cvbackup"));
        m_dao->backup(backupPath);
        changePractice(connection());

        // Takes the practice's password out of force. The file is unchanged and must be refused
        // now, then accepted once the same password is back.
        Configuration::useFile(QString());
        QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
        usePassword(QStringLiteral("TheSharedPasswordOfThisPractice"));
        m_dao->restore(backupPath);
        QCOMPARE(snapshot(connection()), original);
    }

    void aFailedBackupKeepsTheOlderFile()
    {
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString backupPath = path(QStringLiteral("2016-03-01.cvbackup"));
        m_dao->backup(backupPath);
        const QByteArray older = fileBytes(backupPath);

        // Without a change, a new backup would hold the same records as the older one. Now an
        // overwritten file would also show when it is restored below.
        changePractice(connection());
        // Fails at the hook before the commit, where the file under the chosen name must still be
        // the older one.
        FailingDatabaseDAO failing(*m_container, FailingDatabaseDAO::Operation::Backup);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.backup(backupPath));
        QCOMPARE(fileBytes(backupPath), older);
        verifyNoStrayFiles({QStringLiteral("2016-03-01.cvbackup")});

        m_dao->restore(backupPath);
        QCOMPARE(snapshot(connection()), original);
    }

    // A disk that fills while the backup is written: the failure says so,
    // and no part of the file stays behind.
    void aFullDiskIsNamed()
    {
        const QString folder = path(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(fullDiskFolderVariable), folder);
        QProcess child;
        child.setProcessEnvironment(environment);
        QString expected;
        // A tiny filesystem of its own, in a private mount namespace, where
        // the system allows one; else a limit of the file's size.
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) == 0) {
            // unshare makes the caller root in namespaces of its own, where the shell may mount
            // 512 KiB of memory over the folder. The word sh fills $0, so the folder is $1 and
            // this program $2. With exec the program takes the shell's place, and its exit code
            // reaches the parent directly.
            child.start(QStringLiteral("unshare"),
                        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=512k none \"$1\" && exec \"$2\""),
                         QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath()});
            expected = QStringLiteral("No space left on device");
        } else {
            // 524288 is 512 times 1024, the same room as in the other branch. The process was
            // given a copy of the environment above, so it has to be set again after this
            // addition.
            environment.insert(QString::fromLatin1(fileSizeLimitVariable), QStringLiteral("524288"));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {});
            expected = QStringLiteral("File too large");
        }
        QVERIFY(child.waitForFinished(60000));
        // The child could not set the limit, so there is nothing to test on this system and the
        // case is skipped.
        if (child.exitCode() == 2)
            QSKIP("Neither a private tmpfs nor a file size limit can be set up here");
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 3);
        // The text must say what failed and also carry the system's own reason, which differs
        // between the two ways of running out of room.
        QVERIFY2(output.contains(QStringLiteral("cannot be written")) && output.contains(expected), qPrintable(output));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A folder without room for the checked file and the copy's log: the
    // restore says at once how much it needs and writes nothing, and with
    // the room it named it runs.
    void aRestoreWithoutRoomNamesTheRoomItNeeds()
    {
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString backupPath = path(QStringLiteral("room.cvbackup"));
        m_dao->backup(backupPath);
        changePractice(connection());
        const Snapshot live = snapshot(connection());

        // With 0 bytes free any restore is too large, so the refusal must come and must name an
        // amount.
        SmallDiskDatabaseDAO smallDisk(*m_container, 0);
        qint64 neededMegabytes = 0;
        try {
            smallDisk.restore(backupPath);
            QFAIL("The restore ran without room");
        } catch (const ValidationException& refusal) {
            QCOMPARE(refusal.textKey(), std::optional<TextKey>(TextKey::restorationNeedsFreeSpace));
            // The single argument is the amount in megabytes, which the message shows to the user
            // and the test reads back as a number.
            QCOMPARE(refusal.arguments().size(), 1);
            neededMegabytes = refusal.arguments().first().toLongLong();
        }
        QVERIFY(neededMegabytes > 0);
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("room.cvbackup")});

        // The room named must be enough, so the amount has to be rounded up: a need of 3500000
        // bytes announced as 3 megabytes would give only 3145728 here, and the restore would be
        // refused again.
        smallDisk.setFree(neededMegabytes * 1024 * 1024);
        smallDisk.restore(backupPath);
        QCOMPARE(snapshot(connection()), original);
    }

    void aBackupIntoAFolderThatCannotTakeItFails()
    {
        // The folders above the file do not exist. The backup must report that and not make them.
        QVERIFY_THROWS_EXCEPTION(IOException, m_dao->backup(path(QStringLiteral("missing/folder/x.cvbackup"))));
    }

    void aRestoreThatFailsBeforeItsCommitChangesNothing()
    {
        fillPractice(connection());
        const QString backupPath = path(QStringLiteral("chosen.cvbackup"));
        m_dao->backup(backupPath);
        changePractice(connection());
        const Snapshot live = snapshot(connection());

        // Stops the restore at the hook before its commit, the last point at which everything can
        // still be taken back.
        FailingDatabaseDAO failing(*m_container, FailingDatabaseDAO::Operation::Restore);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.restore(backupPath));
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("chosen.cvbackup")});
        // The connection is usable, without the restored database attached.
        m_dao->restore(backupPath);
    }

    // Sixteen threads save back to back through a restore: the restore gets
    // in, and every save succeeds, waiting while the data are replaced; the
    // saves begun after it are kept.
    void savesOnManyThreadsGoOnThroughARestore()
    {
        using namespace std::chrono_literals;
        fillPractice(connection());
        const QString backupPath = path(QStringLiteral("busy.cvbackup"));
        m_dao->backup(backupPath);

        // Shared by the threads without a lock, hence atomic. The flag is raised even if the
        // restore throws, and that failure is kept as text until the threads have ended.
        std::atomic<bool> restored{false};
        std::atomic<bool> stop{false};
        std::atomic<int> savedAfterTheRestore{0};
        std::mutex failuresMutex;
        QStringList failures;
        std::vector<std::thread> savers;
        for (int saver = 0; saver < 16; ++saver) {
            // The saver's number is captured by value because the loop goes on changing it while
            // the thread runs; everything else is shared by reference.
            savers.emplace_back([&, saver] {
                for (int save = 0; !stop.load(); ++save) {
                    // Read before the save starts, so only saves begun after the restore are
                    // counted. One that was under way while the data were replaced may or may not
                    // be in the result.
                    const bool afterTheRestore = restored.load();
                    try {
                        Patient patient;
                        patient.name = QStringLiteral("Saver %1 save %2").arg(saver).arg(save);
                        patient.gender = QStringLiteral("Male");
                        PatientDAO::instance()->save(patient);
                        if (afterTheRestore)
                            ++savedAfterTheRestore;
                    } catch (const std::exception& failure) {
                        // Failures are collected under a lock, as a QStringList must not be
                        // changed by several threads at once. An exception that left the thread's
                        // function would end the whole process.
                        std::lock_guard<std::mutex> lock(failuresMutex);
                        failures.append(QString::fromUtf8(failure.what()));
                    }
                }
            });
        }
        // Gives the savers time to be well under way before the restore asks for its turn.
        std::this_thread::sleep_for(200ms);
        QString restoreFailure;
        // Nothing may leave the function before the threads are joined: destroying a running
        // std::thread ends the process. The failure is therefore noted here and checked after the
        // join, as are all the other conditions.
        try {
            m_dao->restore(backupPath);
        } catch (const std::exception& failure) {
            restoreFailure = QString::fromUtf8(failure.what());
        }
        restored = true;
        // Leaves time for saves that begin after the restore, which the last checks need.
        std::this_thread::sleep_for(300ms);
        stop = true;
        for (std::thread& saver : savers)
            saver.join();

        QVERIFY2(restoreFailure.isEmpty(), qPrintable(restoreFailure));
        QVERIFY2(failures.isEmpty(),
                 qPrintable(QStringLiteral("%1 saves failed: %2").arg(failures.size()).arg(failures.value(0))));
        QVERIFY(savedAfterTheRestore.load() > 0);
        DatabaseStatement kept(connection(), QStringLiteral("SELECT count(*) FROM patient WHERE name LIKE 'Saver %'"));
        QVERIFY(kept.step());
        // At least as many and not exactly as many: a save that began before the flag was raised
        // but took effect after the data were replaced is kept without being counted.
        QVERIFY(kept.columnInt64(0) >= savedAfterTheRestore.load());
    }

    void aBackupOfANewerVersionIsRefused()
    {
        fillPractice(connection());
        // The version is raised by one only while the backup is written and put back below, so the
        // file is newer than the program and the live database is not.
        execute(connection(), QStringLiteral("UPDATE application_information SET version_code = ?"),
                {qint64(ApplicationState::versionCode() + 1)});
        const QString backupPath = path(QStringLiteral("newer.cvbackup"));
        m_dao->backup(backupPath);
        execute(connection(), QStringLiteral("UPDATE application_information SET version_code = ?"),
                {qint64(ApplicationState::versionCode())});
        changePractice(connection());
        const Snapshot live = snapshot(connection());

        try {
            m_dao->restore(backupPath);
            QFAIL("The restore was not refused");
        } catch (const DatabaseVersionException& failure) {
            // The file itself is intact, so the failure is of another type than for a damaged one
            // and says what is the matter.
            QCOMPARE(QString::fromUtf8(failure.what()),
                     QStringLiteral("Database version is newer than the target version"));
        }
        QCOMPARE(snapshot(connection()), live);
        verifyNoStrayFiles({QStringLiteral("newer.cvbackup")});
    }

    void aBackupWithoutAVersionRowIsRefused()
    {
        connection().execute(QStringLiteral("DELETE FROM application_information"));
        const QString backupPath = path(QStringLiteral("versionless.cvbackup"));
        m_dao->backup(backupPath);
        // Gives the live database its version row back, so that only the file is without one when
        // the restore begins.
        execute(connection(), QStringLiteral("INSERT INTO application_information (application_information_id, "
                                             "version_name, version_code) VALUES (1, '1.08', 18)"));
        const Snapshot live = snapshot(connection());
        QVERIFY_THROWS_EXCEPTION(InvalidBackupFileException, m_dao->restore(backupPath));
        QCOMPARE(snapshot(connection()), live);
    }

    void aRestoreInsideATransactionIsRefused()
    {
        const QString backupPath = path(QStringLiteral("chosen.cvbackup"));
        m_dao->backup(backupPath);
        // Opened on the connection that the restore works through and held to the end of the
        // function. The backup has to be written before it, as the refusal is expected from the
        // restore alone.
        DatabaseTransaction transaction(connection());
        QVERIFY_THROWS_EXCEPTION(DatabaseException, m_dao->restore(backupPath));
    }

    void theEnginesCopyOpensWithTheKey()
    {
        fillPractice(connection());
        const Snapshot original = snapshot(connection());
        const QString copyPath = path(QStringLiteral("copy.db"));
        // Something that is no database already stands under the name, so the copy has to replace
        // it.
        writeFile(copyPath, "an older copy");
        m_dao->backupCopy(copyPath);
        // Checked before the copy is opened, since a connection may put engine files of its own
        // beside it.
        verifyNoStrayFiles({QStringLiteral("copy.db")});
        DatabaseConnection copy(copyPath, testKey);
        QCOMPARE(snapshot(copy), original);
    }

    // ---- upgrade ----

    void upgrade_data()
    {
        // The first three columns say what to run and whether it succeeds; the last three give the
        // version code, the version name and the added tables expected afterwards.
        QTest::addColumn<int>("targetCode");
        QTest::addColumn<QString>("secondScript");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QStringList>("tables");

        const QString goodSecond = QStringLiteral(
            "-- Version 20\n"
            "CREATE TABLE second_addition (\n"
            "    second_addition_id INTEGER PRIMARY KEY\n"
            ");\n"
            "INSERT INTO second_addition VALUES (2);\n");
        // The first statement works and the second fails. The table that the first one made must
        // then be gone, which shows that a script counts as a whole or not at all.
        const QString failingSecond = QStringLiteral(
            "CREATE TABLE second_addition (second_addition_id INTEGER PRIMARY KEY);\n"
            "INSERT INTO no_such_table VALUES (1);\n");
        QTest::newRow("both scripts") << 20 << goodSecond << true << 20 << QStringLiteral("1.10")
                                      << QStringList{QStringLiteral("first_addition"), QStringLiteral("second_addition")};
        QTest::newRow("up to the target only") << 19 << goodSecond << true << 19 << QStringLiteral("1.10")
                                               << QStringList{QStringLiteral("first_addition")};
        // No script is due, as the target is the stored code, but the version name still changes
        // to the one given.
        QTest::newRow("the stored version") << 18 << goodSecond << true << 18 << QStringLiteral("1.10")
                                            << QStringList{};
        QTest::newRow("an older target") << 17 << goodSecond << false << 18 << QStringLiteral("1.08")
                                         << QStringList{};
        // The first script's step stays and the code is 19, while the name is still the old one.
        // Each script is therefore kept on its own, and the name changes only when the whole
        // upgrade has succeeded.
        QTest::newRow("the second script fails") << 20 << failingSecond << false << 19 << QStringLiteral("1.08")
                                                 << QStringList{QStringLiteral("first_addition")};
        // The null string tells the test not to write the second file at all.
        QTest::newRow("the second script is missing") << 20 << QString() << false << 19 << QStringLiteral("1.08")
                                                      << QStringList{QStringLiteral("first_addition")};
    }

    void upgrade()
    {
        QFETCH(int, targetCode);
        QFETCH(QString, secondScript);
        QFETCH(bool, succeeds);
        QFETCH(int, storedCode);
        QFETCH(QString, storedName);
        QFETCH(QStringList, tables);

        // A database of the version before these scripts.
        connection().execute(
            QStringLiteral("UPDATE application_information SET version_code = 18, version_name = '1.08'"));
        const QString scripts = path(QStringLiteral("scripts/"));
        QVERIFY(QDir().mkpath(scripts));
        // The Windows line ends and the line beginning with two slashes are not plain SQL, so the
        // reader of the scripts has to cope with the one and leave out the other.
        writeFile(scripts + QStringLiteral("upgrade-19.sql"),
                  "CREATE TABLE first_addition (first_addition_id INTEGER PRIMARY KEY);\r\n"
                  "// skipped\r\n"
                  "INSERT INTO first_addition VALUES (1);\r\n");
        if (!secondScript.isNull())
            writeFile(scripts + QStringLiteral("upgrade-20.sql"), secondScript.toUtf8());
        // The list is the same for all rows; how far it is followed depends on the target code.
        DatabaseDAO dao(*m_container,
                        {{19, QStringLiteral("upgrade-19.sql")}, {20, QStringLiteral("upgrade-20.sql")}}, scripts);

        bool succeeded = true;
        try {
            dao.upgrade(targetCode, QStringLiteral("1.10"));
        } catch (const DatabaseVersionException& failure) {
            // This failure is caught apart from the others because its text is checked as well.
            succeeded = false;
            QCOMPARE(QString::fromUtf8(failure.what()),
                     QStringLiteral("Database version is newer than the target version"));
        } catch (const DatabaseException&) {
            succeeded = false;
        } catch (const IOException&) {
            succeeded = false;
        }
        QCOMPARE(succeeded, succeeds);

        DatabaseStatement version(connection(),
                                  QStringLiteral("SELECT version_code, version_name FROM application_information"));
        QVERIFY(version.step());
        QCOMPARE(version.columnInt64(0), qint64(storedCode));
        QCOMPARE(version.columnText(1), storedName);
        // Finds the tables the scripts made by the common end of their names, so a table left by a
        // failed script would show up too.
        DatabaseStatement added(connection(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                             "AND name LIKE '%_addition' ORDER BY name"));
        QStringList found;
        while (added.step())
            found.append(added.columnText(0));
        QCOMPARE(found, tables);
    }

    void theProgramsOwnUpgradeRunsNoScript()
    {
        // Goes through the shared instance and not the test's own DAO, with the program's version
        // as the target, and must end without a failure.
        DatabaseDAO::instance()->upgrade(ApplicationState::versionCode(), ApplicationState::versionName());
        DatabaseStatement version(connection(),
                                  QStringLiteral("SELECT version_code, version_name FROM application_information"));
        QVERIFY(version.step());
        QCOMPARE(version.columnInt64(0), qint64(ApplicationState::versionCode()));
        QCOMPARE(version.columnText(1), ApplicationState::versionName());
        QCOMPARE(DatabaseDAO::instance(), DatabaseDAO::instance());
    }

    void copyKeepsTheKeysOfRecordsOfAnyType()
    {
        auto preset = std::make_shared<Preset>();
        // A key that SQLite would not hand out by itself in an empty table, so finding it again
        // shows that the record's own key was stored.
        preset->presetId = -42;
        preset->presetType = QStringLiteral("City");
        preset->name = QStringLiteral("Cairo");
        preset->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1000);
        // Not checked: the settings data-access object would refuse it.
        auto settings = std::make_shared<Settings>();
        settings->settingsId = 1;
        settings->language = QStringLiteral("Arabic");
        settings->automaticBackup = true;
        m_dao->copy({preset, settings});
        // The same key is copied a second time under another name. This must replace the row, so
        // the check below finds Giza and no second preset.
        preset->name = QStringLiteral("Giza");
        m_dao->copy({preset});

        DatabaseStatement presets(connection(), QStringLiteral("SELECT preset_id, name, last_update_date FROM preset"));
        QVERIFY(presets.step());
        QCOMPARE(presets.columnInt64(0), qint64(-42));
        QCOMPARE(presets.columnText(1), QStringLiteral("Giza"));
        QCOMPARE(presets.columnInt64(2), qint64(1000));
        QVERIFY(!presets.step());
        DatabaseStatement stored(connection(), QStringLiteral("SELECT language, automatic_backup, "
                                                              "duration_between_backups_in_days FROM settings"));
        QVERIFY(stored.step());
        QCOMPARE(stored.columnText(0), QStringLiteral("Arabic"));
        QCOMPARE(stored.columnInt64(1), qint64(1));
        // A field that was never set is stored as NULL, with no default put in its place.
        QVERIFY(stored.isNull(2));
        QVERIFY(m_dao->find(nullptr).isEmpty());
    }
};

int main(int argc, char* argv[])
{
    // Decided before anything else, because the child is started from this same executable: if it
    // ran the tests, it would start a child of its own in turn.
    if (qEnvironmentVariableIsSet(fullDiskFolderVariable))
        return writeBackupIntoFullFolder(qEnvironmentVariable(fullDiskFolderVariable));
    QCoreApplication application(argc, argv);
    TestBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
