/*
 * Checks that the static fields of Text hold the texts of the bundle that was current at the last
 * Text::initialize. A test picks a bundle through ApplicationState::textBundle, or a default
 * locale for loadText, refills the fields and compares them with what a function gives for the
 * same keys. Bundle and fields are shared by the whole process, and cleanup resets the bundle and
 * the locale but not the fields, so a test of the unfilled state works only in first place.
 */
#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "operation/ApplicationUtilitiesText.h"
#include "utility/UTF8Control.h"

#include <QLocale>
#include <QtTest>

#include <functional>

namespace {

// The keys whose field differs from what expected gives for the key.
QStringList fieldsDifferingFrom(const std::function<std::optional<QString>(TextKey)>& expected)
{
    QStringList differing;
// The key list expands this once per key, with identifier naming both the field and the
// enumerator. The string is passed separately because the two can differ: delete_ has the key
// delete.
#define CLINIVERON_TEXT_FIELD_CHECK(identifier, key) \
    if (Text::identifier != expected(TextKey::identifier)) \
        differing.append(QStringLiteral(key));
    CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_FIELD_CHECK)
#undef CLINIVERON_TEXT_FIELD_CHECK
    return differing;
}

// Stands for the state before any initialize, when the fields are empty optionals rather than
// markers.
std::optional<QString> none(TextKey)
{
    return std::nullopt;
}

// Builds the marker from the key's string, so TextKey::delete_ gives !?delete!? without the
// underscore.
std::optional<QString> marker(TextKey key)
{
    return QStringLiteral("!?") + value(key) + QStringLiteral("!?");
}

// Looks the key up in the bundle that is current at the time of the call, whereas a field keeps
// what the last initialize put there.
std::optional<QString> currentText(TextKey key)
{
    return ApplicationUtilities::text(key);
}

} // namespace

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    // Must run first: nothing has initialised the holder yet.
    void everyFieldIsNoneBeforeTheFirstInitialize();
    void initializeWithoutBundleFillsMarkers();
    void initializeFollowsTheCurrentBundle();
    void secondInitializeKeepsEqualTexts();
    void keyMissingFromTheBundleKeepsItsMarker();
    void loadTextRefillsTheHolder();
};

void TextTest::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationState::textBundle(nullptr);
}

void TextTest::everyFieldIsNoneBeforeTheFirstInitialize()
{
    QCOMPARE(fieldsDifferingFrom(none), QStringList());
}

void TextTest::initializeWithoutBundleFillsMarkers()
{
    ApplicationState::textBundle(nullptr);
    Text::initialize();
    QCOMPARE(Text::ok, std::optional<QString>(QStringLiteral("!?ok!?")));
    QCOMPARE(Text::delete_, std::optional<QString>(QStringLiteral("!?delete!?")));
    QCOMPARE(fieldsDifferingFrom(marker), QStringList());
}

void TextTest::initializeFollowsTheCurrentBundle()
{
    ApplicationState::textBundle(UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English)));
    Text::initialize();
    QCOMPARE(Text::cancel, std::optional<QString>(QStringLiteral("Cancel")));
    QCOMPARE(Text::ok, std::optional<QString>(QStringLiteral("OK")));
    QCOMPARE(Text::template_, std::optional<QString>(QStringLiteral("Template")));
    QCOMPARE(fieldsDifferingFrom(currentText), QStringList());

    ApplicationState::textBundle(UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::Arabic)));
    // Fields keep the last initialize's texts until the next one.
    QCOMPARE(Text::cancel, std::optional<QString>(QStringLiteral("Cancel")));
    Text::initialize();
    QCOMPARE(Text::cancel, std::optional<QString>(QString::fromUtf8("إلغاء")));
    QCOMPARE(Text::ok, std::optional<QString>(QString::fromUtf8("موافق")));
    QCOMPARE(fieldsDifferingFrom(currentText), QStringList());
}

void TextTest::secondInitializeKeepsEqualTexts()
{
    ApplicationState::textBundle(UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::Arabic)));
    Text::initialize();
    const std::optional<QString> patient = Text::patient;
    Text::initialize();
    QCOMPARE(Text::patient, patient);
    QCOMPARE(fieldsDifferingFrom(currentText), QStringList());
}

void TextTest::keyMissingFromTheBundleKeepsItsMarker()
{
    // The bundle defines one key, so filling from it has to mix a real text with markers.
    ApplicationState::textBundle(UTF8Control::bundleFromText(QStringLiteral("cancel=Cancel\n")));
    Text::initialize();
    QCOMPARE(Text::cancel, std::optional<QString>(QStringLiteral("Cancel")));
    QCOMPARE(Text::ok, std::optional<QString>(QStringLiteral("!?ok!?")));
    QCOMPARE(Text::user, std::optional<QString>(QStringLiteral("!?user!?")));
}

void TextTest::loadTextRefillsTheHolder()
{
    // No Text::initialize follows loadText here: loadText has to set the bundle and refill the
    // fields itself.
    QLocale::setDefault(QLocale(QLocale::Arabic));
    ApplicationUtilities::loadText();
    QCOMPARE(Text::male, std::optional<QString>(QString::fromUtf8("ذكر")));
    QLocale::setDefault(QLocale(QLocale::English));
    ApplicationUtilities::loadText();
    QCOMPARE(Text::male, std::optional<QString>(QStringLiteral("Male")));

    // A failed load changes neither the bundle nor the holder.
    QLocale::setDefault(QLocale(QLocale::French));
    // French has no bundle and, being the default locale as well, leaves no other locale to fall
    // back on.
    QVERIFY_THROWS_EXCEPTION(MissingResourceException, ApplicationUtilities::loadText());
    QCOMPARE(Text::male, std::optional<QString>(QStringLiteral("Male")));
    QCOMPARE(ApplicationUtilities::text(TextKey::male), QStringLiteral("Male"));
}

QTEST_GUILESS_MAIN(TextTest)
#include "tst_text.moc"
