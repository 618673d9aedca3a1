/*
 * Pins the constants of several enumerations together with what stands for them elsewhere: value
 * texts, numeric ids and codes, and text keys. Small templates turn an enumeration into plain
 * lists and integers, so that one table-driven slot can compare several types. Labels, and the
 * value of Option, depend on the current text bundle, which is shared state; it is cleared around
 * each test, and tests that need texts install a small bundle of their own. Privileges are checked
 * by code and by the bit that follows from the code.
 */
#include "bean/ApplicationState.h"
#include "enumeration/Choice.h"
#include "enumeration/Group.h"
#include "enumeration/Option.h"
#include "enumeration/PresetType.h"
#include "enumeration/Privilege.h"
#include "enumeration/ReportType.h"
#include "enumeration/SoftwarePackage.h"
#include "enumeration/TemplateType.h"

#include <QTest>

namespace {

// Takes the type out of the comparison: a list of names in declaration order shows a missing,
// added, renamed or moved constant at once.
template <typename E>
QStringList names()
{
    QStringList result;
    for (E constant : Enums::values<E>())
        result << Enums::name(constant);
    return result;
}

// The type of the constant selects the value overload, and the result has to fit a QString list.
// Group and Privilege have numbers as values and so cannot be used here.
template <typename E>
QStringList valueTexts()
{
    QStringList result;
    for (E constant : Enums::values<E>())
        result << value(constant);
    return result;
}

// The ordinal of the kind whose value text is the stored one, -1 for none.
template <typename E>
int kindOf(const QString& stored)
{
    // Ordinals start at 0, so -1 cannot be mistaken for a constant: for PresetType, City gives 0
    // and city gives -1.
    const std::optional<E> found = Enums::fromValue<E>(stored);
    return found ? Enums::ordinal(*found) : -1;
}

// The key list is taken from the hash, so it matches the texts exactly, but its order is
// unspecified and no test may depend on it.
std::shared_ptr<const TextBundle> bundle(const QHash<QString, QString>& texts)
{
    return std::make_shared<TextBundle>(texts, QStringList(texts.keys()));
}

} // namespace

