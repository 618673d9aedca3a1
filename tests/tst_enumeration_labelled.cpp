/*
 * Checks that twelve enumerations with a value text and a translatable label follow the same
 * rules. A template runs the generic operations on each constant of a type and stores the results
 * in a plain struct, which travels through a test data column to one slot that compares it with
 * literal lists. The snapshots are taken while the table is built, so the shared text bundle has
 * to be cleared before that point. Further tests swap bundles to show that labels follow them, and
 * probe lookups with near misses.
 */
#include "bean/ApplicationState.h"
#include "enumeration/AllergyType.h"
#include "enumeration/BloodGlucoseLevelUnit.h"
#include "enumeration/Gender.h"
#include "enumeration/HeightUnit.h"
#include "enumeration/InvestigationType.h"
#include "enumeration/MaritalStatus.h"
#include "enumeration/MedicineConcentrationUnit.h"
#include "enumeration/MedicineForm.h"
#include "enumeration/OxygenSaturationUnit.h"
#include "enumeration/PulseRateType.h"
#include "enumeration/TemperatureUnit.h"
#include "enumeration/WeightUnit.h"

#include <QTest>

namespace {

// What one labelled enumeration shows through its generic operations, taken
// while no text bundle is loaded.
struct LabelledSnapshot {
    // Comes from the traits of the type and is compared with the row tag, as in
    // enumeration.Gender.
    QString qualifiedName;
    QStringList names;
    QStringList values;
    // Holds the names of the TextKey constants, not the texts they lead to.
    QStringList keys;
    QStringList labels;
    QList<int> ordinals;
    // Both lookup lists equal ordinals when each constant is found again as itself. A constant
    // that shares its value text with another would show up as a wrong ordinal.
    QList<int> ordinalsByName;  // valueOf(name) of each constant
    QList<int> ordinalsByValue; // fromValue(value) of each constant, -1 when none
};

// Fills the lists in one pass, so the same index in each of them belongs to the same constant. The
// type E has to offer value, textKey and label as well as its traits.
template <typename E>
LabelledSnapshot snapshot()
{
    LabelledSnapshot result;
    const std::string_view qualifiedName = EnumTraits<E>::qualifiedName;
    // The size is passed along because a string_view need not end in a null character.
    result.qualifiedName = QString::fromLatin1(qualifiedName.data(), static_cast<qsizetype>(qualifiedName.size()));
    for (E constant : Enums::values<E>()) {
        result.names << Enums::name(constant);
        result.values << value(constant);
        result.keys << Enums::name(textKey(constant));
        result.labels << label(constant);
        result.ordinals << Enums::ordinal(constant);
        result.ordinalsByName << Enums::ordinal(Enums::valueOf<E>(Enums::name(constant)));
        const std::optional<E> byValue = Enums::fromValue<E>(value(constant));
        result.ordinalsByValue << (byValue ? Enums::ordinal(*byValue) : -1);
    }
    return result;
}

// The optional parent is where a key is looked up when texts lacks it, as
// labelFollowsCurrentBundle shows.
std::shared_ptr<const TextBundle> bundle(const QHash<QString, QString>& texts,
                                         std::shared_ptr<const TextBundle> parent = nullptr)
{
    return std::make_shared<TextBundle>(texts, QStringList(texts.keys()), std::move(parent));
}

// Gives the ordinals expected of count constants: 3 yields 0, 1, 2, and 0 yields an empty list.
QList<int> upTo(int count)
{
    QList<int> result;
    for (int i = 0; i < count; ++i)
        result << i;
    return result;
}

} // namespace

// Lets the struct be stored in a QVariant, which test data columns need. The macro specializes a
// Qt template, so it stands outside the unnamed namespace and ahead of the first use in addColumn.
Q_DECLARE_METATYPE(LabelledSnapshot)

