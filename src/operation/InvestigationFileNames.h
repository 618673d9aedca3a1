#pragma once

#include <QSet>
#include <QString>

#include <optional>

struct Investigation;
struct InvestigationFile;

// The names under which the files of investigations are written into a
// folder the user chose. The investigation's name and the file's stored name
// come from records that any client may have sent, so they are cleaned of the
// characters that file systems refuse or that would name another folder, and
// every name is kept to one path component of at most 255 characters and 255
// bytes (the limit of the common Linux and Windows file systems).
//
// One object serves one download: it remembers the names it handed out, so
// two investigations of one day and name never share a file.
class InvestigationFileNames {
public:
    // The longest name, in characters and in UTF-8 bytes.
    static constexpr int maximumNameLength = 255;

    // "yyyy-MM-dd - " and the investigation's name without the characters
    // * ? / \ | : [ ] = + < > ; " ^ (and control characters), which may be
    // empty ("2014-03-05 - "); without a creation date the name alone, or the
    // investigation's key when that is empty too.
    static QString base(const Investigation& investigation);
    // The text after the last dot of the stored file name, cleaned as the
    // base; none when there is no dot or nothing is left. An extension that
    // would leave no room for the base is dropped.
    static std::optional<QString> extension(const InvestigationFile& file);

    // The name for the file: the base (with the running number when the
    // investigation has two or more files), " (k)" for the k-th candidate
    // when candidate > 1, then "." and the extension; the base is cut, never
    // the number, the candidate mark or the extension.
    static QString name(const Investigation& investigation, const InvestigationFile& file, int number,
                        bool severalFiles, int candidate = 1);

    // True when the name is one plain component of a path: not empty, not
    // "." or "..", without a slash, a backslash or a NUL.
    static bool isPlainName(const QString& name);

    // Marks the name as taken in this download; false when it was already.
    bool take(const QString& name);

private:
    QSet<QString> m_taken;
};
