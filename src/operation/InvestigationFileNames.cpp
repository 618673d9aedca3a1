/*
 * Builds a file name from an investigation's date and name, the stored file's extension and, where
 * needed, a running number and a candidate mark. Record text is cleaned first; the marks and the
 * extension form a tail, and the base is cut to the room the tail leaves. Only the taken names are
 * kept between calls, so a caller whose name is refused asks again with a higher candidate.
 */
#include "operation/InvestigationFileNames.h"

#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"

namespace {

const QString removedCharacters = QStringLiteral("*?/\\|:[]=+<>;\"^");

// Extensions longer than this would squeeze the base out of the name.
constexpr int longestExtension = 200;

// Characters are dropped, not replaced: "a/b: c" becomes "ab c". Dots and spaces stay.
QString cleaned(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7F || removedCharacters.contains(character))
            continue;
        result.append(character);
    }
    return result;
}

// The longest start of the text within both limits, never splitting a
// surrogate pair.
QString cut(const QString& text, int characters, int bytes)
{
    if (characters <= 0 || bytes <= 0)
        return QString();
    int end = 0;
    int usedBytes = 0;
    while (end < text.size()) {
        const int width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int characterBytes = text.mid(end, width).toUtf8().size();
        // Both limits are tested before the character is added: "ééé" with 5 bytes allowed stops
        // at 4, after two characters.
        if (end + width > characters || usedBytes + characterBytes > bytes)
            break;
        usedBytes += characterBytes;
        end += width;
    }
    return text.left(end);
}

} // namespace

QString InvestigationFileNames::base(const Investigation& investigation)
{
    QString date;
    if (investigation.creationDate)
        date = investigation.creationDate->toString(QStringLiteral("yyyy-MM-dd"));
    const QString name = cleaned(investigation.name.value_or(QString()));
    // An invalid date formats as an empty string, so it counts as no date.
    if (date.isEmpty())
        return name.isEmpty() ? QString::number(investigation.investigationId.value_or(0)) : name;
    // A nameless investigation keeps the separator, as every other one does.
    return date + QStringLiteral(" - ") + name;
}

std::optional<QString> InvestigationFileNames::extension(const InvestigationFile& file)
{
    if (!file.fileName)
        return std::nullopt;
    // Only the last dot counts: "scan.tar.gz" gives "gz", while "scan." leaves nothing and gives
    // none.
    const int dot = file.fileName->lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = cleaned(file.fileName->mid(dot + 1));
    if (extension.isEmpty() || extension.size() > longestExtension
        || extension.toUtf8().size() > longestExtension)
        return std::nullopt;
    return extension;
}

QString InvestigationFileNames::name(const Investigation& investigation, const InvestigationFile& file, int number,
                                     bool severalFiles, int candidate)
{
    QString tail;
    if (severalFiles)
        tail += QString::number(number);
    if (candidate > 1)
        tail += QStringLiteral(" (%1)").arg(candidate);
    if (const std::optional<QString> extension = InvestigationFileNames::extension(file))
        tail += QLatin1Char('.') + *extension;
    // The tail is measured first: "2 (3).pdf" takes 9 characters and 9 bytes, which leaves 246 of
    // each for the base.
    const QString start = cut(base(investigation), maximumNameLength - static_cast<int>(tail.size()),
                              maximumNameLength - static_cast<int>(tail.toUtf8().size()));
    return start + tail;
}

bool InvestigationFileNames::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool InvestigationFileNames::take(const QString& name)
{
    // The comparison is exact, so "A.pdf" and "a.pdf" are two different names here.
    if (m_taken.contains(name))
        return false;
    m_taken.insert(name);
    return true;
}
