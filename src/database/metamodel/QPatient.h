/*
 * Gives queries typed access to the columns of patient and to the problems, medications and
 * allergies that belong to a patient. Those three are sets of other query types, which is why
 * their headers are included here. The link runs one way: QMedicalProblem and QMedication hold a
 * patientId but no QPatient member.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/metamodel/QAllergy.h"
#include "database/metamodel/QMedicalProblem.h"
#include "database/metamodel/QMedication.h"
#include "database/model/Patient.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Patient (table patient); see QAbstractModel.h.
class QPatient : public QAbstractModel {
public:
    using Record = Patient;

    explicit QPatient(const QString& variable);
    explicit QPatient(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QPatient patient; // variable "patient"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, patientId);
    CLINIVERON_QUERY_PATH(Query::StringPath, name);
    CLINIVERON_QUERY_PATH(Query::StringPath, telephone);
    CLINIVERON_QUERY_PATH(Query::StringPath, mobile);
    CLINIVERON_QUERY_PATH(Query::StringPath, gender);
    CLINIVERON_QUERY_PATH(Query::StringPath, identificationCard);
    CLINIVERON_QUERY_PATH(Query::StringPath, email);
    // Holds only the preset's key; the city's name is not among these paths.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, cityPresetId);
    CLINIVERON_QUERY_PATH(Query::StringPath, address);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, birthDate);
    CLINIVERON_QUERY_PATH(Query::StringPath, maritalStatus);
    CLINIVERON_QUERY_PATH(Query::StringPath, notes);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, creationDate);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
    // The string names the path in the element type that points back here: for patient 7, the set
    // covers the medical problems whose patientId is 7.
    CLINIVERON_QUERY_SET(QMedicalProblem, medicalProblems, "patientId");
    CLINIVERON_QUERY_SET(QMedication, medications, "patientId");
    CLINIVERON_QUERY_SET(QAllergy, allergies, "patientId");
};

} // namespace Metamodel
