/*
 * Gives queries typed access to the columns of medical_problem; QPatient also uses this type as
 * the element of its medicalProblems set.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/MedicalProblem.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of MedicalProblem (table medical_problem); see QAbstractModel.h.
class QMedicalProblem : public QAbstractModel {
public:
    using Record = MedicalProblem;

    explicit QMedicalProblem(const QString& variable);
    // Takes metadata that already exists, where the other constructor makes it from a name.
    explicit QMedicalProblem(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QMedicalProblem medicalProblem; // variable "medicalProblem"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, medicalProblemId);
    // QPatient names this path by the string "patientId" in its medicalProblems set, so the two
    // must be renamed together.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, medicalProblemPresetId);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, startDate);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, endDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
