/*
 * Gives queries typed access to the columns of treatment; QPatientVisit also uses this type as the
 * element of its treatments set.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Treatment.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Treatment (table treatment); see QAbstractModel.h.
class QTreatment : public QAbstractModel {
public:
    using Record = Treatment;

    explicit QTreatment(const QString& variable);
    explicit QTreatment(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QTreatment treatment; // variable "treatment"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, treatmentId);
    // QPatientVisit's treatments set names this path by string, so a rename must reach both
    // places.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::StringPath, treatmentDescription);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
