#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QSettings.h"
#include "database/model/Settings.h"
#include "database/search/ApplicationSettingsSearch.h"

#include <memory>

// The data access of the practice's common settings (table settings, whose
// first row the program uses). Only the common criteria act on a search.
//
// Threads and transactions: as AbstractDAO; the automatic backup changes the
// settings on its own thread.
class SettingsDAO : public AbstractDAO<Settings, ApplicationSettingsSearch, Metamodel::QSettings> {
public:
    explicit SettingsDAO(SpringConfiguration& configuration);

    // The running container's SettingsDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<SettingsDAO> instance();

    using AbstractDAO::remove;

    // The generic query over a QSettings named "applicationSettings".
    RecordList find(ApplicationSettingsSearch* search) override;

    // The settings record is never deleted: always throws std::logic_error
    // and deletes nothing.
    void remove(Settings& settings) override;

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record);
    //  2. automatic backup off (or never set): valid;
    //  3. no duration: DURATION_BETWEEN_BACKUPS_REQUIRED;
    //  4. duration outside 1 to 100 days: DURATION_BETWEEN_BACKUPS_NOT_VALID;
    //  5. no number of backups: MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED;
    //  6. outside 1 to 1000: MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID;
    //  7. no backup folder: BACKUP_LOCATION_REQUIRED.
    // Whether the folder exists is not examined.
    void validate(Settings& settings) override;

protected:
    void addCriteria(ApplicationSettingsSearch& search, const Metamodel::QSettings& path,
                     Query::SqlQuery& query) override;
};
