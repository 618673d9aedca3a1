#include "database/dao/PresetDAO.h"

#include "database/model/AbstractModel.h"

namespace {

// The escape character of the preset name pattern (StringExpression::like).
constexpr QChar patternEscape = QLatin1Char('!');

// A pattern that matches exactly the given text: its wildcards and escape
// characters each preceded by the escape character.
QString literalPattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() * 2);
    for (const QChar character : text) {
        if (character == QLatin1Char('%') || character == QLatin1Char('_') || character == patternEscape)
            pattern.append(patternEscape);
        pattern.append(character);
    }
    return pattern;
}

// 0 and -1 mean "no key" to save() as well: such a preset is inserted, not
// lost in an update that finds no row.
bool hasKey(const Preset& preset)
{
    const std::optional<qint64> key = preset.id();
    return key && *key != 0 && *key != -1;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !AbstractModel::isBlank(*text);
}

} // namespace

PresetDAO::PresetDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("Preset"), QStringLiteral("presetId"))
{
}

std::shared_ptr<PresetDAO> PresetDAO::instance()
{
    return instanceOf<PresetDAO>();
}

PresetDAO::RecordList PresetDAO::find(PresetSearch* search)
{
    return AbstractDAO::find(search, Metamodel::QPreset(QStringLiteral("preset")));
}

void PresetDAO::addCriteria(PresetSearch& search, const Metamodel::QPreset& path, Query::SqlQuery& query)
{
    if (search.presetId)
        query.where(path.presetId.eq(*search.presetId));
    if (search.presetType)
        query.where(path.presetType.eq(*search.presetType));
    if (hasText(search.name))
        query.where(path.name.like(*search.name));
    if (hasText(search.nameContains))
        query.where(path.name.containsIgnoreCase(*search.nameContains));
}

void PresetDAO::save(const RecordList& presets)
{
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Preset>& preset : presets) {
        validate(*preset);
        if (hasKey(*preset))
            change(*preset);
        else
            save(*preset);
    }
    transaction.commit();
}

void PresetDAO::remove(const RecordList& presets)
{
    if (presets.isEmpty())
        return;
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Preset>& preset : presets)
        remove(*preset);
    transaction.commit();
}

void PresetDAO::validate(Preset& preset)
{
    nullEmptyStrings(&preset);
    if (!preset.name)
        throw ValidationException(ErrorCode::NAME_REQUIRED);
    if (!preset.presetType)
        throw ValidationException(ErrorCode::ERROR);
    // The stored names are compared with the new one literally: as a pattern
    // a new "50%" would clash with every "50 ..." of its type.
    PresetSearch search;
    search.presetType = preset.presetType;
    search.name = literalPattern(*preset.name);
    checkExistence(preset, search, ErrorCode::NAME_ALREADY_EXIST);
}

void PresetDAO::checkExistence(const Preset& preset, PresetSearch& search, ErrorCode code)
{
    RecordList found = find(&search);
    validateExistence(preset, found, code);
}
