/*
 * Offers the allergy table's columns as typed paths for building queries.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Allergy.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Allergy (table allergy); see QAbstractModel.h.
class QAllergy : public QAbstractModel {
public:
    using Record = Allergy;

    // A query naming the table twice needs two variables, for example "allergy" and "other".
    explicit QAllergy(const QString& variable);
    explicit QAllergy(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QAllergy allergy; // variable "allergy"

    // Paths are initialised after the base class, so the descriptor is in place when a path's
    // constructor receives *this.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, allergyId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::StringPath, allergyType);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, allergyPresetId);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, startDate);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, endDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
