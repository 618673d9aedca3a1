#pragma once

#include "database/search/AbstractSearch.h"
#include "database/search/AllergySearch.h"
#include "database/search/MedicalProblemSearch.h"
#include "database/search/MedicationSearch.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// Criteria of a patient search.
struct PatientSearch : public AbstractSearch {
    std::optional<qint64> patientId; // the patient's key
    std::optional<QString> identificationCard; // the identity card number, exactly
    std::optional<QString> identificationCardContains; // part of the identity card number
    std::optional<QString> name; // the name, exactly
    std::optional<QString> nameContains; // part of the name, in any case
    // Part of the identity card number, the telephone or the mobile number.
    std::optional<QString> identificationCardOrTelephoneOrMobileContains;
    std::optional<QString> mobile; // the mobile number, exactly
    std::optional<QString> telephoneOrMobile; // the telephone or the mobile number, exactly
    std::optional<QString> telephoneOrMobileContains; // part of the telephone or the mobile number
    std::optional<QString> city; // a city (not applied here; travels to the main computer)
    bool orderByCreationDateDescending = false; // newest registered patients first
    bool orderByNameAscending = false; // patients in name order
    std::shared_ptr<PatientSearch> patientSearch; // nested patient criteria (not applied here)
    // When present, the patients' medical problems come with them.
    std::shared_ptr<MedicalProblemSearch> medicalProblemSearch;
    std::shared_ptr<MedicationSearch> medicationSearch; // when present, the patients' medications come with them
    std::shared_ptr<AllergySearch> allergySearch; // when present, the patients' allergies come with them

    // A place in the creation order (newest first, then the key descending):
    // the patient's creation date (none: among the patients that have none,
    // who come last) and key (none: ahead of every patient of that part).
    struct CreationOrderPosition {
        std::optional<QDateTime> creationDate;
        std::optional<qint64> patientId;
    };
    // Keyset paging of the creation order on the main computer: only the
    // patients after this place. Not part of the JSON form: the main
    // computer's service knows no such criterion.
    std::optional<CreationOrderPosition> afterPosition;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
