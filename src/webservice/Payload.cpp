/*
 * Describes the request body to the record machinery: one table pairs each slot of Payload with
 * its JSON name. A caller fills just the slots its operation needs, and the descriptor's final
 * flag keeps the others out of the JSON, so a payload with username, password and patientSearch
 * set yields those three members.
 */
#include "webservice/Payload.h"

const RecordDescriptor& Payload::staticDescriptor()
{
    // Created once, on the first call, and kept until the program ends, so the returned reference
    // stays valid and concurrent first calls are handled by the language. The strings are the
    // names used in the JSON and need not equal the member names: "template" is a C++ keyword,
    // hence template_ on the C++ side. A slot added to the struct must be listed here too; nothing
    // fails to compile when it is forgotten.
    static const RecordDescriptor descriptor{
        QStringLiteral("Payload"),
        QString(),
        [] { return std::make_shared<Payload>(); },
        {
            makeField("language", nullptr, &Payload::language),
            makeField("username", nullptr, &Payload::username),
            makeField("password", nullptr, &Payload::password),
            makeField("newPassword", nullptr, &Payload::newPassword),
            makeField("patient", nullptr, &Payload::patient),
            makeField("preset", nullptr, &Payload::preset),
            makeField("template", nullptr, &Payload::template_),
            makeField("patientVisit", nullptr, &Payload::patientVisit),
            makeField("applicationSettings", nullptr, &Payload::applicationSettings),
            makeField("systemUser", nullptr, &Payload::systemUser),
            makeField("patientSearch", nullptr, &Payload::patientSearch),
            makeField("patientVisitSearch", nullptr, &Payload::patientVisitSearch),
            makeField("investigationSearch", nullptr, &Payload::investigationSearch),
            makeField("diagnosisSearch", nullptr, &Payload::diagnosisSearch),
            makeField("presetSearch", nullptr, &Payload::presetSearch),
            makeField("templateSearch", nullptr, &Payload::templateSearch),
            makeField("medicalProblemSearch", nullptr, &Payload::medicalProblemSearch),
            makeField("applicationInformationSearch", nullptr, &Payload::applicationInformationSearch),
            makeField("applicationSettingsSearch", nullptr, &Payload::applicationSettingsSearch),
            makeField("medicationSearch", nullptr, &Payload::medicationSearch),
            makeField("allergySearch", nullptr, &Payload::allergySearch),
            makeField("complaintSearch", nullptr, &Payload::complaintSearch),
            makeField("investigationFileSearch", nullptr, &Payload::investigationFileSearch),
            makeField("treatmentSearch", nullptr, &Payload::treatmentSearch),
            makeField("prescriptionSearch", nullptr, &Payload::prescriptionSearch),
            makeField("patientFileSearch", nullptr, &Payload::patientFileSearch),
            makeField("patientsReport", nullptr, &Payload::patientsReport),
        },
        true, // leaves out its members that are none
    };
    return descriptor;
}
