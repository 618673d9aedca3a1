/*
 * Runs small scripts through ScriptRunner against a new database for each row and checks what
 * reached the table, the log and the error log. init builds the folder, the connection, table t
 * and both writers; a test then makes a runner, has a script run and compares rowsOf() with the
 * rows it expects. The runner's two flags are auto-commit and stop on error, in this order, and
 * together they decide what stays after a failure. Several tests also check that no transaction is
 * left open on the connection.
 */
#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/ScriptRunner.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

const QByteArray testKey = QByteArrayLiteral("script runner key");

// Reads column a in the order of insertion. A NULL comes back as the text NULL, so a stored text
// of that spelling would look the same.
QStringList rowsOf(DatabaseConnection& connection)
{
    QStringList rows;
    DatabaseStatement statement(connection, QStringLiteral("SELECT a FROM t ORDER BY rowid"));
    while (statement.step())
        rows.append(statement.isNull(0) ? QStringLiteral("NULL") : statement.columnText(0));
    return rows;
}

} // namespace

class TestScriptRunner : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, and this order relies on it: the writers go before
    // the strings they point to, the connection before the folder that holds its file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DatabaseConnection> m_connection;
    QString m_log;
    QString m_errors;
    std::unique_ptr<QTextStream> m_logWriter;
    std::unique_ptr<QTextStream> m_errorWriter;

    // The script is taken by value because QTextStream wants a QString it could modify, even for
    // reading. The runner gets plain pointers; the test keeps the writers. An exception from the
    // script passes through to the caller.
    void run(ScriptRunner& runner, QString script)
    {
        runner.setLogWriter(m_logWriter.get());
        runner.setErrorLogWriter(m_errorWriter.get());
        QTextStream reader(&script, QIODevice::ReadOnly);
        runner.runScript(reader);
    }

