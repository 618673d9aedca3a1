/*
 * Finds the text bundle for a base name and a locale, building it from properties text on first
 * request. A lookup registers the compiled-in resources, takes the cache lock and builds the chain
 * from the plain base name towards the most specific name, so each bundle is made with its
 * finished parent. On a cache miss the bytes are decoded, joined into logical lines, split into
 * key and text, and only then unescaped. The lock is held throughout, file reads included.
 */
#include "utility/UTF8Control.h"
#include "utility/Resources.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <mutex>

namespace {

bool isBlank(QChar c)
{
    // Narrower than QChar::isSpace(), so a no-break space stays part of the key or text.
    return c == u' ' || c == u'\t' || c == u'\f';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Joins continued lines and drops comments and blank lines, following the
// line rules of java.util.Properties (as of Java 9) so that a bundle reads
// the same here as in any standard properties reader.
QStringList logicalLines(const QString& text)
{
    // One pass over the characters, with the flags below as its state. Escapes stay in the
    // returned lines, because parseProperties still has to tell an escaped separator from a real
    // one.
    QStringList lines;
    QString line;
    bool skipBlanks = true;     // at the start of a natural line
    bool continuing = false;    // that natural line continues a logical one
    // Whether the run of backslashes just before the current character is odd. Two in a row are an
    // escaped backslash and leave this false, so such a line ends normally.
    bool oddBackslashes = false;
    bool inComment = false;
    bool skipLineFeed = false;  // a CR just ended a continued line

    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        // Backslashes are not tracked in here, which is why a comment ending in one does not
        // continue.
        if (inComment) {
            if (isLineEnd(c)) {
                inComment = false;
                skipBlanks = true;
            }
            continue;
        }
        // Without this, the LF of a CRLF would pass for an empty line and end the continued entry
        // early.
        if (skipLineFeed) {
            skipLineFeed = false;
            if (c == u'\n')
                continue;
        }
        if (skipBlanks) {
            if (isBlank(c))
                continue;
            // Empty lines between entries are skipped; an empty line right
            // after a continuation ends the entry instead.
            if (!continuing && isLineEnd(c))
                continue;
            skipBlanks = false;
            continuing = false;
        }
        // A comment can only begin while the logical line is still empty,
        // so a continued line that starts with '#' is text.
        if (line.isEmpty() && (c == u'#' || c == u'!')) {
            inComment = true;
            continue;
        }
        if (!isLineEnd(c)) {
            line.append(c);
            oddBackslashes = c == u'\\' ? !oddBackslashes : false;
            continue;
        }
        // Reached when a line holding just a backslash is followed by an empty line: the chop left
        // nothing, so there is no entry to add.
        if (line.isEmpty()) {
            skipBlanks = true;
            continue;
        }
        // Drops the backslash and lets the next line's leading blanks be skipped: "a=x\" followed
        // by "  y" gives "a=xy".
        if (oddBackslashes && i + 1 < length) {
            line.chop(1);
            skipBlanks = true;
            continuing = true;
            oddBackslashes = false;
            skipLineFeed = c == u'\r';
            continue;
        }
        // This line end was the last character, so nothing follows to continue with; the backslash
        // is dropped all the same.
        if (oddBackslashes)
            line.chop(1);
        lines.append(line);
        line.clear();
        skipBlanks = true;
        continuing = false;
        oddBackslashes = false;
    }
    // A text that stops without a line end still yields its last entry.
    if (!inComment && !line.isEmpty()) {
        if (oddBackslashes)
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

int hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

QString unescape(QStringView text)
{
    QString result;
    // An escape is never shorter than what it stands for, so the source length is an upper bound.
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c != u'\\') {
            result.append(c);
            continue;
        }
        if (++i >= text.size())
            break; // a lone trailing backslash stands for nothing
        c = text[i];
        if (c == u'u') {
            // Here i is at the "u", so at least five characters must remain. The exception carries
            // no resource name, since this function does not know it; newBundle adds it.
            if (text.size() - i <= 4)
                throw ResourceReadException(QStringLiteral("Malformed \\uxxxx encoding."), QString());
            char16_t unit = 0;
            for (int digit = 1; digit <= 4; ++digit) {
                const int value = hexDigitValue(text[i + digit]);
                if (value < 0)
                    throw ResourceReadException(QStringLiteral("Malformed \\uxxxx encoding."), QString());
                // Each digit shifts in four bits: "00e9" runs through 0, 0, 0xe and 0xe9. A
                // character beyond 16 bits takes two escapes, a surrogate pair, whose halves are
                // appended one after the other.
                unit = static_cast<char16_t>((unit << 4) | value);
            }
            i += 4;
            result.append(QChar(unit));
        } else if (c == u't') {
            result.append(u'\t');
        } else if (c == u'n') {
            result.append(u'\n');
        } else if (c == u'r') {
            result.append(u'\r');
        } else if (c == u'f') {
            result.append(u'\f');
        } else {
            // This also resolves escaped separators, blanks and backslashes: "\=" becomes "=".
            result.append(c);
        }
    }
    return result;
}

QString languageCode(const QLocale& locale)
{
    // Qt's code for the C locale is "C", which would otherwise lead to a candidate such as
    // "text_C".
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    return QLocale::languageToCode(locale.language());
}

QString countryCode(const QLocale& locale)
{
    // A country counts only together with a language; localeName relies on this when it joins the
    // two.
    if (languageCode(locale).isEmpty() || locale.territory() == QLocale::AnyTerritory)
        return QString();
    return QLocale::territoryToCode(locale.territory());
}

QString localeName(const QLocale& locale)
{
    const QString language = languageCode(locale);
    const QString country = countryCode(locale);
    return country.isEmpty() ? language : language + u'_' + country;
}

// Every bundle read in this process, by resource root and bundle name, with
// its parent chain; a null entry remembers that the resource does not exist.
struct BundleCache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const TextBundle>> bundles;
};

