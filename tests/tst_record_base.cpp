/*
 * Checks the behaviour that records share through AbstractModel, with Patient and Preset as
 * samples: equality and hash by id, the text form, and the clearing of blank texts. The helpers
 * build records behind base pointers, and each _data slot supplies the rows for the test slot it
 * is named after. Every helper call makes a new object, so identity and equality by id can be
 * tested apart.
 */
#include "database/model/MedicalProblem.h"
#include "database/model/Patient.h"
#include "database/model/Preset.h"

#include <QTest>

#include <memory>

// Lets the pointer type be used as a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::shared_ptr<AbstractModel>)

namespace {

// Returns the base pointer so that patients and presets fit the same column. Passing {} as id
// gives a record without one.
std::shared_ptr<AbstractModel> patient(std::optional<qint64> id, const QString& name = QStringLiteral("Ann"))
{
    auto record = std::make_shared<Patient>();
    record->patientId = id;
    record->name = name;
    return record;
}

std::shared_ptr<AbstractModel> preset(std::optional<qint64> id)
{
    auto record = std::make_shared<Preset>();
    record->presetId = id;
    return record;
}

} // namespace

class TestRecordBase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void equality_data()
    {
        QTest::addColumn<std::shared_ptr<AbstractModel>>("left");
        QTest::addColumn<std::shared_ptr<AbstractModel>>("right");
        QTest::addColumn<bool>("equal");

        QTest::newRow("same type, same id, other fields differ")
            << patient(7, QStringLiteral("Ann")) << patient(7, QStringLiteral("Bob")) << true;
        QTest::newRow("same id, other type") << patient(7) << preset(7) << false;
        QTest::newRow("same type, other id") << patient(7) << patient(8) << false;
        // Equal fields do not help two separate records without ids; such a record equals only
        // itself, as recordEqualsItself checks.
        QTest::newRow("both new, same fields") << patient({}) << patient({}) << false;
        QTest::newRow("stored and new") << patient(7) << patient({}) << false;
        QTest::newRow("new and stored") << patient({}) << patient(7) << false;
        QTest::newRow("id 0 is an id") << patient(0) << patient(0) << true;
    }

    void equality()
    {
        QFETCH(std::shared_ptr<AbstractModel>, left);
        QFETCH(std::shared_ptr<AbstractModel>, right);
        QFETCH(bool, equal);
        QCOMPARE(left->equals(*right), equal);
        // Swapping the operands must not change the answer, also when the types differ or one id
        // is absent.
        QCOMPARE(right->equals(*left), equal);
        QCOMPARE(*left == *right, equal);
        if (equal)
            QCOMPARE(left->hashCode(), right->hashCode());
    }

    void recordEqualsItself()
    {
        const auto fresh = patient({});
        const auto stored = patient(3);
        QVERIFY(fresh->equals(*fresh));
        QVERIFY(stored->equals(*stored));
        QCOMPARE(fresh->hashCode(), fresh->hashCode());
    }

    void nothingEqualsNone()
    {
        QVERIFY(!patient({})->equals(nullptr));
        QVERIFY(!patient(7)->equals(nullptr));
    }

    // The expected values fit 31 plus the exclusive or of the id's upper and lower 32 bits. For
    // 4294967296 the halves are 1 and 0, giving 31 + 1 = 32; for -1 they cancel out and leave 31.
    void hashCode_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("hash");
        QTest::newRow("1") << qint64(1) << 32;
        QTest::newRow("only bit 32") << qint64(4294967296) << 32;
        QTest::newRow("-1") << qint64(-1) << 31;
        QTest::newRow("0") << qint64(0) << 31;
        // 0x7fffffff + 31 passes the int maximum, so the expected hash is the negative int with
        // the bits 0x8000001e.
        QTest::newRow("wraps past the 32-bit maximum") << qint64(0x7fffffff) << int(0x8000001e);
    }

    void hashCode()
    {
        QFETCH(qint64, id);
        QFETCH(int, hash);
        QCOMPARE(patient(id)->hashCode(), hash);
        QCOMPARE(preset(id)->hashCode(), hash);
    }

    void textFormIsTheDisplayName()
    {
        QCOMPARE(patient(1, QStringLiteral(" Ann  Lee "))->toString(), QStringLiteral(" Ann  Lee "));
        QVERIFY(!preset(1)->toString());
    }

    // Characters up to U+0020 count as blank, control characters included; delete (0x7f) and the
    // no-break space (0xa0) do not.
    void blankTextCleanUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("three blanks") << QStringLiteral("   ") << true;
        QTest::newRow("one tab") << QStringLiteral("\t") << true;
        QTest::newRow("line breaks and other control characters") << QStringLiteral("\r\n\x01\x1f") << true;
        QTest::newRow("letter between blanks") << QStringLiteral(" a ") << false;
        QTest::newRow("no-break space") << QStringLiteral("\u00a0") << false;
        QTest::newRow("delete character") << QStringLiteral("\x7f") << false;
    }

    void blankTextCleanUp()
    {
        QFETCH(QString, text);
        QFETCH(bool, cleared);
        Patient record;
        record.notes = text;
        record.address = text;
        AbstractModel::nullEmptyStrings(record);
        QCOMPARE(!record.notes, cleared);
        QCOMPARE(!record.address, cleared);
        // Text that is kept must not be trimmed: " a " retains both blanks.
        if (!cleared)
            QCOMPARE(*record.notes, text);
    }

    // The clean-up must not descend into child records: the problem's two blanks survive, and the
    // list still holds the same object.
    void cleanUpTouchesOnlyTheRecordsOwnTexts()
    {
        Patient record;
        record.patientId = 5;
        record.birthDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        auto problem = std::make_shared<MedicalProblem>();
        problem->notes = QStringLiteral("  ");
        record.medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
        AbstractModel::nullEmptyStrings(record);
        QCOMPARE(record.patientId, std::optional<qint64>(5));
        QVERIFY(record.birthDate);
        QCOMPARE(record.medicalProblems->size(), 1);
        QCOMPARE(record.medicalProblems->first(), problem);
        QCOMPARE(problem->notes, QStringLiteral("  "));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// after it.
QTEST_GUILESS_MAIN(TestRecordBase)
#include "tst_record_base.moc"
