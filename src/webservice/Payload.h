#pragma once

#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Preset.h"
#include "database/model/RecordDescriptor.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/search/AllergySearch.h"
#include "database/search/ApplicationInformationSearch.h"
#include "database/search/ApplicationSettingsSearch.h"
#include "database/search/ComplaintSearch.h"
#include "database/search/DiagnosisSearch.h"
#include "database/search/InvestigationFileSearch.h"
#include "database/search/InvestigationSearch.h"
#include "database/search/MedicalProblemSearch.h"
#include "database/search/MedicationSearch.h"
#include "database/search/PatientFileSearch.h"
#include "database/search/PatientSearch.h"
#include "database/search/PatientVisitSearch.h"
#include "database/search/PrescriptionSearch.h"
#include "database/search/PresetSearch.h"
#include "database/search/TemplateSearch.h"
#include "database/search/TreatmentSearch.h"
#include "report/PatientsReport.h"

#include <QString>

#include <memory>
#include <optional>

// The body of every request to the main computer's service: who asks and
// the one record, criteria or report that the operation reads. Its JSON form
// (JsonCodec) leaves out every slot that is none.
//
// It carries the password (typed, or the stored form): never log a Payload,
// its JSON text or its password fields.
struct Payload : public Reflectable {
    std::optional<QString> language; // value text of a Language ("English", "Arabic")
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> newPassword;
    std::shared_ptr<Patient> patient;
    std::shared_ptr<Preset> preset;
    std::shared_ptr<Template> template_; // JSON member "template"
    std::shared_ptr<PatientVisit> patientVisit;
    std::shared_ptr<Settings> applicationSettings;
    std::shared_ptr<SystemUser> systemUser;
    std::shared_ptr<PatientSearch> patientSearch;
    std::shared_ptr<PatientVisitSearch> patientVisitSearch;
    std::shared_ptr<InvestigationSearch> investigationSearch;
    std::shared_ptr<DiagnosisSearch> diagnosisSearch;
    std::shared_ptr<PresetSearch> presetSearch;
    std::shared_ptr<TemplateSearch> templateSearch;
    std::shared_ptr<MedicalProblemSearch> medicalProblemSearch;
    std::shared_ptr<ApplicationInformationSearch> applicationInformationSearch;
    std::shared_ptr<ApplicationSettingsSearch> applicationSettingsSearch;
    std::shared_ptr<MedicationSearch> medicationSearch;
    std::shared_ptr<AllergySearch> allergySearch;
    std::shared_ptr<ComplaintSearch> complaintSearch;
    std::shared_ptr<InvestigationFileSearch> investigationFileSearch;
    std::shared_ptr<TreatmentSearch> treatmentSearch;
    std::shared_ptr<PrescriptionSearch> prescriptionSearch;
    std::shared_ptr<PatientFileSearch> patientFileSearch;
    std::shared_ptr<PatientsReport> patientsReport;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
