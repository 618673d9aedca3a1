#pragma once

#include "database/search/AbstractSearch.h"
#include "database/search/ComplaintSearch.h"
#include "database/search/DiagnosisSearch.h"
#include "database/search/InvestigationSearch.h"
#include "database/search/PatientSearch.h"
#include "database/search/PrescriptionSearch.h"
#include "database/search/TreatmentSearch.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

// Criteria of a patient visit search.
struct PatientVisitSearch : public AbstractSearch {
    std::optional<qint64> patientVisitId; // the visit's key
    std::optional<qint64> patientId; // the visited patient's key
    std::optional<qint64> systemUserId; // the user of the visit (applied when nested in an InvestigationSearch)
    // The visit's user is one of these (applied when nested in an InvestigationSearch).
    std::optional<QList<qint64>> systemUserIdsIn;
    std::optional<QDateTime> visitCreationDateGreaterOrEqual; // the visit was recorded at or after this time
    std::optional<QDateTime> fromVisitDate; // earliest visit date
    std::optional<QDateTime> toVisitDate; // latest visit date
    std::shared_ptr<ComplaintSearch> complaintSearch; // when present, the visits' complaints come with them
    std::shared_ptr<DiagnosisSearch> diagnosisSearch; // when present, the visits' diagnoses come with them
    std::shared_ptr<InvestigationSearch> investigationSearch; // when present, the visits' investigations come with them
    std::shared_ptr<TreatmentSearch> treatmentSearch; // when present, the visits' treatments come with them
    std::shared_ptr<PrescriptionSearch> prescriptionSearch; // when present, the visits' prescriptions come with them
    std::shared_ptr<PatientSearch> patientSearch; // criteria on the visited patient

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
