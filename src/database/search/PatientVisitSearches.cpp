/*
 * Builds a visit search that asks for each item list by attaching a blank nested search, leaving
 * keys, dates and patientSearch unset.
 */
#include "database/search/PatientVisitSearches.h"

PatientVisitSearch PatientVisitSearches::withEveryList()
{
    PatientVisitSearch search;
    search.complaintSearch = std::make_shared<ComplaintSearch>();
    search.diagnosisSearch = std::make_shared<DiagnosisSearch>();
    search.investigationSearch = std::make_shared<InvestigationSearch>();
    // Goes through investigationSearch, so it has to follow the line that creates it.
    search.investigationSearch->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    search.treatmentSearch = std::make_shared<TreatmentSearch>();
    search.prescriptionSearch = std::make_shared<PrescriptionSearch>();
    return search;
}
