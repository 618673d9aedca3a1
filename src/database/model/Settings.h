#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The common settings of the practice: the language, the automatic backup and
// the synchronisation fields. The program uses the first row of its table;
// ApplicationState holds it as the current settings.
struct Settings : public AbstractModel {
    std::optional<qint64> settingsId;
    std::optional<QString> language; // value text of a Language: "English" or "Arabic"
    std::optional<bool> automaticBackup;
    std::optional<int> durationBetweenBackupsInDays;
    std::optional<int> maximumNumberOfBackups;
    std::optional<QDateTime> lastBackupDate;
    std::optional<QString> backupLocation;
    bool synchronizationEnabled = false;
    bool synchronizationWasEnabledBefore = false;
    std::optional<QString> synchronizationServiceProvider;
    std::optional<QString> synchronizationPassword;
    std::optional<QDateTime> lastUpdateDate;
    // Host name or address of the main computer. Travels in JSON but has no
    // column: a record read from the table has it none.
    std::optional<QString> mainComputerAddress;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(settingsId)
    // Always "Common Settings", whatever the fields hold.
    std::optional<QString> displayName() const override;
    // Checks the backup fields only while automatic backup is on; a flag that
    // was never set counts as off. Blank texts are not cleared first.
    void validate() override;
};
