/*
 * Decides whether a text is an acceptable email address, using one shared instance. isValid()
 * splits the text at the last "@" and passes the two parts to isValidUser() and isValidDomain(),
 * and both must agree. A domain is either an IP address in square brackets or a dotted name, which
 * is converted to ASCII first if needed and must end in a plausible top-level domain. The patterns
 * are built on first use and then reused.
 */
#include "utility/EmailValidator.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

// The user part is measured as typed, the domain in its ASCII form.
constexpr int maximumUserLength = 64;
constexpr int maximumDomainLength = 253;

// White space as the address grammar counts it (ASCII only), and the
// characters that an unquoted word may not hold.
#define EMAIL_SPACE " \\t\\n\\x0B\\f\\r"
#define EMAIL_SPECIAL "\\x00-\\x1F\\x7F\\(\\)<>@,;:'\\\\\\\"\\.\\[\\]"
// Any character but a line terminator.
#define EMAIL_ANY "[^\\n\\r\\x{0085}\\x{2028}\\x{2029}]"
// A backslash lets the next character through even if it is otherwise forbidden, as in a\@b.
#define EMAIL_VALID_CHARACTER "(?:\\\\" EMAIL_ANY "|[^" EMAIL_SPACE EMAIL_SPECIAL "])"
// Between double quotes blanks, dots and "@" are allowed, as in "a b"; a quote inside needs a
// backslash before it.
#define EMAIL_QUOTED_USER "(?:\"(?:\\\\\"|[^\"])*\")"
// The apostrophe is among the special characters, so it is let back in here for names such as
// o'brien.
#define EMAIL_WORD "(?:(?:" EMAIL_VALID_CHARACTER "|')+|" EMAIL_QUOTED_USER ")"

const QRegularExpression& addressPattern()
{
    // The last "@" splits; blanks may lead the local part and trail the domain.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[" EMAIL_SPACE "]*?(" EMAIL_ANY "+)@(" EMAIL_ANY "+?)[" EMAIL_SPACE "]*")));
    return pattern;
}

// Dots may stand only between words: a.b passes, while .a and a..b fail unless quoted. Leading
// blanks are accepted because the address pattern leaves spaces and tabs in its first group; they
// therefore count towards the length limit.
const QRegularExpression& userPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[" EMAIL_SPACE "]*" EMAIL_WORD "(?:\\." EMAIL_WORD ")*")));
    return pattern;
}

const QRegularExpression& ipDomainPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\[(.*)\\]")));
    return pattern;
}

// A label has at most 1 + 61 + 1 = 63 characters. At least one dot is required, so a bare host
// name fails. The last label is captured for isTopLevelDomain(): mail.example.org gives org.
const QRegularExpression& domainNamePattern()
{
    // Labels of letters, digits and inner hyphens; the last one begins with a letter.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?:[A-Za-z0-9](?>[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+([A-Za-z](?>[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)\\.?")));
    return pattern;
}

#undef EMAIL_SPACE
#undef EMAIL_SPECIAL
#undef EMAIL_ANY
#undef EMAIL_VALID_CHARACTER
#undef EMAIL_QUOTED_USER
#undef EMAIL_WORD

// A top-level domain: letters only, at least two of them, or an
// internationalised one in its ASCII form ("xn--..."). The local-only names
// ("localhost", "localdomain") are not top-level domains.
bool isTopLevelDomain(const QString& label)
{
    static const QRegularExpression letters(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2,63}")));
    // The prefix of 4 characters and up to 59 more keep to the 63 of a label.
    static const QRegularExpression internationalised(
        QRegularExpression::anchoredPattern(QStringLiteral("xn--[a-z0-9-]{1,59}")));
    const QString lower = label.toLower();
    // The letters pattern alone would accept both names.
    if (lower == QLatin1String("localhost") || lower == QLatin1String("localdomain"))
        return false;
    return letters.match(lower).hasMatch() || internationalised.match(lower).hasMatch();
}

bool isIpv4Address(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
            return false;
        for (const QChar character : part) {
            if (character < QLatin1Char('0') || character > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isIpv6Address(const QString& text)
{
    if (!text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('%')))
        return false;
    // The dot is allowed for forms that embed an IPv4 address, such as ::ffff:1.2.3.4.
    // QHostAddress then judges the structure.
    for (const QChar character : text) {
        const bool hexadecimal = (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            || QStringLiteral("abcdefABCDEF:.").contains(character);
        if (!hexadecimal)
            return false;
    }
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isAscii(const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

const EmailValidator& EmailValidator::getInstance()
{
    static const EmailValidator instance;
    return instance;
}

bool EmailValidator::isValid(const QString& email) const
{
    // The domain pattern tolerates one final dot, so an address ending in a dot has to be refused
    // here.
    if (email.endsWith(QLatin1Char('.')))
        return false;
    const QRegularExpressionMatch match = addressPattern().match(email);
    if (!match.hasMatch())
        return false;
    return isValidUser(match.captured(1)) && isValidDomain(match.captured(2));
}

bool EmailValidator::isValidUser(const QString& user) const
{
    if (user.isEmpty() || user.size() > maximumUserLength)
        return false;
    return userPattern().match(user).hasMatch();
}

bool EmailValidator::isValidDomain(const QString& domain) const
{
    const QRegularExpressionMatch ipMatch = ipDomainPattern().match(domain);
    // Once the brackets match, the address check alone decides; the content is not tried as a
    // name.
    if (ipMatch.hasMatch()) {
        const QString address = ipMatch.captured(1);
        return isIpv4Address(address) || isIpv6Address(address);
    }
    QString ascii = domain;
    if (!isAscii(domain)) {
        // toAce() gives an empty result for a name it cannot convert. The length is checked
        // afterwards because the ASCII form can be longer than the typed one.
        ascii = QString::fromLatin1(QUrl::toAce(domain));
        if (ascii.isEmpty())
            return false;
    }
    if (ascii.size() > maximumDomainLength)
        return false;
    const QRegularExpressionMatch nameMatch = domainNamePattern().match(ascii);
    return nameMatch.hasMatch() && isTopLevelDomain(nameMatch.captured(1));
}