BundleCache& bundleCache()
{
    // Built on first use, so a bundle can be requested while other static objects are still being
    // initialised.
    static BundleCache cache;
    return cache;
}

// The chain for the locale's candidates, or none; the caller holds the lock.
std::shared_ptr<const TextBundle> findChain(BundleCache& cache, const QString& baseName,
                                            const QLocale& locale, const QString& resourceRoot)
{
    const QStringList candidates = UTF8Control::candidateBundleNames(baseName, locale);
    // The less specific bundles are the parents of the more specific ones,
    // and a bundle is immutable once made, so the chain is built from its
    // least specific end. The candidates after a given name are always the
    // same, so caching each name with its chain is exact.
    std::shared_ptr<const TextBundle> chain;
    // For "text" and en_US this visits "text", "text_en" and "text_en_US".
    for (auto name = candidates.crbegin(); name != candidates.crend(); ++name) {
        // The line feed keeps root and name apart; joined directly, root ":/a" with "b" and root
        // ":/" with "ab" would share a key.
        const QString cacheKey = resourceRoot + u'\n' + *name;
        std::shared_ptr<const TextBundle> bundle;
        const auto cached = cache.bundles.constFind(cacheKey);
        if (cached != cache.bundles.constEnd()) {
            bundle = *cached;
        } else {
            // If this throws, nothing is cached for the name and the next request reads it again.
            // A null result is cached, so a resource that appears later stays unseen in this
            // process.
            bundle = UTF8Control().newBundle(*name, resourceRoot, chain);
            cache.bundles.insert(cacheKey, bundle);
        }
        // A missing level is bridged: without "text_en", the parent of "text_en_US" is "text".
        if (bundle)
            chain = bundle;
    }
    return chain;
}

} // namespace

MissingResourceException::MissingResourceException(const QString& message, QString bundleName, QString key)
    : std::runtime_error(message.toStdString())
    , m_bundleName(std::move(bundleName))
    , m_key(std::move(key))
{
}

ResourceReadException::ResourceReadException(const QString& message, QString resourceName)
    : std::runtime_error((resourceName.isEmpty() ? message : resourceName + QStringLiteral(": ") + message)
                             .toStdString())
    , m_resourceName(std::move(resourceName))
{
}

std::shared_ptr<const TextBundle> UTF8Control::bundle(const QString& baseName, const QLocale& locale,
                                                      const QString& resourceRoot)
{
    // Must come before the search: unregistered resources would look absent, and the cache would
    // remember them as such.
    Resources::initialize();

    BundleCache& cache = bundleCache();
    // QMutex is not recursive, so nothing called below may come back through this function.
    const QMutexLocker lock(&cache.mutex);
    std::shared_ptr<const TextBundle> found = findChain(cache, baseName, locale, resourceRoot);
    const QLocale defaultLocale;
    // Each locale's candidates end with the plain base name, so the default locale gets its turn
    // only when that is missing too. If "text" exists, a French request without a French bundle
    // gets "text", not the default locale's "text_de".
    if (!found && locale != defaultLocale)
        found = findChain(cache, baseName, defaultLocale, resourceRoot);
    if (!found) {
        const QString name = localeName(locale);
        throw MissingResourceException(QStringLiteral("Can't find bundle for base name %1, locale %2")
                                           .arg(baseName, name),
                                       name.isEmpty() ? baseName : baseName + u'_' + name, QString());
    }
    return found;
}

