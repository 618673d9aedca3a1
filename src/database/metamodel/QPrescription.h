/*
 * Gives queries typed access to the columns of prescription; QPatientVisit also uses this type as
 * the element of its prescriptions set.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Prescription.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Prescription (table prescription); see QAbstractModel.h.
class QPrescription : public QAbstractModel {
public:
    using Record = Prescription;

    explicit QPrescription(const QString& variable);
    explicit QPrescription(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QPrescription prescription; // variable "prescription"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, prescriptionId);
    // A prescription refers to the patient directly as well as through its visit, so it can be
    // filtered by patient without joining patient_visit.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    // The number without its unit, which is in medicineConcentrationUnit; compare both when units
    // may differ.
    CLINIVERON_QUERY_PATH(Query::NumberPath<float>, medicineConcentration);
    CLINIVERON_QUERY_PATH(Query::StringPath, medicineConcentrationUnit);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, medicinePresetId);
    CLINIVERON_QUERY_PATH(Query::StringPath, medicineForm);
    CLINIVERON_QUERY_PATH(Query::StringPath, instruction);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, dispense);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, refills);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
