/*
 * Runs the patient file DAO through validation, storing, changing, searching and removal against a
 * real database. Each test function gets a database of its own: init() builds it and stores
 * patient 51, to whom the tests' files belong, and cleanup() drops it again. The expected row
 * counts therefore hold in whatever order the tests run.
 */
#include "DaoFixture.h"

#include "database/dao/PatientFileDAO.h"

#include <QTest>

#include <memory>

using namespace DaoFixture;

class TestDaoPatientFile : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Database> m_database;

    std::shared_ptr<PatientFileDAO> dao() { return PatientFileDAO::instance(); }

private slots:
    void init()
    {
        m_database = std::make_unique<Database>();
        m_database->execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (51, 'Omar', 'Male')"));
    }
    void cleanup() { m_database.reset(); }

    void names()
    {
        QCOMPARE(dao()->tableName(), QStringLiteral("PatientFile"));
        QCOMPARE(dao()->primaryKeyName(), QStringLiteral("patientFileId"));
    }

    // Nothing is refused; blank texts are stored as NULL.
    void everyFileIsAccepted()
    {
        PatientFile file;
        file.patientId = 51;
        file.fileTitle = QStringLiteral("  ");
        file.notes = QString();
        // validate() edits the record it is given: a title of two spaces becomes an empty
        // optional, which the query below then finds as NULL.
        dao()->validate(file);
        QVERIFY(!file.fileTitle);
        QVERIFY(!file.notes);
        dao()->save(file);
        QVERIFY(file.patientFileId);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_file WHERE file_title IS NULL AND "
                                                   "file IS NULL AND file_name IS NULL AND notes IS NULL")),
                 1);
    }

    void storedAsGiven()
    {
        PatientFile file;
        file.patientId = 51;
        file.fileTitle = QStringLiteral(" Referral ");
        file.fileName = QStringLiteral("referral.pdf");
        // The explicit length of 10 (8 characters, a zero byte and 0xff) keeps the content from
        // ending at the zero byte.
        file.file = QByteArray("%PDF-1.4\x00\xff", 10);
        dao()->save(file);
        file.notes = QStringLiteral("signed");
        dao()->change(file);
        const QList<std::shared_ptr<PatientFile>> found = dao()->find(nullptr);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->fileTitle, std::optional<QString>(QStringLiteral(" Referral ")));
        QCOMPARE(found.first()->file, std::optional<QByteArray>(QByteArray("%PDF-1.4\x00\xff", 10)));
        QCOMPARE(found.first()->notes, std::optional<QString>(QStringLiteral("signed")));
        dao()->remove(file);
        QCOMPARE(m_database->rows(QStringLiteral("patient_file")), 0);
    }

    void searchAppliesTheCommonCriteria()
    {
        for (qint64 key : {5, 15, 25}) {
            PatientFile file;
            file.patientFileId = key;
            file.patientId = 51;
            dao()->save(file);
        }
        // The criteria add up on one search object. Of the keys 5, 15 and 25, fromId 15 is
        // inclusive and leaves two, and excluding 25 then leaves only 15.
        PatientFileSearch search{};
        QCOMPARE(dao()->find(&search).size(), 3);
        search.fromId = 15;
        QCOMPARE(dao()->find(&search).size(), 2);
        search.idsNotIn = QList<qint64>{25};
        QCOMPARE(dao()->find(&search).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDaoPatientFile)
#include "tst_dao_patient_file.moc"
