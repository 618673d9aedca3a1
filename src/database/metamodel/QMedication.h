/*
 * Gives queries typed access to the columns of medication; QPatient also uses this type as the
 * element of its medications set.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Medication.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Medication (table medication); see QAbstractModel.h.
class QMedication : public QAbstractModel {
public:
    using Record = Medication;

    explicit QMedication(const QString& variable);
    explicit QMedication(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    // Only declared here, because the class is still incomplete at this point; the source file
    // defines it.
    static const QMedication medication; // variable "medication"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, medicationId);
    // The link back to the patient, named by string in QPatient's medications set.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, medicationPresetId);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, startDate);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, endDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
