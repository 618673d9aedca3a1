/*
 * Gives queries typed access to the columns of the settings table, which cover language, backup
 * and synchronisation. It describes a database table and shares nothing with Qt's QSettings but
 * the name.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Settings.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Settings (table settings); see QAbstractModel.h.
// Qualify it as Metamodel::QSettings: Qt's own QSettings is another class.
class QSettings : public QAbstractModel {
public:
    using Record = Settings;

    explicit QSettings(const QString& variable);
    explicit QSettings(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    // Being const and static, it is shared by all users; build a separate instance for another
    // variable name.
    static const QSettings settings; // variable "settings"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, settingsId);
    CLINIVERON_QUERY_PATH(Query::StringPath, language);
    CLINIVERON_QUERY_PATH(Query::BooleanPath, automaticBackup);
    // A whole number of days, so an interval shorter than a day other than zero cannot be
    // expressed.
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, durationBetweenBackupsInDays);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, maximumNumberOfBackups);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastBackupDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, backupLocation);
    CLINIVERON_QUERY_PATH(Query::BooleanPath, synchronizationEnabled);
    // A column of its own beside synchronizationEnabled, so the two can be queried independently.
    CLINIVERON_QUERY_PATH(Query::BooleanPath, synchronizationWasEnabledBefore);
    CLINIVERON_QUERY_PATH(Query::StringPath, synchronizationServiceProvider);
    CLINIVERON_QUERY_PATH(Query::StringPath, synchronizationPassword);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
