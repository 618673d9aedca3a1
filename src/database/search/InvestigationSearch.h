#pragma once

#include "database/search/AbstractSearch.h"
#include "database/search/InvestigationFileSearch.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

struct PatientVisitSearch;

// Criteria of an investigation search.
struct InvestigationSearch : public AbstractSearch {
    std::optional<qint64> investigationId; // the investigation's key
    std::optional<qint64> patientId; // the patient's key
    std::optional<qint64> patientVisitId; // the visit's key
    std::optional<QString> investigationType; // the investigation type's value
    std::optional<QDateTime> fromCreationDate; // earliest creation time
    std::optional<QDateTime> toCreationDate; // latest creation time
    // Criteria on the attached files; when present, the files come with the investigations.
    std::shared_ptr<InvestigationFileSearch> investigationFileSearch;
    // Criteria on the visit's user, for the list of investigation keys only.
    std::shared_ptr<PatientVisitSearch> patientVisitSearch;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
