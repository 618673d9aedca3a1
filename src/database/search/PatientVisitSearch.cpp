/*
 * Builds the field table that lets generic code such as JsonCodec create a visit search and get or
 * set its members by name. The first call builds the table and later calls return the same one.
 * The common fields come first, then the visit's own keys, dates and nested searches.
 */
#include "database/search/PatientVisitSearch.h"

const RecordDescriptor& PatientVisitSearch::staticDescriptor()
{
    // The lambda runs once, even when several threads arrive together, and the reference returned
    // stays valid until the program exits.
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("PatientVisitSearch");
        built.create = [] { return std::make_shared<PatientVisitSearch>(); };
        built.fields = commonFields();
        // The order counts: JsonCodec writes members, and sets decoded values, in the order of
        // this table.
        built.fields += {
            makeField("patientVisitId", nullptr, &PatientVisitSearch::patientVisitId),
            makeField("patientId", nullptr, &PatientVisitSearch::patientId),
            makeField("systemUserId", nullptr, &PatientVisitSearch::systemUserId),
            makeField("systemUserIdsIn", nullptr, &PatientVisitSearch::systemUserIdsIn),
            makeField("visitCreationDateGreaterOrEqual", nullptr, &PatientVisitSearch::visitCreationDateGreaterOrEqual),
            makeField("fromVisitDate", nullptr, &PatientVisitSearch::fromVisitDate),
            makeField("toVisitDate", nullptr, &PatientVisitSearch::toVisitDate),
            makeField("complaintSearch", nullptr, &PatientVisitSearch::complaintSearch),
            makeField("diagnosisSearch", nullptr, &PatientVisitSearch::diagnosisSearch),
            makeField("investigationSearch", nullptr, &PatientVisitSearch::investigationSearch),
            makeField("treatmentSearch", nullptr, &PatientVisitSearch::treatmentSearch),
            makeField("prescriptionSearch", nullptr, &PatientVisitSearch::prescriptionSearch),
            makeField("patientSearch", nullptr, &PatientVisitSearch::patientSearch),
        };
        return built;
    }();
    return descriptor;
}