private slots:
    void init()
    {
        // Qt Test calls init before each data row, not once for each test, so no row sees the
        // inserts of another.
        m_folder = std::make_unique<QTemporaryDir>();
        m_connection = std::make_unique<DatabaseConnection>(m_folder->filePath(QStringLiteral("database")), testKey,
                                                            SqlCipherDriver::OpenMode::NewFile);
        // Column a has no type, so SQLite keeps numbers and texts as they are given.
        m_connection->execute(QStringLiteral("CREATE TABLE t (a)"));
        // The test object lives through the whole run, so the output of the row before has to be
        // emptied here.
        m_log.clear();
        m_errors.clear();
        m_logWriter = std::make_unique<QTextStream>(&m_log);
        m_errorWriter = std::make_unique<QTextStream>(&m_errors);
    }

    void cleanup()
    {
        // The connection closes before its folder is deleted; on some platforms an open file would
        // keep the folder from being removed.
        m_connection.reset();
        m_folder.reset();
    }

    void statementsAreCutAtTheDelimiter_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("fullLineDelimiter");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("log");

        // The comment is echoed trimmed while the line with // leaves no trace, and blanks after
        // the last statement are no unended statement.
        QTest::newRow("comment echoed, also after the last delimiter")
            << QStringLiteral("INSERT INTO t VALUES (1);\n  -- a note  \n// INSERT INTO t VALUES (2)\n  ")
            << QStringLiteral(";") << false << QStringList{QStringLiteral("1")}
            << QStringLiteral("INSERT INTO t VALUES (1) \n-- a note\n");
        // Each line break becomes one space and the indentation of two is kept, which makes three
        // spaces before VALUES and before (3). Blanks after the delimiter do not prevent the cut.
        QTest::newRow("the lines joined untrimmed, cut at the last delimiter")
            << QStringLiteral("INSERT INTO t\n  VALUES\n  (3);  ") << QStringLiteral(";") << false
            << QStringList{QStringLiteral("3")} << QStringLiteral("INSERT INTO t   VALUES   (3) \n");
        QTest::newRow("blank lines and // lines are skipped, not echoed")
            << QStringLiteral("\n// INSERT INTO t VALUES (9);\n   \nINSERT INTO t VALUES (4);\n") << QStringLiteral(";")
            << false << QStringList{QStringLiteral("4")} << QStringLiteral("INSERT INTO t VALUES (4) \n");
        // A lone \r ends a line just as \r\n does: it splits the first statement into two lines,
        // which the log shows joined by one space.
        QTest::newRow("carriage returns end lines")
            << QStringLiteral("INSERT INTO t\rVALUES (5);\r\nINSERT INTO t VALUES (6);") << QStringLiteral(";") << false
            << QStringList{QStringLiteral("5"), QStringLiteral("6")}
            << QStringLiteral("INSERT INTO t VALUES (5) \nINSERT INTO t VALUES (6) \n");
        // The semicolon after (7) stays in the statement. The four spaces in the log are one for
        // the end of the first line, two from before the delimiter and one for the end of the
        // second line.
        QTest::newRow("full-line delimiter: only a line of the delimiter ends a statement")
            << QStringLiteral("INSERT INTO t VALUES (7);\n  ;  \n") << QStringLiteral(";") << true
            << QStringList{QStringLiteral("7")} << QStringLiteral("INSERT INTO t VALUES (7);    \n");
        // With GO as the delimiter the semicolon inside the text cuts nothing, and a;b arrives
        // whole.
        QTest::newRow("another delimiter")
            << QStringLiteral("INSERT INTO t VALUES ('a;b')\nGO\n") << QStringLiteral("GO") << true
            << QStringList{QStringLiteral("a;b")} << QStringLiteral("INSERT INTO t VALUES ('a;b')  \n");
    }

    void statementsAreCutAtTheDelimiter()
    {
        QFETCH(QString, script);
        QFETCH(QString, delimiter);
        QFETCH(bool, fullLineDelimiter);
        QFETCH(QStringList, rows);
        QFETCH(QString, log);

        // Stop on error is set, so a statement cut at the wrong place throws and is not merely
        // logged.
        ScriptRunner runner(*m_connection, false, true);
        runner.setDelimiter(delimiter, fullLineDelimiter);
        run(runner, script);
        QCOMPARE(rowsOf(*m_connection), rows);
        QCOMPARE(m_log, log);
        QCOMPARE(m_errors, QString());
        // The rows alone would not show an open transaction, because a connection sees its own
        // uncommitted changes.
        QVERIFY(!m_connection->inTransaction());
    }

    void aStatementWithoutItsDelimiterFails_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("fullLineDelimiter");
        QTest::addColumn<bool>("stopOnError");

        QTest::newRow("last statement unended") << QStringLiteral("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2)")
                                                << false << true;
        // Blanks after the delimiter are accepted, as the rows further up show; other text is not,
        // since the line then no longer ends with the delimiter.
        QTest::newRow("text after the delimiter on its line")
            << QStringLiteral("INSERT INTO t\n  VALUES\n  (3); ignored") << false << true;
        // The line holding just a semicolon ends the statement with 7, but nothing ends the one
        // with 8, and so 7 must not stay either.
        QTest::newRow("full-line delimiter: a closing semicolon ends nothing")
            << QStringLiteral("INSERT INTO t VALUES (7);\n;\nINSERT INTO t VALUES (8);") << true << true;
        // Stop on error is off in this row and the exception is still expected, unlike for a
        // statement that the database rejects.
        QTest::newRow("not even when failures are passed over")
            << QStringLiteral("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2)") << false << false;
    }

    // Nothing of the script stays: an upgrade that stops here is not
    // recorded as reached.
    void aStatementWithoutItsDelimiterFails()
    {
        QFETCH(QString, script);
        QFETCH(bool, fullLineDelimiter);
        QFETCH(bool, stopOnError);

        ScriptRunner runner(*m_connection, false, stopOnError);
        runner.setDelimiter(QStringLiteral(";"), fullLineDelimiter);
        QVERIFY_THROWS_EXCEPTION(DatabaseException, run(runner, script));
        // An INSERT that was properly ended earlier in the script must be gone as well; without
        // auto-commit it shares the fate of the rest.
        QCOMPARE(rowsOf(*m_connection), QStringList{});
        QVERIFY(m_errors.startsWith(QStringLiteral("Error executing: ")));
        QVERIFY(!m_connection->inTransaction());
    }

    void rowsOfAQueryGoToTheLog()
    {
        m_connection->execute(QStringLiteral("INSERT INTO t VALUES (1), (NULL)"));
        ScriptRunner runner(*m_connection, true, true);
        run(runner, QStringLiteral("SELECT a, 'x' AS b FROM t;"));
        // The log gets the statement, a line of column names and a line for each row, with a tab
        // after each value, the last one included. A NULL is written as null in small letters
        // here, unlike in rowsOf().
        QCOMPARE(m_log, QStringLiteral("SELECT a, 'x' AS b FROM t \na\tb\t\n1\tx\t\nnull\tx\t\n"));
    }

    void failingStatements_data()
    {
        QTest::addColumn<bool>("autoCommit");
        QTest::addColumn<bool>("stopOnError");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("rows");

        // Without stopping, the next statement runs; stopping without
        // auto-commit rolls back what ran before; with it, that stays.
        QTest::newRow("go on") << false << false << false << QStringList{QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("go on, auto-commit") << true << false << false
                                            << QStringList{QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("stop") << false << true << true << QStringList{};
        QTest::newRow("stop, auto-commit") << true << true << true << QStringList{QStringLiteral("1")};
    }

    void failingStatements()
    {
        QFETCH(bool, autoCommit);
        QFETCH(bool, stopOnError);
        QFETCH(bool, fails);
        QFETCH(QStringList, rows);

        ScriptRunner runner(*m_connection, autoCommit, stopOnError);
        // Stays empty unless the script throws, so the comparison with fails relies on the
        // exception carrying a message.
        QString failure;
        try {
            run(runner, QStringLiteral("INSERT INTO t VALUES (1);\nINSERT INTO missing VALUES (1);\n"
                                       "INSERT INTO t VALUES (2);\n"));
        } catch (const DatabaseException& exception) {
            failure = QString::fromUtf8(exception.what());
        }
        QCOMPARE(!failure.isEmpty(), fails);
        QCOMPARE(rowsOf(*m_connection), rows);
        // The error log is expected in all four rows, also where nothing is thrown, and it quotes
        // the statement without its delimiter.
        QVERIFY(m_errors.startsWith(QStringLiteral("Error executing: INSERT INTO missing VALUES (1) \n")));
        QVERIFY(m_errors.contains(QStringLiteral("no such table: missing")));
        QVERIFY(!m_connection->inTransaction());
    }

    // The engine stops reading at a NUL character; the statement after it
    // used to be prepared again and again, for ever.
    void aNulCharacterFailsTheStatementInsteadOfHanging_data()
    {
        QTest::addColumn<bool>("stopOnError");
        QTest::newRow("stop") << true;
        QTest::newRow("go on") << false;
    }

    void aNulCharacterFailsTheStatementInsteadOfHanging()
    {
        QFETCH(bool, stopOnError);
        // Auto-commit is on, so the first INSERT stays in both rows; the flag decides whether the
        // INSERT of 2 is still reached.
        ScriptRunner runner(*m_connection, true, stopOnError);
        bool failed = false;
        try {
            // The NUL and its semicolon form a statement of their own between two good ones.
            run(runner, QStringLiteral("INSERT INTO t VALUES (1);\n") + QChar(0)
                            + QStringLiteral(";\nINSERT INTO t VALUES (2);\n"));
        } catch (const DatabaseException&) {
            failed = true;
        }
        QCOMPARE(failed, stopOnError);
        const QStringList expected = stopOnError ? QStringList{QStringLiteral("1")}
                                                 : QStringList{QStringLiteral("1"), QStringLiteral("2")};
        QCOMPARE(rowsOf(*m_connection), expected);
        QVERIFY(m_errors.contains(QStringLiteral("NUL character")));
    }

    void aScriptJoinsTheTransactionRunningOnItsConnection()
    {
        {
            // outer is not committed, so its destructor rolls back at the end of the block. Had
            // the runner committed on its own, the row would still be in the table.
            DatabaseTransaction outer(*m_connection);
            ScriptRunner runner(*m_connection, false, true);
            run(runner, QStringLiteral("INSERT INTO t VALUES (1);"));
        }
        QCOMPARE(rowsOf(*m_connection), QStringList{});
    }

    void noWritersMeansNoOutput()
    {
        // run() is not used here because it would set the writers again. With stop on error off,
        // the failing statement goes through the path that would write to the error log, and the
        // script carries on to the last INSERT.
        ScriptRunner runner(*m_connection, false, false);
        runner.setLogWriter(nullptr);
        runner.setErrorLogWriter(nullptr);
        QString script = QStringLiteral("-- note\nINSERT INTO missing VALUES (1);\nINSERT INTO t VALUES (1);\n");
        QTextStream reader(&script, QIODevice::ReadOnly);
        runner.runScript(reader);
        QCOMPARE(rowsOf(*m_connection), QStringList{QStringLiteral("1")});
        QCOMPARE(m_log, QString());
        QCOMPARE(m_errors, QString());
    }
};

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_script_runner.moc"