class TestEnumerationKinds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row too, so a bundle left by a test that
    // stopped at a failed comparison does not reach the next one.
    void init() { ApplicationState::textBundle(nullptr); }
    void cleanup() { ApplicationState::textBundle(nullptr); }

    // The first two columns are computed from the enumeration while the table is built, the other
    // two are literals. The rows thus carry the type, and one slot body serves three enumerations.
    void valueTextKinds_data()
    {
        QTest::addColumn<QStringList>("actualNames");
        QTest::addColumn<QStringList>("actualValues");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("TemplateType") << names<TemplateType>() << valueTexts<TemplateType>()
            << QStringList{"PATIENT_VISIT", "TREATMENT", "PRESCRIPTION_INSTRUCTION", "PATIENT_PROFILE"}
            << QStringList{"Patient Visit", "Treatment", "Prescription Instruction", "Patient Profile"};
        QTest::newRow("PresetType") << names<PresetType>() << valueTexts<PresetType>()
            << QStringList{"CITY", "MEDICAL_PROBLEM", "ALLERGY", "COMPLAINT", "MEDICINE"}
            << QStringList{"City", "Medical Problem", "Allergy", "Complaint", "Medicine"};
        // The value texts here are lower case, and PRINT_FILE becomes printfile without its
        // underscore, unlike Patient Visit above. A value text can therefore not be computed from
        // a name by one common rule.
        QTest::newRow("ReportType") << names<ReportType>() << valueTexts<ReportType>()
            << QStringList{"PDF", "HTML", "PRINT_FILE"}
            << QStringList{"pdf", "html", "printfile"};
    }

    void valueTextKinds()
    {
        QFETCH(QStringList, actualNames);
        QFETCH(QStringList, actualValues);
        // Within this slot the fetched list hides the names template.
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QCOMPARE(actualNames, names);
        QCOMPARE(actualValues, values);
    }

    // Stored text has to match as it stands, with no trimming or case folding: a different case, a
    // trailing blank, the constant name and an added underscore each give -1.
    void storedKindMatchesExactly_data()
    {
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("ordinal");
        QTest::newRow("preset City") << kindOf<PresetType>("City") << 0;
        QTest::newRow("preset Medicine") << kindOf<PresetType>("Medicine") << 4;
        QTest::newRow("preset letter case") << kindOf<PresetType>("city") << -1;
        QTest::newRow("preset trailing blank") << kindOf<PresetType>("City ") << -1;
        QTest::newRow("preset constant name") << kindOf<PresetType>("MEDICAL_PROBLEM") << -1;
        QTest::newRow("template Patient Profile") << kindOf<TemplateType>("Patient Profile") << 3;
        QTest::newRow("template letter case") << kindOf<TemplateType>("patient visit") << -1;
        QTest::newRow("report printfile") << kindOf<ReportType>("printfile") << 2;
        QTest::newRow("report with separator") << kindOf<ReportType>("print_file") << -1;
    }

    void storedKindMatchesExactly()
    {
        QFETCH(int, actual);
        QFETCH(int, ordinal);
        QCOMPARE(actual, ordinal);
    }

    // Keeps the two text forms apart: valueOf takes the name CITY but rejects City, the value text
    // of the same constant, and repeats the rejected text in its message.
    void textFormIsTheName()
    {
        QCOMPARE(Enums::name(TemplateType::PATIENT_PROFILE), QStringLiteral("PATIENT_PROFILE"));
        QCOMPARE(value(TemplateType::PATIENT_PROFILE), QStringLiteral("Patient Profile"));
        QCOMPARE(Enums::name(ReportType::PRINT_FILE), QStringLiteral("PRINT_FILE"));
        QCOMPARE(Enums::valueOf<PresetType>(QStringLiteral("CITY")), PresetType::CITY);
        try {
            Enums::valueOf<PresetType>(QStringLiteral("City"));
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("No enum constant enumeration.PresetType.City"));
        }
    }

    void choiceHasTwoAnswers()
    {
        // The parentheses keep the commas of the brace list from splitting the macro arguments.
        QCOMPARE(names<Choice>(), (QStringList{"OK", "CANCEL"}));
        QCOMPARE(Enums::valueOf<Choice>(QStringLiteral("CANCEL")), Choice::CANCEL);
    }

    // The value of OTHER is no fixed text but the text of its key in the current bundle, so the
    // same call gives a marker, an English and an Arabic text in turn.
    void optionValueFollowsCurrentBundle()
    {
        QCOMPARE(names<Option>(), QStringList{"OTHER"});
        QCOMPARE(textKey(Option::OTHER), TextKey::other);
        QCOMPARE(value(Option::OTHER), QStringLiteral("!?other!?"));

        ApplicationState::textBundle(bundle({{"other", "Other"}}));
        QCOMPARE(value(Option::OTHER), QStringLiteral("Other"));
        QCOMPARE(label(Option::OTHER), QStringLiteral("Other"));
        QCOMPARE(Enums::fromValue<Option>(QStringLiteral("Other")), std::optional<Option>(Option::OTHER));

        ApplicationState::textBundle(bundle({{"other", QStringLiteral("أخرى")}}));
        QCOMPARE(value(Option::OTHER), QStringLiteral("أخرى"));
        // The lookup compares with the current text, so Other, found a moment ago, is unknown once
        // the Arabic bundle is current. A value saved under one language is not found under
        // another.
        QVERIFY(!Enums::fromValue<Option>(QStringLiteral("Other")));
    }

    // The contact data is optional and differs by package: CLINIVERON has a web site and no
    // telephone, TERALUNE a telephone and no web site.
    void softwarePackages()
    {
        QCOMPARE(names<SoftwarePackage>(), (QStringList{"CLINIVERON", "TERALUNE"}));

        QCOMPARE(title(SoftwarePackage::CLINIVERON), QStringLiteral("Cliniveron"));
        QCOMPARE(iconFileName(SoftwarePackage::CLINIVERON), QStringLiteral("application-icon.png"));
        // The optional is tested before it is dereferenced. The next check can dereference it
        // directly, because QVERIFY leaves the slot on failure.
        QVERIFY(webSite(SoftwarePackage::CLINIVERON) && !webSite(SoftwarePackage::CLINIVERON)->isEmpty());
        // The web site comes without a scheme, so a caller that needs a full address has to put
        // one in front.
        QVERIFY(!webSite(SoftwarePackage::CLINIVERON)->contains(QStringLiteral("://")));
        QVERIFY(email(SoftwarePackage::CLINIVERON) && !email(SoftwarePackage::CLINIVERON)->isEmpty());
        QVERIFY(!telephone(SoftwarePackage::CLINIVERON));

        QCOMPARE(title(SoftwarePackage::TERALUNE), QStringLiteral("Teralune"));
        QCOMPARE(iconFileName(SoftwarePackage::TERALUNE), QStringLiteral("teralune-icon.png"));
        QVERIFY(!webSite(SoftwarePackage::TERALUNE));
        QVERIFY(email(SoftwarePackage::TERALUNE) && !email(SoftwarePackage::TERALUNE)->isEmpty());
        QVERIFY(telephone(SoftwarePackage::TERALUNE) && !telephone(SoftwarePackage::TERALUNE)->isEmpty());
    }

    // An id is not an ordinal: DOCTOR, ASSISTANT and ADMIN stand at 0, 1 and 2 but have the ids 2,
    // 3 and 1. Reordering the constants must leave the ids alone.
    void groups()
    {
        QCOMPARE(names<Group>(), (QStringList{"DOCTOR", "ASSISTANT", "ADMIN"}));
        QList<qint64> ids;
        QStringList keys;
        for (Group group : Enums::values<Group>()) {
            ids << value(group);
            keys << Enums::name(textKey(group));
        }
        QCOMPARE(ids, (QList<qint64>{2, 3, 1}));
        QCOMPARE(keys, (QStringList{"doctor", "assistant", "administrator"}));

        QCOMPARE(Enums::fromValue<Group>(qint64(1)), std::optional<Group>(Group::ADMIN));
        QCOMPARE(Enums::fromValue<Group>(qint64(3)), std::optional<Group>(Group::ASSISTANT));
        // 0 and 4 lie just outside the ids 1 to 3.
        QVERIFY(!Enums::fromValue<Group>(qint64(0)));
        QVERIFY(!Enums::fromValue<Group>(qint64(4)));
    }

    void groupLabelFollowsCurrentBundle()
    {
        QCOMPARE(label(Group::ADMIN), QStringLiteral("!?administrator!?"));
        ApplicationState::textBundle(bundle({{"administrator", "Administrator"}}));
        QCOMPARE(label(Group::ADMIN), QStringLiteral("Administrator"));
        // A loaded bundle that lacks a key gives the same marker as no bundle.
        QCOMPARE(label(Group::DOCTOR), QStringLiteral("!?doctor!?"));
    }

    void privilegeCodes_data()
    {
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<int>("code");
        // The order of the entries is part of the check. The codes run from 1 to 6 and go on from
        // 11 to 27, so EDIT_APPLICATION_SETTINGS has the ordinal 6 but the code 11.
        const std::pair<const char*, int> table[] = {
            {"BACKUP", 1}, {"RESTORE", 2}, {"ADD_USER", 3}, {"EDIT_USER", 4}, {"SEARCH_USER", 5},
            {"RESET_PASSWORD", 6}, {"EDIT_APPLICATION_SETTINGS", 11}, {"EDIT_TEMPLATES", 12},
            {"EDIT_PASSWORD", 13}, {"ADD_PATIENT", 14}, {"EDIT_PATIENT", 15}, {"DELETE_PATIENT", 16},
            {"SEARCH_PATIENT", 17}, {"VIEW_PATIENTS", 18}, {"EDIT_PATIENT_PROFILE", 19},
            {"VIEW_PATIENT_PROFILE", 20}, {"ADD_PATIENT_VISIT", 21}, {"EDIT_OWN_PATIENT_VISIT", 22},
            {"EDIT_PATIENT_VISIT", 23}, {"DELETE_PATIENT_VISIT", 24}, {"SEARCH_PATIENT_VISITS", 25},
            {"VIEW_PATIENT_VISIT", 26}, {"VIEW_INVESTIGATIONS", 27},
        };
        int ordinal = 0;
        for (const auto& [name, code] : table)
            QTest::newRow(name) << ordinal++ << code;
        // After the loop ordinal holds the number of rows, 23, so a privilege without an entry in
        // the table is noticed here.
        QCOMPARE(Enums::values<Privilege>().size(), ordinal);
    }

    // Every privilege by name, in declaration order (the row order), with its code.
    void privilegeCodes()
    {
        QFETCH(int, ordinal);
        QFETCH(int, code);
        // The row tag doubles as the constant name, so a tag that is not a Privilege name makes
        // valueOf throw.
        const Privilege privilege = Enums::valueOf<Privilege>(QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(Enums::ordinal(privilege), ordinal);
        QCOMPARE(value(privilege), code);
        QCOMPARE(Enums::fromValue<Privilege>(code), std::optional<Privilege>(privilege));
    }

    // The bit is 1 shifted left by the code, not by the ordinal: BACKUP with code 1 gives 2, and
    // VIEW_INVESTIGATIONS with code 27 gives 134217728.
    void privilegeBits()
    {
        QCOMPARE(privilegeBit(Privilege::BACKUP), qint64(2));
        QCOMPARE(privilegeBit(Privilege::RESTORE), qint64(4));
        QCOMPARE(privilegeBit(Privilege::VIEW_INVESTIGATIONS), qint64(134217728));

        // Walks the privileges and not the bits, so the result is in declaration order and bits
        // without a privilege drop out.
        const auto granted = [](qint64 mask) {
            QList<Privilege> result;
            for (Privilege privilege : Enums::values<Privilege>()) {
                if (mask & privilegeBit(privilege))
                    result << privilege;
            }
            return result;
        };
        // 2 | 4 sets bits 1 and 2, the codes of BACKUP and RESTORE.
        QCOMPARE(granted(2 | 4), (QList<Privilege>{Privilege::BACKUP, Privilege::RESTORE}));
        QVERIFY(granted(0).isEmpty());
        // Bits 0 and 7 to 10 belong to no privilege.
        QVERIFY(granted(1 | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEnumerationKinds)
#include "tst_enumeration_kinds.moc"
