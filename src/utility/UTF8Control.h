#pragma once

#include "utility/TextBundle.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A bundle that no candidate resource provides, neither for the asked
// locale nor for the default one, or a key that a bundle the caller relies
// on does not hold.
class MissingResourceException : public std::runtime_error {
public:
    MissingResourceException(const QString& message, QString bundleName, QString key);

    // The bundle (or base) name the failure is about.
    const QString& bundleName() const { return m_bundleName; }
    // The missing key; empty when the whole bundle is missing.
    const QString& key() const { return m_key; }

private:
    QString m_bundleName;
    QString m_key;
};

// A resource that exists but cannot be read, is not valid UTF-8, or holds a
// malformed \uXXXX escape.
class ResourceReadException : public std::runtime_error {
public:
    ResourceReadException(const QString& message, QString resourceName);

    const QString& resourceName() const { return m_resourceName; }

private:
    QString m_resourceName;
};

// The entries of one properties text: key to text, and the keys in the
// order the text first defines them (a later duplicate replaces the text
// but keeps the first position).
struct PropertiesEntries {
    QHash<QString, QString> texts;
    QStringList keyOrder;
};

// Reads text bundles from UTF-8 properties resources, and finds the bundle
// of a base name and a locale.
//
// A UTF8Control holds no state: a fresh one serves each load. The bundles it
// finds are kept for the life of the process in one cache shared by all
// threads (guarded by a mutex), so each resource is read at most once and
// every later request gets the same immutable bundle.
class UTF8Control {
public:
    // The resources are looked up as resourceRoot + resource name; the
    // program's own live in the Qt resources under ":/". Tests point it at a
    // folder of their own (with a trailing "/").
    static QString defaultResourceRoot() { return QStringLiteral(":/"); }

    // The bundle of the base name for the locale, with its parent chain.
    // The candidates (see candidateBundleNames) are tried from the most
    // specific; when none exists and the locale is not the default one
    // (QLocale()), the search is repeated for the default locale. Throws
    // MissingResourceException when that finds nothing either, and
    // ResourceReadException when a candidate cannot be read. Any thread.
    static std::shared_ptr<const TextBundle> bundle(const QString& baseName, const QLocale& locale,
                                                    const QString& resourceRoot = defaultResourceRoot());

    // base_language_COUNTRY (when the locale has a country), base_language,
    // then base alone; a locale without a language (the C locale) gives only
    // the base name.
    static QStringList candidateBundleNames(const QString& baseName, const QLocale& locale);

    // The bundle name with every "." replaced by "/", then ".properties".
    static QString toResourceName(const QString& bundleName);

    // Reads one bundle: the resource of the bundle name under the root,
    // decoded as UTF-8 and parsed as properties text, with the given parent.
    // None when no such resource exists; ResourceReadException when it
    // exists but cannot be read or decoded. The file is closed either way.
    // Qt opens resources afresh on every call, so there is no reload switch.
    std::shared_ptr<const TextBundle> newBundle(const QString& bundleName, const QString& resourceRoot,
                                                std::shared_ptr<const TextBundle> parent = nullptr) const;

    // Strict UTF-8 decoding (a leading byte-order mark is dropped);
    // ResourceReadException naming the resource on invalid input.
    static QString decodeUtf8(const QByteArray& bytes, const QString& resourceName = QString());

    // Parses properties text: lines end at LF, CR or CRLF; blanks are space,
    // tab and form feed; a line whose first non-blank is '#' or '!' is a
    // comment and never continues; a line ending in an odd number of
    // backslashes continues on the next, whose leading blanks are skipped;
    // the key ends at the first unescaped '=', ':' or blank, after which
    // blanks, at most one '=' or ':' and blanks again are skipped; the rest,
    // trailing blanks included, is the text. Escapes: \t \n \r \f, \uXXXX
    // (one UTF-16 code unit), and a backslash before any other character
    // stands for that character. The last of duplicate keys wins.
    // ResourceReadException on a malformed \uXXXX escape.
    static PropertiesEntries parseProperties(const QString& text);

    // A bundle parsed from in-memory text.
    static std::shared_ptr<const TextBundle> bundleFromText(const QString& text,
                                                            std::shared_ptr<const TextBundle> parent = nullptr);
};
