/*
 * Gives queries typed access to the columns of the application information table.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/ApplicationInformation.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of ApplicationInformation (table application_information); see QAbstractModel.h.
class QApplicationInformation : public QAbstractModel {
public:
    using Record = ApplicationInformation;

    explicit QApplicationInformation(const QString& variable);
    explicit QApplicationInformation(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QApplicationInformation applicationInformation; // variable "applicationInformation"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, applicationInformationId);
    CLINIVERON_QUERY_PATH(Query::StringPath, versionName);
    // The path is of int, unlike the qint64 key. A path whose kind does not match the record's
    // field makes construction fail, at program start already because of the default instance.
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, versionCode);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
