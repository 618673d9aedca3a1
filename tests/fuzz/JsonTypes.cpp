/*
 * Gathers the descriptors of the types that travel as JSON into one table, which drives both the
 * JSON harness and the seed maker. The harness fetches it once and decodes each input as each type
 * in turn, first as one object and then as a list. The seed maker creates an empty and a filled
 * object from each descriptor and names the seed files after its typeName. Both treat the entries
 * independently of one another, so their order carries no meaning.
 */
#include "JsonTypes.h"

#include "database/model/Allergy.h"
#include "database/model/ApplicationInformation.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/PatientFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemGroup.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/model/Treatment.h"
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
#include "operation/LoginDetails.h"
#include "report/PatientProfileReport.h"
#include "report/PatientVisitReport.h"
#include "report/PatientsReport.h"
#include "report/Sample.h"
#include "report/SubreportDescriptors.h"
#include "webservice/CrashReport.h"
#include "webservice/Payload.h"

// Builds a new vector at each call, but the pointers in it lead to the descriptors themselves, not
// to copies. The harness keeps them in a static vector until the process ends, so a descriptor
// listed here has to live that long too. The caller owns the vector and must not delete what it
// points to.
std::vector<const RecordDescriptor*> jsonTypes()
{
    // A new JSON type needs its header above and its entry here; without the entry it is neither
    // decoded by the harness nor given seeds, and nothing reports the gap. An entry listed twice
    // would only repeat work: the harness would decode each input twice as that type, and the seed
    // maker would write the same two paths again.
    return {
        &Allergy::staticDescriptor(), &ApplicationInformation::staticDescriptor(),
        &Complaint::staticDescriptor(), &Diagnosis::staticDescriptor(), &Investigation::staticDescriptor(),
        &InvestigationFile::staticDescriptor(), &MedicalProblem::staticDescriptor(),
        &Medication::staticDescriptor(), &Patient::staticDescriptor(), &PatientFile::staticDescriptor(),
        &PatientVisit::staticDescriptor(), &Prescription::staticDescriptor(), &Preset::staticDescriptor(),
        &Settings::staticDescriptor(), &SystemGroup::staticDescriptor(), &SystemUser::staticDescriptor(),
        &Template::staticDescriptor(), &Treatment::staticDescriptor(),
        &AllergySearch::staticDescriptor(), &ApplicationInformationSearch::staticDescriptor(),
        &ApplicationSettingsSearch::staticDescriptor(), &ComplaintSearch::staticDescriptor(),
        &DiagnosisSearch::staticDescriptor(), &InvestigationFileSearch::staticDescriptor(),
        &InvestigationSearch::staticDescriptor(), &MedicalProblemSearch::staticDescriptor(),
        &MedicationSearch::staticDescriptor(), &PatientFileSearch::staticDescriptor(),
        &PatientSearch::staticDescriptor(), &PatientVisitSearch::staticDescriptor(),
        &PrescriptionSearch::staticDescriptor(), &PresetSearch::staticDescriptor(),
        &TemplateSearch::staticDescriptor(), &TreatmentSearch::staticDescriptor(),
        &PatientProfileReport::staticDescriptor(), &PatientVisitReport::staticDescriptor(),
        &PatientsReport::staticDescriptor(), &Sample::staticDescriptor(),
        &ComplaintsReport::staticDescriptor(), &DiagnosesReport::staticDescriptor(),
        &InvestigationsReport::staticDescriptor(), &TreatmentsReport::staticDescriptor(),
        &PrescriptionsReport::staticDescriptor(), &MedicalProblemsReport::staticDescriptor(),
        &MedicationsReport::staticDescriptor(), &AllergiesReport::staticDescriptor(),
        &Payload::staticDescriptor(), &CrashReport::staticDescriptor(), &LoginDetails::staticDescriptor(),
    };
}