QStringList UTF8Control::candidateBundleNames(const QString& baseName, const QLocale& locale)
{
    QStringList names;
    const QString language = languageCode(locale);
    const QString country = countryCode(locale);
    if (!language.isEmpty()) {
        if (!country.isEmpty())
            names.append(baseName + u'_' + language + u'_' + country);
        names.append(baseName + u'_' + language);
    }
    names.append(baseName);
    return names;
}

QString UTF8Control::toResourceName(const QString& bundleName)
{
    QString name = bundleName;
    // The suffix is added after the replacement so that its own dot survives: "help.text" becomes
    // "help/text.properties".
    name.replace(u'.', u'/');
    return name + QStringLiteral(".properties");
}

std::shared_ptr<const TextBundle> UTF8Control::newBundle(const QString& bundleName, const QString& resourceRoot,
                                                         std::shared_ptr<const TextBundle> parent) const
{
    const QString resourceName = toResourceName(bundleName);
    QFile file(resourceRoot + resourceName);
    // Absence is a normal result, which findChain skips; a resource that exists but fails to open
    // throws instead.
    if (!file.exists())
        return nullptr;
    if (!file.open(QIODevice::ReadOnly))
        throw ResourceReadException(file.errorString(), resourceName);
    const QByteArray bytes = file.readAll();
    // readAll() cannot report a failure itself, so without this check a partly read file would be
    // parsed as if complete.
    if (file.error() != QFileDevice::NoError)
        throw ResourceReadException(file.errorString(), resourceName);
    file.close();

    // Stays outside the try block because its exception already names the resource, and the
    // rethrow below would put the name in front a second time.
    QString text = decodeUtf8(bytes, resourceName);
    try {
        PropertiesEntries entries = parseProperties(text);
        return std::make_shared<const TextBundle>(std::move(entries.texts), std::move(entries.keyOrder),
                                                  std::move(parent));
    } catch (const ResourceReadException& failure) {
        throw ResourceReadException(QString::fromStdString(failure.what()), resourceName);
    }
}

QString UTF8Control::decodeUtf8(const QByteArray& bytes, const QString& resourceName)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Invalid bytes do not stop the decoder but come out as replacement characters, so the error
    // flag has to be checked afterwards.
    if (decoder.hasError())
        throw ResourceReadException(QStringLiteral("The text is not valid UTF-8"), resourceName);
    return text;
}

PropertiesEntries UTF8Control::parseProperties(const QString& text)
{
    PropertiesEntries entries;
    for (const QString& line : logicalLines(text)) {
        const qsizetype length = line.size();
        qsizetype keyLength = 0;
        // Starting at the end makes a line without any separator all key, with an empty text.
        qsizetype valueStart = length;
        bool hasSeparator = false;
        bool escaped = false;
        // Finds the end of the key in the still escaped line: "a\=b=c" splits at the second "=",
        // giving the key "a=b" and the text "c".
        for (; keyLength < length; ++keyLength) {
            const QChar c = line[keyLength];
            if (!escaped && (c == u'=' || c == u':')) {
                valueStart = keyLength + 1;
                hasSeparator = true;
                break;
            }
            if (!escaped && isBlank(c)) {
                valueStart = keyLength + 1;
                break;
            }
            escaped = c == u'\\' ? !escaped : false;
        }
        // When a blank ended the key, one separator may still follow. "k = v" gives "v", while in
        // "k = = v" the second "=" already belongs to the text, "= v".
        for (; valueStart < length; ++valueStart) {
            const QChar c = line[valueStart];
            if (isBlank(c))
                continue;
            if (!hasSeparator && (c == u'=' || c == u':')) {
                hasSeparator = true;
                continue;
            }
            break;
        }
        const QString key = unescape(QStringView(line).left(keyLength));
        const QString value = unescape(QStringView(line).mid(valueStart));
        if (!entries.texts.contains(key))
            entries.keyOrder.append(key);
        entries.texts.insert(key, value);
    }
    return entries;
}

std::shared_ptr<const TextBundle> UTF8Control::bundleFromText(const QString& text,
                                                              std::shared_ptr<const TextBundle> parent)
{
    // Bypasses the cache, so each call builds a new bundle, and a malformed escape is reported
    // without a resource name.
    PropertiesEntries entries = parseProperties(text);
    return std::make_shared<const TextBundle>(std::move(entries.texts), std::move(entries.keyOrder),
                                              std::move(parent));
}
