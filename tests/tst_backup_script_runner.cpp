#include "database/DatabaseException.h"
#include "database/dao/BackupScriptRunner.h"

#include <QTest>

#include <sqlite3.h>

#include <memory>

namespace {

struct HandleCloser {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

Handle openMemory()
{
    sqlite3* handle = nullptr;
    sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr);
    return Handle(handle);
}

// Every column's stored type and bytes, row by row.
QByteArray contents(sqlite3* handle, const char* table)
{
    QByteArray result;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QByteArray("SELECT typeof(a), hex(a), typeof(b), hex(b), typeof(c), hex(c), typeof(d), "
                                      "hex(d), quote(b) FROM ")
        + table + " ORDER BY rowid";
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return "prepare failed";
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            result += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column))) + '|';
        result += '\n';
    }
    sqlite3_finalize(statement);
    return result;
}

const char* const tables = "CREATE TABLE kept (a, b REAL, c INTEGER, d TEXT);"
                           "CREATE TABLE plain (a, b REAL, c INTEGER, d TEXT);";

} // namespace

class TestBackupScriptRunner : public QObject {
    Q_OBJECT

private slots:
    // Every literal gives the same stored value through the kept statements
    // as the engine gives for the statement's own text, in columns of every
    // affinity.
    void aRowStoresWhatItsTextStores_data()
    {
        QTest::addColumn<QByteArray>("literal");
        const QList<QByteArray> literals = {
            "NULL", "0", "-0", "7", "-9223372036854775808", "9223372036854775807",
            // Beyond 64 bits: the engine reads a real.
            "9223372036854775808", "-9223372036854775809", "123456789012345678901",
            "1.5", "-1.5", "0.0", "-0.0", "36.600000000000001", "1.0000000000000001e-05", "1e+100", "1E5",
            "4.9406564584124654e-324", "2.2250738585072009e-308", "1.7976931348623157e+308", "9.0e999",
            "-9.0e999", "0.1", "100000000000000000000.0", "''", "'text'", "'it''s'", "''''", "'12'",
            "'1.5'", "' 7 '", "'\xff\xfe broken'", "'line\nnext'", "'semi;colon'", "X''", "X'00ff'",
            "X'AbCd'", "CAST(X'610062' AS TEXT)", "(CAST(3 AS REAL)/4)", "-(5)",
        };
        for (const QByteArray& literal : literals)
            QTest::newRow(literal.constData()) << literal;
    }

    void aRowStoresWhatItsTextStores()
    {
        QFETCH(QByteArray, literal);
        Handle handle = openMemory();
        QCOMPARE(sqlite3_exec(handle.get(), tables, nullptr, nullptr, nullptr), SQLITE_OK);
        const QByteArray values = literal + ',' + literal + ',' + literal + ',' + literal;
        {
            BackupScriptRunner runner(handle.get());
            const QByteArray statement = "INSERT INTO \"kept\" VALUES(" + values + ");\n";
            // Twice, the second time split at every byte.
            runner.add(statement.constData(), statement.size());
            for (char byte : statement)
                runner.add(&byte, 1);
            QVERIFY(runner.finish());
        }
        const QByteArray plain = "INSERT INTO plain VALUES (" + values + "); INSERT INTO plain VALUES (" + values + ");";
        QCOMPARE(sqlite3_exec(handle.get(), plain.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(contents(handle.get(), "kept"), contents(handle.get(), "plain"));
    }

    // Rows after a table is made again go into the new table.
    void aTableMadeAgainTakesTheRowsAfter()
    {
        Handle handle = openMemory();
        BackupScriptRunner runner(handle.get());
        const QByteArray script = "CREATE TABLE \"t\" (a, b REAL, c INTEGER, d TEXT);\n"
                                  "INSERT INTO \"t\" VALUES(1,1,1,1);\n"
                                  "DROP TABLE \"t\";\n"
                                  "CREATE TABLE \"t\" (a TEXT, b TEXT, c TEXT, d TEXT);\n"
                                  "INSERT INTO \"t\" VALUES(2,2,2,2);\n";
        runner.add(script.constData(), script.size());
        QVERIFY(runner.finish());
        QCOMPARE(contents(handle.get(), "t"), QByteArray("text|32|text|32|text|32|text|32|'2'|\n"));
    }

    void statementsEndOnlyWhereTheEngineSaysSo()
    {
        Handle handle = openMemory();
        {
            BackupScriptRunner runner(handle.get());
            const QByteArray script = "CREATE TABLE \"t\" (a);\n"
                                      "CREATE TRIGGER \"g\" AFTER INSERT ON \"t\" BEGIN SELECT 1; SELECT 2; END;\n"
                                      "INSERT INTO \"t\" VALUES('a;b');\n"
                                      "-- a comment; with a semicolon\n"
                                      "/* another; */ INSERT INTO t VALUES (3);\n"
                                      "-- the end\n";
            runner.add(script.constData(), script.size());
            QVERIFY(runner.finish());
            const QByteArray unfinished = "INSERT INTO \"t\" VALUES(4)";
            runner.add(unfinished.constData(), unfinished.size());
            QVERIFY(!runner.finish());
        }
        sqlite3_stmt* statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(handle.get(), "SELECT group_concat(a, '|') FROM t", -1, &statement, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))), QByteArray("a;b|3"));
        sqlite3_finalize(statement);
    }

    // What is left after the last statement ends the script only when it
    // holds no statement and nothing that the engine cannot read.
    void theScriptEndsWhereTheEngineFindsNothingMore_data()
    {
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("finished");
        QTest::newRow("nothing") << QByteArray() << true;
        QTest::newRow("blanks") << QByteArray(" \t\r\n") << true;
        QTest::newRow("form feed") << QByteArray("\f") << true;
        QTest::newRow("comments") << QByteArray("-- the end\n/* really; */") << true;
        QTest::newRow("vertical tab") << QByteArray("\v") << false;
        QTest::newRow("statement without its end") << QByteArray("INSERT INTO \"t\" VALUES(2)") << false;
    }

    void theScriptEndsWhereTheEngineFindsNothingMore()
    {
        QFETCH(QByteArray, rest);
        QFETCH(bool, finished);
        Handle handle = openMemory();
        BackupScriptRunner runner(handle.get());
        const QByteArray script = "CREATE TABLE \"t\" (a);\nINSERT INTO \"t\" VALUES(1);" + rest;
        runner.add(script.constData(), script.size());
        QCOMPARE(runner.finish(), finished);
    }

    // The engine reads no further than a NUL character: such a statement
    // ends the script as a failure or as unfinished text, never as a loop.
    void aNulCharacterNeverHangs()
    {
        Handle handle = openMemory();
        BackupScriptRunner runner(handle.get());
        const QByteArray script("CREATE TABLE \"t\" (a);\n\0;\nINSERT INTO \"t\" VALUES(1);\n", 52);
        bool finished = false;
        try {
            runner.add(script.constData(), script.size());
            finished = runner.finish();
        } catch (const DatabaseException&) {
        }
        QVERIFY(!finished);
    }
};

QTEST_GUILESS_MAIN(TestBackupScriptRunner)
#include "tst_backup_script_runner.moc"