class TestEnumerationLabelled : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test builds the table of a slot before it calls init for the first row. Clearing the
    // bundle here as well means that the snapshots of constants_data are taken without one.
    void initTestCase() { ApplicationState::textBundle(nullptr); }
    void init() { ApplicationState::textBundle(nullptr); }
    void cleanup() { ApplicationState::textBundle(nullptr); }

    // The tag of each row has to be the exact type name, since constants builds the expected
    // qualified name from it.
    void constants_data()
    {
        QTest::addColumn<LabelledSnapshot>("actual");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("OxygenSaturationUnit") << snapshot<OxygenSaturationUnit>()
            << QStringList{"MILLIGRAMS_PER_LITRE", "PARTS_PER_MILLION"}
            << QStringList{"Milligrams Per Litre", "Parts Per Million"}
            << QStringList{"milligramsPerLitre", "partsPerMillion"};
        QTest::newRow("MedicineConcentrationUnit") << snapshot<MedicineConcentrationUnit>()
            << QStringList{"MILLIGRAM", "MICROGRAM", "GRAM"}
            << QStringList{"Milligram", "Microgram", "Gram"}
            << QStringList{"milligram", "microgram", "gram"};
        // The constant is spelt LITERE while its value text and key say Litre. The three spellings
        // are pinned separately, so changing one does not carry over to the others.
        QTest::newRow("BloodGlucoseLevelUnit") << snapshot<BloodGlucoseLevelUnit>()
            << QStringList{"MILLIGRAMS_PER_DECILITRE", "MILLIMOLES_PER_LITERE"}
            << QStringList{"Milligrams Per Decilitre", "Millimoles Per Litre"}
            << QStringList{"milligramsPerDecilitre", "millimolesPerLitre"};
        QTest::newRow("PulseRateType") << snapshot<PulseRateType>()
            << QStringList{"REGULAR", "IRREGULAR"}
            << QStringList{"Regular", "Irregular"}
            << QStringList{"regular", "irregular"};
        QTest::newRow("TemperatureUnit") << snapshot<TemperatureUnit>()
            << QStringList{"CELSIUS", "FAHRENHEIT"}
            << QStringList{"Celsius", "Fahrenheit"}
            << QStringList{"celsius", "fahrenheit"};
        QTest::newRow("HeightUnit") << snapshot<HeightUnit>()
            << QStringList{"CENTIMETER", "METER", "INCH", "FEET"}
            << QStringList{"Centimeter", "Meter", "Inch", "Feet"}
            << QStringList{"centimeter", "meter", "inch", "feet"};
        QTest::newRow("Gender") << snapshot<Gender>()
            << QStringList{"MALE", "FEMALE"}
            << QStringList{"Male", "Female"}
            << QStringList{"male", "female"};
        QTest::newRow("MaritalStatus") << snapshot<MaritalStatus>()
            << QStringList{"SINGLE", "ENGAGED", "MARRIED", "DIVORCED", "WIDOWED"}
            << QStringList{"Single", "Engaged", "Married", "Divorced", "Widowed"}
            << QStringList{"single", "engaged", "married", "divorced", "widowed"};
        QTest::newRow("WeightUnit") << snapshot<WeightUnit>()
            << QStringList{"KILOGRAM", "POUND"}
            << QStringList{"Kilogram", "Pound"}
            << QStringList{"kilogram", "pound"};
        QTest::newRow("MedicineForm") << snapshot<MedicineForm>()
            << QStringList{"TABLET", "CAPSULE", "DRINK", "CREAM", "OINTMENT", "AEROSOL", "PATCH"}
            << QStringList{"Tablet", "Capsule", "Drink", "Cream", "Ointment", "Aerosol", "Patch"}
            << QStringList{"tablet", "capsule", "drink", "cream", "ointment", "aerosol", "patch"};
        QTest::newRow("AllergyType") << snapshot<AllergyType>()
            << QStringList{"MEDICATION", "FOOD", "ENVIRONMENT"}
            << QStringList{"Medication", "Food", "Environment"}
            << QStringList{"medication", "food", "environment"};
        QTest::newRow("InvestigationType") << snapshot<InvestigationType>()
            << QStringList{"LABORATORY", "RADIOLOGY"}
            << QStringList{"Laboratory", "Radiology"}
            << QStringList{"laboratory", "radiology"};
    }

    // Names, order, value texts and keys as the records and bundles expect
    // them; every constant is found again by its name and by its value, and
    // without a bundle every label is the missing-text marker.
    void constants()
    {
        QFETCH(LabelledSnapshot, actual);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QStringList, keys);

        QCOMPARE(actual.qualifiedName, QStringLiteral("enumeration.") + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(actual.names, names);
        QCOMPARE(actual.values, values);
        QCOMPARE(actual.keys, keys);
        // The expected labels are derived from the keys, so the key male demands the label
        // !?male!?.
        QStringList markers;
        for (const QString& key : keys)
            markers << QStringLiteral("!?") + key + QStringLiteral("!?");
        QCOMPARE(actual.labels, markers);
        // The number of expected names sets the length: five names for MaritalStatus demand the
        // ordinals 0 to 4 in all three lists.
        QCOMPARE(actual.ordinals, upTo(names.size()));
        QCOMPARE(actual.ordinalsByName, upTo(names.size()));
        QCOMPARE(actual.ordinalsByValue, upTo(names.size()));
    }

    // Shows that a label is looked up at each call: replacing the bundle changes the next result
    // without any other step.
    void labelFollowsCurrentBundle()
    {
        ApplicationState::textBundle(bundle({{"pound", "Pound"}, {"celsius", "Celsius"}}));
        QCOMPARE(label(WeightUnit::POUND), QStringLiteral("Pound"));
        QCOMPARE(label(WeightUnit::KILOGRAM), QStringLiteral("!?kilogram!?"));

        ApplicationState::textBundle(bundle({{"pound", QStringLiteral("رطل")}}));
        QCOMPARE(label(WeightUnit::POUND), QStringLiteral("رطل"));
        // A new bundle replaces the former one as a whole, so the text for celsius is gone
        // although the bundle before had it.
        QCOMPARE(label(TemperatureUnit::CELSIUS), QStringLiteral("!?celsius!?"));
        // The value text stays English under the Arabic bundle, which keeps stored values
        // independent of the language.
        QCOMPARE(value(WeightUnit::POUND), QStringLiteral("Pound"));

        // The inner bundle is the parent of an empty one, so the text can come from the parent
        // alone.
        ApplicationState::textBundle(bundle({}, bundle({{"celsius", "Celsius"}})));
        QCOMPARE(label(TemperatureUnit::CELSIUS), QStringLiteral("Celsius"));
    }

    // The lookup has to accept the name exactly as declared and reject the usual spelling.
    // Renaming the constant would break callers that pass its name as text.
    void constantNameSpeltLitere()
    {
        QCOMPARE(Enums::valueOf<BloodGlucoseLevelUnit>(QStringLiteral("MILLIMOLES_PER_LITERE")),
                 BloodGlucoseLevelUnit::MILLIMOLES_PER_LITERE);
        QCOMPARE(Enums::ordinal(BloodGlucoseLevelUnit::MILLIMOLES_PER_LITERE), 1);
        try {
            Enums::valueOf<BloodGlucoseLevelUnit>(QStringLiteral("MILLIMOLES_PER_LITRE"));
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()),
                     QStringLiteral("No enum constant enumeration.BloodGlucoseLevelUnit.MILLIMOLES_PER_LITRE"));
        }
    }

    // The ordinals 0 and 6 are the two ends of the seven medicine forms, and -1 stands for no
    // match.
    void lookupByValueIsExact_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("ordinal");
        QTest::newRow("exact") << "Tablet" << 0;
        QTest::newRow("last") << "Patch" << 6;
        QTest::newRow("letter case") << "tablet" << -1;
        QTest::newRow("trailing blank") << "Tablet " << -1;
        QTest::newRow("constant name") << "TABLET" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void lookupByValueIsExact()
    {
        QFETCH(QString, stored);
        QFETCH(int, ordinal);
        const std::optional<MedicineForm> found = Enums::fromValue<MedicineForm>(stored);
        // The optional is turned into an ordinal so that hits and misses share one comparison:
        // Patch gives 6, tablet gives -1.
        QCOMPARE(found ? Enums::ordinal(*found) : -1, ordinal);
    }
};

QTEST_GUILESS_MAIN(TestEnumerationLabelled)
#include "tst_enumeration_labelled.moc"
