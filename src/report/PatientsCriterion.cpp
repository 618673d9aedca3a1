/*
 * Reads the filter text of the patients report by recursive descent and gives back columns with
 * their ids instead of text. PatientsCriterion::parse makes a Parser for the one call; its
 * predicate() handles parentheses and OR, term() handles one column with its ids, and both draw on
 * a Reader that moves a position through the text. A mismatch ends in refuse(), whose exception
 * leaves the caller with no half-read criterion. forId() builds the same structure directly from
 * an id.
 */
#include "report/PatientsCriterion.h"

#include "exception/ValidationException.h"

namespace {

[[noreturn]] void refuse()
{
    throw ValidationException(ErrorCode::ERROR);
}

// A small reader over the criterion text: identifiers, whole numbers and the
// punctuation ( ) , = — nothing else is a token.
class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_position < m_text.size() && m_text.at(m_position).isSpace())
            ++m_position;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_position >= m_text.size();
    }
    bool accept(QChar character)
    {
        skipBlanks();
        if (m_position < m_text.size() && m_text.at(m_position) == character) {
            ++m_position;
            return true;
        }
        return false;
    }
    void expect(QChar character)
    {
        if (!accept(character))
            refuse();
    }
    // A word of ASCII letters, digits and underscores (starting with a letter or "_").
    QString word()
    {
        skipBlanks();
        const qsizetype start = m_position;
        while (m_position < m_text.size()) {
            const char16_t c = m_text.at(m_position).unicode();
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
            const bool digit = c >= u'0' && c <= u'9';
            if (!letter && !(digit && m_position > start))
                break;
            ++m_position;
        }
        return m_text.mid(start, m_position - start);
    }
    // Compares the whole word, so ORDER is not taken for OR. On a mismatch the position goes back
    // to where it was, blanks included; predicate() relies on this to find the closing parenthesis
    // when no OR follows.
    bool acceptKeyword(const char* keyword)
    {
        const qsizetype saved = m_position;
        if (word().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return true;
        m_position = saved;
        return false;
    }
    void expectKeyword(const char* keyword)
    {
        if (!acceptKeyword(keyword))
            refuse();
    }
    // Cuts out an optional minus sign and ASCII digits first and converts them afterwards: '12'
    // gives 12, while an empty text, a lone minus or a number beyond 64 bits fails the conversion
    // and is refused. An opening quote demands a closing one.
    qint64 id()
    {
        const bool quoted = accept(QLatin1Char('\''));
        skipBlanks();
        const qsizetype start = m_position;
        if (m_position < m_text.size() && m_text.at(m_position) == QLatin1Char('-'))
            ++m_position;
        while (m_position < m_text.size() && m_text.at(m_position) >= QLatin1Char('0')
               && m_text.at(m_position) <= QLatin1Char('9'))
            ++m_position;
        bool valid = false;
        const qint64 value = m_text.mid(start, m_position - start).toLongLong(&valid);
        if (!valid)
            refuse();
        if (quoted)
            expect(QLatin1Char('\''));
        return value;
    }

private:
    // Held by reference, like the parser's column list: the caller's text must outlive the reader,
    // which holds within the single statement of PatientsCriterion::parse.
    const QString& m_text;
    qsizetype m_position = 0;
};

class Parser {
public:
    Parser(const QString& text, const QStringList& allowedColumns) : m_reader(text), m_allowedColumns(allowedColumns) {}

    PatientsCriterion parse()
    {
        PatientsCriterion criterion;
        if (m_reader.atEnd())
            return criterion;
        m_reader.expectKeyword("AND");
        predicate(criterion, 0);
        if (!m_reader.atEnd())
            refuse();
        return criterion;
    }

private:
    void predicate(PatientsCriterion& criterion, int depth)
    {
        // The report's own forms nest one level; a little more is harmless,
        // unbounded nesting is not.
        if (depth > 4)
            refuse();
        // The depth starts at 0 and grows by one per opening parenthesis, so four nested pairs are
        // read and a fifth is refused. Inner groups flatten into the same criterion, which loses
        // nothing because OR is the sole connective.
        if (m_reader.accept(QLatin1Char('('))) {
            predicate(criterion, depth + 1);
            while (m_reader.acceptKeyword("OR"))
                predicate(criterion, depth + 1);
            m_reader.expect(QLatin1Char(')'));
            return;
        }
        term(criterion);
    }

    void term(PatientsCriterion& criterion)
    {
        // Lower case lets the column match however it was typed, so allowedColumns must hold
        // lower-case names.
        const QString column = m_reader.word().toLower();
        if (!m_allowedColumns.contains(column))
            refuse();
        PatientsCriterion::Alternative alternative{column, {}};
        if (m_reader.accept(QLatin1Char('='))) {
            alternative.ids.append(m_reader.id());
        } else {
            m_reader.expectKeyword("IN");
            m_reader.expect(QLatin1Char('('));
            do {
                alternative.ids.append(m_reader.id());
                if (alternative.ids.size() > PatientsCriterion::maximumIds)
                    refuse();
            } while (m_reader.accept(QLatin1Char(',')));
            m_reader.expect(QLatin1Char(')'));
        }
        // The check inside the loop stops one long list early; this sum holds the limit over the
        // whole criterion, so 300 ids for one column and 101 for another are refused.
        m_idCount += int(alternative.ids.size());
        if (m_idCount > PatientsCriterion::maximumIds)
            refuse();
        criterion.alternatives.append(std::move(alternative));
    }

    Reader m_reader;
    const QStringList& m_allowedColumns;
    int m_idCount = 0;
};

} // namespace

PatientsCriterion PatientsCriterion::parse(const QString& text, const QStringList& allowedColumns)
{
    return Parser(text, allowedColumns).parse();
}

PatientsCriterion PatientsCriterion::forId(const QString& column, qint64 id)
{
    PatientsCriterion criterion;
    criterion.alternatives.append(Alternative{column, {id}});
    return criterion;
}
