#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QPatient.h"
#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"

#include <memory>

class AllergyDAO;
class MedicalProblemDAO;
class MedicationDAO;

// The data access of the practice's patients (table patient) with the three
// lists of each patient's profile, written through MedicalProblemDAO,
// MedicationDAO and AllergyDAO. A patient and its profile items are stored
// in one transaction: a failing item leaves nothing of the call stored.
//
// Threads and transactions: as AbstractDAO. The uniqueness checks are
// queries made before the write, in the same transaction.
class PatientDAO : public AbstractDAO<Patient, PatientSearch, Metamodel::QPatient> {
public:
    explicit PatientDAO(SpringConfiguration& configuration);

    // The running container's PatientDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<PatientDAO> instance();

    // The generic query over a QPatient named "patient", with the criteria
    // of addCriteria(); then, for each profile search that is present, that
    // list of every patient found (loadProfiles()).
    RecordList find(PatientSearch* search) override;

    // On the given query type (also a visit's patient alias), joined by AND:
    //  patientId, identificationCard, name, mobile: equal (case-sensitive);
    //  identificationCardContains: the number holds the text, literally;
    //  nameContains (unless blank): the name holds the text, letter case
    //    ignored, literally;
    //  telephoneOrMobile: the telephone or the mobile equals it;
    //  telephoneOrMobileContains: either holds the text, literally;
    //  identificationCardOrTelephoneOrMobileContains: the telephone, the
    //    mobile or the number matches "%" + text + "%", so that "%" and "_"
    //    in the text are wildcards;
    //  orderByCreationDateDescending, then orderByNameAscending: orderings;
    //    the creation order alone breaks its ties by the key, descending,
    //    and with a contains condition the key orders last (ties of the
    //    above come in key order), so that every plan of the search gives
    //    the same order;
    //  afterPosition: the patients after that place of the creation order
    //    (a date bound: those with a creation date never reach the ones
    //    without; the caller moves on to that part itself).
    // The contains conditions of the patient query itself (variable
    // "patient") are tested only on the candidates of the search indexes
    // when those are few (SearchIndex.h); a visit's patient alias is
    // searched by the plain conditions.
    // A profile search that restricts something (Utilities::hasProperty)
    // joins its list (aliases "patientMedicalProblem", "patientMedication",
    // "patientProfileAllergy") with that item's criteria; a patient then
    // comes back once. city and the nested patientSearch are not applied.
    void addCriteria(PatientSearch& search, const Metamodel::QPatient& path, Query::SqlQuery& query) override;

    // Fills the profile lists that search asks for (medicalProblemSearch,
    // medicationSearch, allergySearch present) on every patient given: one
    // query per list and chunk of patients. Lists not asked for are left as
    // they are.
    void loadProfiles(const RecordList& patients, const PatientSearch& search);

    // The number of stored patients.
    qint64 patientsCount();

    // creationDate becomes the current time when none; the generic insert
    // (key, last-update time, validate()); then each item of
    // medicalProblems, medications and allergies, in that order, with the
    // patient's key, by its own data access. The removal lists are ignored.
    void save(Patient& patient) override;
    // validate(); the generic update; then for each kind (medical problems,
    // medications, allergies) first its list, then its removal list:
    //  - an item of the list gets the patient's key; one without a key is
    //    inserted, one with a key is updated unless its stored row belongs
    //    to another patient (left alone then);
    //  - an item of the removal list is deleted only when its stored row
    //    belongs to this patient.
    void change(Patient& patient) override;

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record);
    //  2. no name: NAME_REQUIRED;
    //  3. no gender: GENDER_NOT_SPECIFIED;
    //  4. an e-mail address that EmailValidator refuses: EMAIL_NOT_VALID;
    //  5. a birth date before Patient::minimumAllowedDate(): BIRTH_DATE_NOT_VALID;
    //  6. another patient of the same name: NAME_ALREADY_EXIST;
    //  7. another patient of the same identification number:
    //     IDENTIFICATION_CARD_ALREADY_EXIST;
    //  8. another patient whose telephone or mobile is this mobile number:
    //     MOBILE_PHONE_NUMBER_ALREADY_EXIST.
    // Texts are compared exactly (case and blanks count); the patient
    // itself, by its key, never clashes with itself.
    void validate(Patient& patient) override;

private:
    void addCreationOrderPosition(const PatientSearch& search, const Metamodel::QPatient& path,
                                  Query::SqlQuery& query);
    // Raises code when search finds a patient other than the given one.
    void checkExistence(const Patient& patient, PatientSearch& search, ErrorCode code);

    std::shared_ptr<MedicalProblemDAO> medicalProblemDAO() const;
    std::shared_ptr<MedicationDAO> medicationDAO() const;
    std::shared_ptr<AllergyDAO> allergyDAO() const;
};
