#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QPreset.h"
#include "database/model/Preset.h"
#include "database/search/PresetSearch.h"

#include <QList>

#include <memory>

// The data access of the pick-list entries (table preset). A preset needs a
// name and a type, and its name must be its own within its type.
//
// Threads and transactions: as AbstractDAO. The name check is a query before
// the write; two threads saving the same new name at once are not held apart.
class PresetDAO : public AbstractDAO<Preset, PresetSearch, Metamodel::QPreset> {
public:
    explicit PresetDAO(SpringConfiguration& configuration);

    // The running container's PresetDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<PresetDAO> instance();

    using AbstractDAO::remove;
    using AbstractDAO::save;

    // The generic query over a QPreset named "preset", with the criteria of
    // addCriteria().
    RecordList find(PresetSearch* search) override;

    // Each preset in order: validate(), then change() when it has a key, else
    // save() with a drawn key. One transaction: a failure on any of them
    // stores none. A null element: std::invalid_argument before any write.
    void save(const RecordList& presets);
    // Deletes each preset by its key, in order, in one transaction. A null
    // element: std::invalid_argument before any write.
    void remove(const RecordList& presets);
    // Deletes the preset unless a record still refers to it (a patient's
    // city, a visit item's or a profile item's preset): then the database's
    // refusal, a DatabaseException with SQLITE_CONSTRAINT_FOREIGNKEY, and
    // nothing is deleted. The schema keeps no foreign keys on these columns,
    // so the check is made here; without it a removal would leave records
    // pointing at nothing. A key that no preset has (or none) deletes
    // nothing and raises nothing, whatever other rows hold that key.
    void remove(Preset& preset) override;
    // Whether a record refers to the preset's key.
    bool isReferredTo(qint64 presetId);
    // Whether a preset has the key.
    bool isStored(qint64 presetId);

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record);
    //  2. no name: NAME_REQUIRED;
    //  3. no type: ERROR;
    //  4. another preset of the type has the very same name (compared
    //     exactly, letter case and blanks included; "%" and "_" are plain
    //     characters here): NAME_ALREADY_EXIST. The preset itself, by its
    //     key, does not count.
    void validate(Preset& preset) override;

protected:
    //  presetId: the key equals it; presetType: the type equals it;
    //  name: the name equals it exactly ("%", "_" and "!" are plain
    //  characters: the text may come from a request); nameContains: the name
    //  holds it, letter case ignored, taken literally; the presets found then
    //  come in name order (ties by key). Blank texts add nothing.
    void addCriteria(PresetSearch& search, const Metamodel::QPreset& path, Query::SqlQuery& query) override;

private:
    // Raises code when search finds a preset other than the given one.
    void checkExistence(const Preset& preset, PresetSearch& search, ErrorCode code);
};
