/*
 * Describes the patient criteria: plain values, ordering flags and nested criteria for related
 * records, all listed after the common fields in one descriptor built on first use.
 */
#include "database/search/PatientSearch.h"

const RecordDescriptor& PatientSearch::staticDescriptor()
{
    // The type nests itself through patientSearch. Nothing run inside this lambda may call
    // PatientSearch::staticDescriptor(), because entering a static's initialisation again from
    // within it is undefined behaviour.
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("PatientSearch");
        built.create = [] { return std::make_shared<PatientSearch>(); };
        built.fields = commonFields();
        // The names are given as text apart from the member pointers, so renaming a member does
        // not change its name in the descriptor. afterPosition has no entry, so code that walks
        // the fields does not see it.
        built.fields += {
            makeField("patientId", nullptr, &PatientSearch::patientId),
            makeField("identificationCard", nullptr, &PatientSearch::identificationCard),
            makeField("identificationCardContains", nullptr, &PatientSearch::identificationCardContains),
            makeField("name", nullptr, &PatientSearch::name),
            makeField("nameContains", nullptr, &PatientSearch::nameContains),
            makeField("identificationCardOrTelephoneOrMobileContains", nullptr,
                      &PatientSearch::identificationCardOrTelephoneOrMobileContains),
            makeField("mobile", nullptr, &PatientSearch::mobile),
            makeField("telephoneOrMobile", nullptr, &PatientSearch::telephoneOrMobile),
            makeField("telephoneOrMobileContains", nullptr, &PatientSearch::telephoneOrMobileContains),
            makeField("city", nullptr, &PatientSearch::city),
            makeField("orderByCreationDateDescending", nullptr, &PatientSearch::orderByCreationDateDescending),
            makeField("orderByNameAscending", nullptr, &PatientSearch::orderByNameAscending),
            makeField("patientSearch", nullptr, &PatientSearch::patientSearch),
            makeField("medicalProblemSearch", nullptr, &PatientSearch::medicalProblemSearch),
            makeField("medicationSearch", nullptr, &PatientSearch::medicationSearch),
            makeField("allergySearch", nullptr, &PatientSearch::allergySearch),
        };
        return built;
    }();
    return descriptor;
}
