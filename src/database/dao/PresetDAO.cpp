#include "database/dao/PresetDAO.h"

#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SearchIndex.h"
#include "database/model/AbstractModel.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The variable of the query type that find() makes.
const QString rootVariable = QStringLiteral("preset");

// Checked before the first write, so a bad list changes nothing.
void refuseNullElements(const PresetDAO::RecordList& presets)
{
    if (std::any_of(presets.cbegin(), presets.cend(), [](const auto& preset) { return !preset; }))
        throw std::invalid_argument("The list of presets holds a null preset");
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
    // The search index's candidates and the query read one snapshot.
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    RecordList presets = AbstractDAO::find(search, Metamodel::QPreset(rootVariable));
    transaction.commit();
    return presets;
}

void PresetDAO::addCriteria(PresetSearch& search, const Metamodel::QPreset& path, Query::SqlQuery& query)
{
    if (search.presetId)
        query.where(path.presetId.eq(*search.presetId));
    if (search.presetType)
        query.where(path.presetType.eq(*search.presetType));
    if (hasText(search.name))
        query.where(path.name.eq(*search.name));
    if (hasText(search.nameContains)) {
        query.where(path.name.containsIgnoreCase(*search.nameContains));
        // The condition decides; the index only narrows the presets it is
        // tested on (SearchIndex.h). The order is the one the type's index
        // gives a plain search, fixed so that every plan gives it.
        const SearchIndex& index = SearchIndex::presetName();
        if (path.alias() == rootVariable && index.built(connection())) {
            const SearchIndex::Candidates candidates = index.candidates(
                connection(), SearchIndex::pieces(SearchIndex::lowered(connection(), *search.nameContains), QString()));
            if (SearchIndex::narrows(candidates, search.limit))
                query.where(path.presetId.inCandidates(candidates.keys));
        }
        query.orderBy(path.name.asc());
        query.orderBy(path.presetId.asc());
    }
}

void PresetDAO::save(const RecordList& presets)
{
    refuseNullElements(presets);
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
    refuseNullElements(presets);
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<Preset>& preset : presets)
        remove(*preset);
    transaction.commit();
}

void PresetDAO::remove(Preset& preset)
{
    DatabaseTransaction transaction(connection());
    if (!preset.presetId || !isStored(*preset.presetId)) {
        transaction.commit();
        return;
    }
    if (isReferredTo(*preset.presetId))
        throw DatabaseException(QStringLiteral("The preset is still referred to"), SQLITE_CONSTRAINT_FOREIGNKEY);
    AbstractDAO::remove(preset);
    transaction.commit();
}

bool PresetDAO::isStored(qint64 presetId)
{
    DatabaseStatement statement(connection(), QStringLiteral("SELECT 1 FROM preset WHERE preset_id = ? LIMIT 1"));
    statement.bindInt64(1, presetId);
    return statement.step();
}

bool PresetDAO::isReferredTo(qint64 presetId)
{
    // Every column that holds a preset's key; keys are unique over all types.
    static const char* const references[][2] = {
        {"patient", "city_preset_id"},
        {"complaint", "complaint_preset_id"},
        {"diagnosis", "diagnosis_preset_id"},
        {"prescription", "medicine_preset_id"},
        {"medical_problem", "medical_problem_preset_id"},
        {"medication", "medication_preset_id"},
        {"allergy", "allergy_preset_id"},
    };
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    for (const auto& [table, column] : references) {
        DatabaseStatement statement(connection(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                                      .arg(QLatin1String(table), QLatin1String(column)));
        statement.bindInt64(1, presetId);
        if (statement.step()) {
            // A finding is no failure: a scope left without commit would
            // roll back the caller's transaction.
            transaction.commit();
            return true;
        }
    }
    transaction.commit();
    return false;
}

void PresetDAO::validate(Preset& preset)
{
    nullEmptyStrings(&preset);
    if (!preset.name)
        throw ValidationException(ErrorCode::NAME_REQUIRED);
    if (!preset.presetType)
        throw ValidationException(ErrorCode::ERROR);
    // The name criterion is an equality, so a new "50%" does not clash with
    // every "50 ..." of its type.
    PresetSearch search;
    search.presetType = preset.presetType;
    search.name = preset.name;
    checkExistence(preset, search, ErrorCode::NAME_ALREADY_EXIST);
}

void PresetDAO::checkExistence(const Preset& preset, PresetSearch& search, ErrorCode code)
{
    RecordList found = find(&search);
    validateExistence(preset, found, code);
}
