#include "database/DatabaseException.h"
#include "database/dao/BackupScriptRunner.h"

#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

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
    // affinity, and a literal that the engine refuses is refused.
    void aRowStoresWhatItsTextStores_data()
    {
        QTest::addColumn<QByteArray>("literal");
        // The engine reads no further than the NUL, so the quote never ends.
        QTest::newRow("'a<NUL>bc'") << QByteArray("'a\0bc'", 6);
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
        QByteArray plain;
        for (int row = 0; row < 3; ++row)
            plain += "INSERT INTO plain VALUES (" + values + ");";
        const bool engineTakesIt = sqlite3_exec(handle.get(), plain.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;

        const QByteArray statement = "INSERT INTO \"kept\" VALUES(" + values + ");\n";
        // Whole, split at every byte, and read on a thread of its own a byte
        // at a time; a runner that refused once is not asked again.
        const QList<std::function<bool(BackupScriptRunner&)>> ways = {
            [&statement](BackupScriptRunner& runner) {
                runner.add(statement.constData(), statement.size());
                return runner.finish();
            },
            [&statement](BackupScriptRunner& runner) {
                for (char byte : statement)
                    runner.add(&byte, 1);
                return runner.finish();
            },
            [&statement](BackupScriptRunner& runner) {
                return runner.runFrom([&statement](const BackupScriptRunner::PieceSink& sink) {
                    for (char byte : statement)
                        sink(&byte, 1);
                });
            },
        };
        for (const auto& way : ways) {
            BackupScriptRunner runner(handle.get());
            bool taken = false;
            try {
                taken = way(runner);
            } catch (const DatabaseException&) {
            }
            QCOMPARE(taken, engineTakesIt);
        }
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

    // A script of many batches runs read on a thread of its own as it runs
    // on one: rows, a table made again between them, a statement as written.
    void aScriptReadElsewhereRunsAsReadHere()
    {
        QByteArray script = "CREATE TABLE \"t\" (a, b REAL, c INTEGER, d TEXT);\n";
        for (int row = 0; row < 80000; ++row) {
            script += "INSERT INTO \"t\" VALUES(" + QByteArray::number(row) + ",'it''s " + QByteArray::number(row)
                + "'," + QByteArray::number(row) + ".5,X'" + QByteArray::number(row, 16).rightJustified(6, '0')
                + "');\n";
            if (row == 25000)
                script += "CREATE TABLE \"u\" AS SELECT * FROM \"t\"; DROP TABLE \"t\"; ALTER TABLE \"u\" RENAME TO \"t\";\n";
            if (row % 9000 == 0)
                script += "INSERT INTO t VALUES (abs(-" + QByteArray::number(row) + "), 1, 2, 3);\n";
        }
        QVERIFY(script.size() > 3 * 1024 * 1024);

        Handle here = openMemory();
        {
            BackupScriptRunner runner(here.get());
            runner.add(script.constData(), script.size());
            QVERIFY(runner.finish());
        }
        Handle elsewhere = openMemory();
        {
            BackupScriptRunner runner(elsewhere.get());
            QVERIFY(runner.runFrom([&script](const BackupScriptRunner::PieceSink& sink) {
                for (qsizetype start = 0; start < script.size(); start += 7777)
                    sink(script.constData() + start, std::min<qsizetype>(7777, script.size() - start));
            }));
        }
        const QByteArray stored = contents(here.get(), "t");
        QCOMPARE(stored.count('\n'), 80009);
        QCOMPARE(contents(elsewhere.get(), "t"), stored);
    }

    // Whichever side fails first ends both, and its failure is the one
    // thrown: a statement that does not run stops a reading that would go
    // on, and a reading that fails stops the running.
    void aFailureOnEitherSideEndsBoth()
    {
        Handle handle = openMemory();
        {
            BackupScriptRunner runner(handle.get());
            const QByteArray rows = "INSERT INTO \"missing\" VALUES(1);\n";
            bool reading = true;
            QVERIFY_THROWS_EXCEPTION(DatabaseException, runner.runFrom([&](const BackupScriptRunner::PieceSink& sink) {
                try {
                    for (;;)
                        sink(rows.constData(), rows.size());
                } catch (...) {
                    reading = false;
                    throw;
                }
            }));
            QVERIFY(!reading);
        }
        QCOMPARE(sqlite3_exec(handle.get(), "CREATE TABLE \"t\" (a)", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            BackupScriptRunner runner(handle.get());
            const QByteArray row = "INSERT INTO \"t\" VALUES(1);\n";
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, runner.runFrom([&](const BackupScriptRunner::PieceSink& sink) {
                for (int piece = 0; piece < 100000; ++piece)
                    sink(row.constData(), row.size());
                throw std::invalid_argument("the file ends early");
            }));
        }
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
