/*
 * Checks the strings and the displayed mark that belong to the tip constants. The tests walk the
 * values from Enums::values, rebuild the expected preference key or text key out of the constant's
 * own name with a local camel-case helper, and compare it with what the program returns. The last
 * test drives the mark through its setter and getter.
 */
#include "enumeration/Tip.h"

#include <QSet>
#include <QTest>

namespace {

// "RIGHT_CLICK_ON_PATIENT_VISIT" -> "rightClickOnPatientVisit".
QString lowerCamelCase(const QString& constantName)
{
    // Lower-casing comes first, so only the initials of later words are raised again: ADD_USER
    // splits into add and user and gives addUser. Splitting empty text still yields one empty
    // element, so first() is valid.
    const QStringList words = constantName.toLower().split(QLatin1Char('_'));
    QString result = words.first();
    for (qsizetype i = 1; i < words.size(); ++i)
        result += words.at(i).left(1).toUpper() + words.at(i).mid(1);
    return result;
}

} // namespace

class TestTip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constantsInOrder()
    {
        const QList<Tip> tips = Enums::values<Tip>();
        QCOMPARE(tips.size(), 19);
        QCOMPARE(tips.first(), Tip::ALWAYS_BACKUP);
        QCOMPARE(tips.last(), Tip::GETTING_STARTED_GUIDE);
        QCOMPARE(Enums::valueOf<Tip>(QStringLiteral("DEFAULT_USERNAME_AND_PASSWORD")),
                 Tip::DEFAULT_USERNAME_AND_PASSWORD);
    }

    // The preference keys outlive the program, so their spelling is part of its interface.
    void preferenceKeysFollowTheConstantNames()
    {
        QSet<QString> seen;
        for (Tip tip : Enums::values<Tip>()) {
            const QString key = preferenceKey(tip);
            QCOMPARE(key, QStringLiteral("cliniveron.") + lowerCamelCase(Enums::name(tip)));
            // Two tips with one key would share a stored preference.
            QVERIFY2(!seen.contains(key), qPrintable(key));
            seen.insert(key);
        }
        QCOMPARE(preferenceKey(Tip::RIGHT_CLICK_ON_PATIENT_VISIT),
                 QStringLiteral("cliniveron.rightClickOnPatientVisit"));
    }

    void textKeys()
    {
        for (Tip tip : Enums::values<Tip>()) {
            if (tip == Tip::GETTING_STARTED_GUIDE) {
                // This tip has no text key, so the loop must skip the dereference below.
                QVERIFY(!textKey(tip));
                continue;
            }
            QVERIFY(textKey(tip));
            QCOMPARE(value(*textKey(tip)), lowerCamelCase(Enums::name(tip)) + QStringLiteral("Tip"));
        }
    }

    void displayedMarkIsSetOnlyByItsSetter()
    {
        // Needs a start with no mark set; the test clears its own mark at the end.
        for (Tip tip : Enums::values<Tip>())
            QVERIFY(!tipDisplayed(tip));
        tipDisplayed(Tip::TEMPLATES, true);
        QVERIFY(tipDisplayed(Tip::TEMPLATES));
        QVERIFY(!tipDisplayed(Tip::ADD_USER));
        tipDisplayed(Tip::TEMPLATES, false);
        QVERIFY(!tipDisplayed(Tip::TEMPLATES));
    }
};

QTEST_GUILESS_MAIN(TestTip)
#include "tst_tip.moc"
