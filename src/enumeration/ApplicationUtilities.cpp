/*
 * Finds display texts in the text bundles supplied by ProgramEnvironment and UTF8Control. One path
 * goes from a key to the current bundle's text, with a visible marker in place of a text that is
 * not found. The other goes backwards: it searches the English bundle and its parents for the key
 * of a given English text, then reads that key from the bundle of the requested locale. The two
 * paths treat a missing text differently, since the first returns the marker and the second
 * throws.
 */
#include "enumeration/ApplicationUtilities.h"

#include "utility/ProgramEnvironment.h"
#include "utility/UTF8Control.h"

#include <QLocale>
#include <QSet>

namespace {

// The one place for the bundle's base name, used both to load the locale's bundle and to name it
// in the exception.
QString textBaseName()
{
    return QStringLiteral("text");
}

} // namespace

namespace ApplicationUtilities {

QString text(TextKey key)
{
    const QString name = value(key);
    // The shared pointer is kept in a local so that the bundle stays alive for the whole lookup,
    // even if another one becomes current meanwhile.
    const std::shared_ptr<const TextBundle> bundle = ProgramEnvironment::textBundle();
    if (bundle) {
        if (std::optional<QString> found = bundle->find(name))
            return *found;
    }
    // The marker makes a missing text visible on screen without stopping the program: a key named
    // food would show as !?food!?.
    return QStringLiteral("!?") + name + QStringLiteral("!?");
}

std::optional<QString> text(std::optional<TextKey> key)
{
    if (!key)
        return std::nullopt;
    // Dereferencing selects the overload for a plain key, so a key without a text gives the marker
    // here too; none comes back only for no key.
    return text(*key);
}

std::optional<QString> localizedTextForReport(const std::optional<QString>& text, const QLocale& locale)
{
    if (!text)
        return std::nullopt;
    const std::shared_ptr<const TextBundle> english = ProgramEnvironment::defaultTextBundle();
    std::optional<QString> matchedKey;
    // Keys already tried. A key defined again in a child bundle can be listed by its parent too,
    // and there is no need to look it up twice.
    QSet<QString> seen;
    // Goes from the English bundle up through its parents and stops at the first match, so when
    // several keys share one English text, the earliest in this order decides which translation is
    // used.
    for (const TextBundle* bundle = english.get(); bundle != nullptr && !matchedKey;
         bundle = bundle->parent().get()) {
        for (const QString& key : bundle->keys()) {
            if (seen.contains(key))
                continue;
            seen.insert(key);
            // The lookup starts at the English bundle even for keys listed by a parent, so the
            // comparison uses the text that is in effect for English. The given text is known to
            // be present here, so a lookup that finds nothing cannot match. The comparison is
            // exact, including case and blanks.
            if (english->find(key) == text) {
                matchedKey = key;
                break;
            }
        }
    }
    // A text that is no known English text ends here, before the locale's bundle is asked for.
    if (!matchedKey)
        return std::nullopt;
    const std::shared_ptr<const TextBundle> target = UTF8Control::bundle(textBaseName(), locale);
    std::optional<QString> found = target->find(*matchedKey);
    // A matched key without a text in the target bundle is raised as an error, which lets the
    // caller tell it from a text that matched no key at all.
    if (!found)
        throw MissingResourceException(QStringLiteral("Can't find resource for bundle %1, key %2")
                                           .arg(textBaseName(), *matchedKey),
                                       textBaseName(), *matchedKey);
    return found;
}

} // namespace ApplicationUtilities
