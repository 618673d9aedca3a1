/*
 * Lets queries name the diagnosis table's columns as typed members.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Diagnosis.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Diagnosis (table diagnosis); see QAbstractModel.h.
class QDiagnosis : public QAbstractModel {
public:
    using Record = Diagnosis;

    explicit QDiagnosis(const QString& variable);
    explicit QDiagnosis(const Query::PathMetadata& metadata);

    // Pointers in the result point at the members below; a copy of the object returns pointers to
    // its own members.
    QList<const Query::PathBase*> paths() const override;

    static const QDiagnosis diagnosis; // variable "diagnosis"

    // The members are const, so a query type can be copied but not assigned.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, diagnosisId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, diagnosisPresetId);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
