/*
 * Gives queries typed access to the columns of patient_visit, to the records made during a visit,
 * and to the visit's patient. The dependent records are sets whose elements point back through
 * their own patientVisitId. The patient is reached through a pointer that is filled only on a
 * root, so code handed an arbitrary instance must test it before use.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/metamodel/QComplaint.h"
#include "database/metamodel/QDiagnosis.h"
#include "database/metamodel/QInvestigation.h"
#include "database/metamodel/QPatient.h"
#include "database/metamodel/QPrescription.h"
#include "database/metamodel/QTreatment.h"
#include "database/model/PatientVisit.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

#include <memory>

namespace Metamodel {

// The query type of PatientVisit (table patient_visit); see QAbstractModel.h.
class QPatientVisit : public QAbstractModel {
public:
    using Record = PatientVisit;

    explicit QPatientVisit(const QString& variable);
    // A root builds patient; a QPatientVisit that is a property of another query type
    // has none.
    explicit QPatientVisit(const Query::PathMetadata& metadata);

    // Covers the columns and the five sets, but not patient.
    QList<const Query::PathBase*> paths() const override;

    static const QPatientVisit patientVisit; // variable "patientVisit"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientVisitId);
    // The patient's key is available on every instance, even where the patient pointer is null.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, visitDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, visitCreationDate);
    // Carries the number only. The unit is a separate path, so a condition on temperature alone
    // does not look at temperatureUnit; the same holds for blood glucose, height and weight.
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, temperature);
    CLINIVERON_QUERY_PATH(Query::StringPath, temperatureUnit);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, systolicBloodPressure);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, diastolicBloodPressure);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, pulseRate);
    CLINIVERON_QUERY_PATH(Query::StringPath, pulseRateType);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, respiratoryRate);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, painLevel);
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, oxygenSaturation);
    CLINIVERON_QUERY_PATH(Query::NumberPath<float>, bloodGlucoseLevel);
    CLINIVERON_QUERY_PATH(Query::StringPath, bloodGlucoseLevelUnit);
    CLINIVERON_QUERY_PATH(Query::NumberPath<float>, height);
    CLINIVERON_QUERY_PATH(Query::StringPath, heightUnit);
    // A whole-number path, unlike height, which is float.
    CLINIVERON_QUERY_PATH(Query::NumberPath<int>, weight);
    CLINIVERON_QUERY_PATH(Query::StringPath, weightUnit);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
    // In each of these sets the string names the path in the element type that refers to the
    // visit, as QPrescription::patientVisitId does.
    CLINIVERON_QUERY_SET(QComplaint, complaints, "patientVisitId");
    CLINIVERON_QUERY_SET(QInvestigation, investigations, "patientVisitId");
    CLINIVERON_QUERY_SET(QDiagnosis, diagnoses, "patientVisitId");
    CLINIVERON_QUERY_SET(QTreatment, treatments, "patientVisitId");
    CLINIVERON_QUERY_SET(QPrescription, prescriptions, "patientVisitId");
    // The visit's patient (patient_visit.patient_id = patient.patient_id), present only on a root.
    const std::shared_ptr<const QPatient> patient;
};

} // namespace Metamodel
