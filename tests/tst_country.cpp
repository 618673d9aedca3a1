/*
 * Checks the three texts tied to each country constant: the stored name, the label key and the
 * label shown to the user. Two helpers derive the expected stored name and key from the constant's
 * own name, and a small table holds the names that break the rule. Labels come from the text
 * bundle in ApplicationState, which the whole process shares, so it is cleared before and after
 * every test.
 */
#include "bean/ApplicationState.h"
#include "enumeration/Country.h"

#include <QTest>

namespace {

// The stored name a constant's name gives by the naming rule: each word
// capitalised, "and", "of" and "the" in small letters after the first word.
QString storedNameByRule(const QString& constantName)
{
    const QStringList words = constantName.split(QLatin1Char('_'));
    QStringList result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = words.at(i).toLower();
        // DEMOCRATIC_REPUBLIC_OF_THE_CONGO gives "Democratic Republic of the Congo"; the test on i
        // keeps a leading "the" capitalised.
        if (i > 0 && (word == QLatin1String("and") || word == QLatin1String("of") || word == QLatin1String("the")))
            result << word;
        else
            result << word.left(1).toUpper() + word.mid(1);
    }
    return result.join(QLatin1Char(' '));
}

// Unlike the stored name, the key capitalises small words too: BOSNIA_AND_HERZEGOVINA gives
// "bosniaAndHerzegovina".
QString lowerCamelCase(const QString& constantName)
{
    const QStringList words = constantName.split(QLatin1Char('_'));
    QString result = words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i)
        result += words.at(i).left(1).toUpper() + words.at(i).mid(1).toLower();
    return result;
}

// Keyed by constant name. everyCountry() counts the entries it meets, so one that matches no
// constant makes the test fail.
const QHash<QString, QString>& namesOutsideTheRule()
{
    static const QHash<QString, QString> names = {
        {"COTE_D_IVOIRE", "Cote d'Ivoire"},
        {"GUINEA_BISSAU", "Guinea-Bissau"},
        {"SAO_TOME_AND_PRINCIPE", QStringLiteral("Sao Tome and Pr\u00EDncipe")},
        {"TIMOR_LESTE", "Timor-Leste"},
        {"US_VIRGIN_ISLANDS", "U.S. Virgin Islands"},
    };
    return names;
}

// The keys come in the hash's unspecified order, so a test must not depend on it.
std::shared_ptr<const TextBundle> bundle(const QHash<QString, QString>& texts)
{
    return std::make_shared<TextBundle>(texts, QStringList(texts.keys()));
}

} // namespace

class TestCountry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without a bundle a label is its key between "!?" marks, which everyCountry() relies on.
    void init() { ApplicationState::textBundle(nullptr); }
    void cleanup() { ApplicationState::textBundle(nullptr); }

    void countAndEnds()
    {
        const QList<Country> countries = Enums::values<Country>();
        QCOMPARE(countries.size(), 220);
        QCOMPARE(countries.first(), Country::AFGHANISTAN);
        QCOMPARE(countries.last(), Country::ZIMBABWE);
        // Pins a place in the middle: a constant moved from one side of EGYPT to the other leaves
        // the count and both ends as they were.
        QCOMPARE(Enums::ordinal(Country::EGYPT), 58);
    }

    // Every stored name follows from the constant's name (five are written
    // otherwise), every label key is the name in lower camel case, and every
    // constant is found again by its stored name: no two share one.
    void everyCountry()
    {
        int outsideTheRule = 0;
        for (Country country : Enums::values<Country>()) {
            const QString name = Enums::name(country);
            const QString key = lowerCamelCase(name);
            QString expected = storedNameByRule(name);
            if (namesOutsideTheRule().contains(name)) {
                expected = namesOutsideTheRule().value(name);
                ++outsideTheRule;
            }
            QCOMPARE(value(country), expected);
            QCOMPARE(Enums::name(textKey(country)), key);
            QCOMPARE(label(country), QStringLiteral("!?") + key + QStringLiteral("!?"));
            // If two constants shared a stored name, the lookup could return only one of them and
            // the other would fail here.
            QCOMPARE(Enums::fromValue<Country>(value(country)), std::optional<Country>(country));
            QCOMPARE(Enums::valueOf<Country>(name), country);
        }
        QCOMPARE(outsideTheRule, namesOutsideTheRule().size());
    }

    // Writes the expected names out in full, so a mistake in storedNameByRule() cannot hide behind
    // itself.
    void storedNames_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::newRow("and") << value(Country::BOSNIA_AND_HERZEGOVINA) << "Bosnia and Herzegovina"
                             << Enums::name(textKey(Country::BOSNIA_AND_HERZEGOVINA));
        QTest::newRow("of the") << value(Country::DEMOCRATIC_REPUBLIC_OF_THE_CONGO) << "Democratic Republic of the Congo"
                                << Enums::name(textKey(Country::DEMOCRATIC_REPUBLIC_OF_THE_CONGO));
        QTest::newRow("two words") << value(Country::AMERICAN_SAMOA) << "American Samoa"
                                   << Enums::name(textKey(Country::AMERICAN_SAMOA));
        QTest::newRow("apostrophe") << value(Country::COTE_D_IVOIRE) << "Cote d'Ivoire"
                                    << Enums::name(textKey(Country::COTE_D_IVOIRE));
        QTest::newRow("initials") << value(Country::US_VIRGIN_ISLANDS) << "U.S. Virgin Islands"
                                  << Enums::name(textKey(Country::US_VIRGIN_ISLANDS));
        QTest::newRow("accent") << value(Country::SAO_TOME_AND_PRINCIPE) << QStringLiteral("Sao Tome and Pr\u00EDncipe")
                                << Enums::name(textKey(Country::SAO_TOME_AND_PRINCIPE));
    }

    void storedNames()
    {
        QFETCH(QString, actual);
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QCOMPARE(actual, stored);
        // Goes from the stored name back to its constant and derives the key from that. An unknown
        // name makes value() throw, which fails the test.
        QCOMPARE(key, lowerCamelCase(Enums::name(Enums::fromValue<Country>(stored).value())));
    }

    void labelFollowsLanguage()
    {
        ApplicationState::textBundle(bundle({{"egypt", "Egypt"}}));
        QCOMPARE(label(Country::EGYPT), QStringLiteral("Egypt"));
        ApplicationState::textBundle(bundle({{"egypt", QStringLiteral("مصر")}}));
        QCOMPARE(label(Country::EGYPT), QStringLiteral("مصر"));
        // The stored name must not follow the language, or records saved under one language would
        // not be found under another.
        QCOMPARE(value(Country::EGYPT), QStringLiteral("Egypt"));
    }
};

QTEST_GUILESS_MAIN(TestCountry)
#include "tst_country.moc"
