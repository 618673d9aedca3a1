/*
 * Turns the typed paths of a query type into SQL text with bound values. An expression holds its
 * SQL and the sources it reads, and passes those sources on to the conditions and orderings made
 * from it, so the query knows which tables it needs. Paths get their columns through locate() or
 * locateSet(), which throw when a path and its record disagree, so a mismatch shows when the query
 * type is built and not when a query runs.
 */
#include "database/query/Paths.h"

#include "database/SqlCipherDriver.h"

#include <QRegularExpression>

#include <stdexcept>

namespace Query {

namespace {

// The escape character of like(pattern), as the query library of the
// original design used it: a "!" in a pattern escapes the next character.
QChar patternEscapeCharacter()
{
    return QLatin1Char('!');
}

// The escape character of the patterns made from a literal text.
QChar literalEscapeCharacter()
{
    return QLatin1Char(SqlCipherDriver::likeEscapeCharacter);
}

// Column and placeholder both go through this driver function, so the two sides of a comparison
// are folded by the same rule.
QString lowered(const QString& sql)
{
    return SqlCipherDriver::lowerFunctionName() + QLatin1Char('(') + sql + QLatin1Char(')');
}

QString loweredPlaceholder()
{
    return lowered(QStringLiteral("?"));
}

// Returns the exception so that the throw stays visible in the caller.
std::logic_error pathFailure(const RecordDescriptor& descriptor, const QString& name, const char* problem)
{
    return std::logic_error(QStringLiteral("%1.%2: %3")
                                .arg(descriptor.typeName, name, QLatin1String(problem))
                                .toStdString());
}

} // namespace

ExpressionBase::ExpressionBase(QString sql, EntitySources sources)
    : m_sql(std::move(sql))
    , m_sources(std::move(sources))
{
}

Predicate ExpressionBase::atom(const QString& text, QVariantList values) const
{
    return Predicate(text, std::move(values), m_sources);
}

Predicate ExpressionBase::isNull() const
{
    return atom(m_sql + QStringLiteral(" IS NULL"), {});
}

Predicate ExpressionBase::isNotNull() const
{
    return atom(m_sql + QStringLiteral(" IS NOT NULL"), {});
}

OrderSpecifier ExpressionBase::asc() const
{
    // SQLite sorts NULL before other values, so rows without a value come first here and last in
    // desc().
    return OrderSpecifier(m_sql + QStringLiteral(" ASC"), true, m_sources);
}

OrderSpecifier ExpressionBase::desc() const
{
    return OrderSpecifier(m_sql + QStringLiteral(" DESC"), false, m_sources);
}

// With a filled list, a row whose column is NULL matches neither form, as SQL gives NULL for both.
// The constant for an empty negated list does accept such a row.
Predicate ExpressionBase::membership(const QVariantList& values, bool negated) const
{
    // The sources stay with the condition even when it is constant, so that
    // the joins of the query do not depend on the length of a list.
    if (values.isEmpty())
        return atom(negated ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0"), {});
    QString placeholders;
    // Three characters a value is enough: three values give "?, ?, ?", which takes 7 of the 9
    // reserved.
    placeholders.reserve(values.size() * 3);
    for (qsizetype index = 0; index < values.size(); ++index)
        placeholders.append(index == 0 ? QStringLiteral("?") : QStringLiteral(", ?"));
    const QString operatorText = negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (");
    return atom(m_sql + operatorText + placeholders + QLatin1Char(')'), values);
}

Predicate StringExpression::likeCondition(const QString& pattern, QChar escape, bool ignoringCase) const
{
    // SQLite's built-in LIKE folds no letters beyond ASCII, so both sides are lowered when case is
    // to be ignored.
    const QString subject = ignoringCase ? lowered(sql()) : sql();
    const QString placeholder = ignoringCase ? loweredPlaceholder() : QStringLiteral("?");
    // The callers take this character from the two functions above and not from the search text,
    // so it can stand in the SQL itself.
    const QString escapeLiteral = QLatin1Char('\'') + escape + QLatin1Char('\'');
    // The engine refuses longer patterns outright; the same match without
    // the limit gives every search text an answer.
    if (!SqlCipherDriver::likePatternFits(pattern))
        return atom(SqlCipherDriver::unboundedLikeFunctionName() + QLatin1Char('(') + placeholder + QStringLiteral(", ")
                        + subject + QStringLiteral(", ") + escapeLiteral + QLatin1Char(')'),
                    {QVariant(pattern)});
    // The operator has the subject first; the function call above takes the pattern first, as
    // SQLite's own like() does.
    return atom(subject + QStringLiteral(" LIKE ") + placeholder + QStringLiteral(" ESCAPE ") + escapeLiteral,
                {QVariant(pattern)});
}

Predicate StringExpression::like(const QString& pattern) const
{
    // Here % and _ stay wildcards unless escaped: 50% finds texts that begin with 50, while 50!%
    // finds the text 50% alone.
    return likeCondition(pattern, patternEscapeCharacter(), false);
}

Predicate StringExpression::contains(const QString& text) const
{
    // The pattern and its escape character must belong together: a text escaped for the driver's
    // character would be misread with "!".
    return likeCondition(SqlCipherDriver::likeContainsPattern(text), literalEscapeCharacter(), false);
}

Predicate StringExpression::containsIgnoreCase(const QString& text) const
{
    return likeCondition(SqlCipherDriver::likeContainsPattern(text), literalEscapeCharacter(), true);
}

Predicate StringExpression::startsWith(const QString& text) const
{
    // Escaping comes before the % is added, so just that last one is a wildcard: the text 5% finds
    // "5% off" but not 50.
    return likeCondition(SqlCipherDriver::escapeLike(text) + QLatin1Char('%'), literalEscapeCharacter(), false);
}

Predicate StringExpression::startsWithIgnoreCase(const QString& text) const
{
    return likeCondition(SqlCipherDriver::escapeLike(text) + QLatin1Char('%'), literalEscapeCharacter(), true);
}

Predicate StringExpression::equalsIgnoreCase(const QString& text) const
{
    // With = instead of LIKE, % and _ are ordinary characters and need no escaping. A null text is
    // compared as the empty text.
    return atom(lowered(sql()) + QStringLiteral(" = ") + loweredPlaceholder(), {columnValue(text)});
}

StringExpression StringExpression::lower() const
{
    // Lowers this side alone; a pattern given to like() on the result is bound with its case
    // unchanged.
    return StringExpression(lowered(sql()), sources());
}

PathBase::PathBase(const Location& location)
    : m_parent(location.parent)
    , m_name(location.name)
    , m_column(location.column)
    , m_kind(location.kind)
{
}

// Finds the column behind a path. When storedField is given, the path keeps the name of the first
// field but reads the column of the other one; both belong to the same record.
PathBase::Location PathBase::locate(const EntityPathBase& parent, const char* name, FieldKind kind,
                                    const char* storedField)
{
    const RecordDescriptor& descriptor = parent.recordDescriptor();
    const QString fieldName = QString::fromLatin1(name);
    const FieldDescriptor& field = requireField(descriptor, fieldName);
    const FieldDescriptor& stored =
        storedField ? requireField(descriptor, QString::fromLatin1(storedField)) : field;
    // Both fields are tested, because one gives the name and the other the column, while the
    // Location carries a single kind for the two.
    if (field.kind != kind || stored.kind != kind)
        throw pathFailure(descriptor, fieldName, "the path is of another kind than the field");
    // A field made with a null column name, such as mainComputerAddress in Settings, stops here.
    if (!stored.isColumn())
        throw pathFailure(descriptor, fieldName, "the field has no column");
    return Location{parent.source(), fieldName, stored.column, kind};
}

// Serves a column for which the record has no field. The descriptor cannot confirm it, so its form
// alone is tested: system_user_id passes, User-Id throws. The column name doubles as the path
// name.
PathBase::Location PathBase::locate(const EntityPathBase& parent, const UnmappedColumn& column, FieldKind kind)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString columnName = QString::fromLatin1(column.column());
    if (!identifier.match(columnName).hasMatch())
        throw pathFailure(parent.recordDescriptor(), columnName, "not a column name");
    return Location{parent.source(), columnName, columnName, kind};
}

// The base is initialised first, so locateSet() has accepted the field before the other members
// are filled. The child descriptor is kept by address and must outlive the path, as the static
// descriptors do.
SetPathBase::SetPathBase(const EntityPathBase& parent, const char* name, const RecordDescriptor& child,
                         const QString& childReferenceColumn)
    : PathBase(locateSet(parent, name, child))
    , m_child(&child)
    , m_childReferenceColumn(childReferenceColumn)
    , m_parentKeyColumn(parent.keyColumn())
{
    // The key is the parent's side of the link to its children, so a set cannot do without it. The
    // parameter hides the method name(), hence this->.
    if (m_parentKeyColumn.isEmpty())
        throw pathFailure(parent.recordDescriptor(), this->name(), "the record has no id column");
}

PathBase::Location SetPathBase::locateSet(const EntityPathBase& parent, const char* name,
                                          const RecordDescriptor& child)
{
    const RecordDescriptor& descriptor = parent.recordDescriptor();
    const QString fieldName = QString::fromLatin1(name);
    const FieldDescriptor& field = requireField(descriptor, fieldName);
    // Tests child before calling it, then compares addresses: a list of Template records is
    // accepted with Template's own descriptor and no other.
    if (field.kind != FieldKind::RecordList || field.child == nullptr || field.child() != &child)
        throw pathFailure(descriptor, fieldName, "not a set of the path's child records");
    // A set has no column in the parent's table, so the name stays empty; the link is in the
    // child's reference column.
    return Location{parent.source(), fieldName, QString(), FieldKind::RecordList};
}

QString SetPathBase::referenceColumn(const RecordDescriptor& child, const char* childReferenceField)
{
    const FieldDescriptor& field = requireField(child, QString::fromLatin1(childReferenceField));
    if (!field.isColumn())
        throw pathFailure(child, field.name, "the field has no column");
    return field.column;
}

// For a link the child has no field for, such as system_user_id in the template table. There is no
// descriptor entry to look up, so the form of the name is what is tested.
QString SetPathBase::referenceColumn(const UnmappedColumn& column)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    const QString columnName = QString::fromLatin1(column.column());
    if (!identifier.match(columnName).hasMatch())
        throw std::logic_error(QStringLiteral("%1: not a column name").arg(columnName).toStdString());
    return columnName;
}

} // namespace Query
