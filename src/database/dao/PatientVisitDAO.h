#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QPatientVisit.h"
#include "database/model/PatientVisit.h"
#include "database/search/PatientVisitSearch.h"

#include <memory>

class ComplaintDAO;
class DiagnosisDAO;
class InvestigationDAO;
class PatientDAO;
class PrescriptionDAO;
class TreatmentDAO;

// The data access of the patients' visits (table patient_visit) with the
// five lists of a visit: complaints, investigations with their files,
// diagnoses, treatments and prescriptions, each written through its own data
// access. A visit and all its items are stored in one transaction: a failing
// item leaves nothing of the call stored.
//
// Threads and transactions: as AbstractDAO.
class PatientVisitDAO : public AbstractDAO<PatientVisit, PatientVisitSearch, Metamodel::QPatientVisit> {
public:
    explicit PatientVisitDAO(SpringConfiguration& configuration);

    // The running container's PatientVisitDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<PatientVisitDAO> instance();

    // The generic query over a QPatientVisit named "patientVisit", with the
    // criteria of addCriteria(), then loadDetails().
    RecordList find(PatientVisitSearch* search) override;

    // On the given query type, joined by AND: patientVisitId and patientId
    // equal; visitCreationDate at or after visitCreationDateGreaterOrEqual;
    // a patientSearch joins the visit's patient as "patientVisitPatient" and
    // adds PatientDAO::addCriteria() on it (its orderings too); visitDate
    // within fromVisitDate and toVisitDate (both inclusive). The item
    // searches restrict nothing; they ask for lists (loadDetails()).
    void addCriteria(PatientVisitSearch& search, const Metamodel::QPatientVisit& path,
                     Query::SqlQuery& query) override;

    // What a caller of the visits needs beyond their own columns, read for
    // all visits at once, one query per list and chunk of visits:
    //  - each visit's patient (the record without its lists, one object per
    //    patient), and that patient's profile lists that search's
    //    patientSearch asks for;
    //  - each item list whose search is present (complaintSearch ...), an
    //    empty list for a visit without such items; a list not asked for
    //    stays none;
    //  - with investigationSearch.investigationFileSearch present, every
    //    file of those investigations; otherwise investigationFiles stays
    //    none.
    void loadDetails(const RecordList& visits, const PatientVisitSearch& search);

    // validate(); a patient key that no stored patient has:
    // PATIENT_NOT_SUBMITTED; visitCreationDate becomes the current time
    // (whatever it held); the generic insert; then each item of complaints,
    // investigations (with their files), diagnoses, treatments and
    // prescriptions, in that order, with the visit's patient and visit keys,
    // by its own data access. The removal lists are ignored.
    void save(PatientVisit& visit) override;
    // validate(); a patient key that no stored patient has:
    // PATIENT_NOT_SUBMITTED; the generic update (visitCreationDate as held);
    // then for each kind, in the order of save(), first its list, then its
    // removal list:
    //  - an item of the list gets the visit's patient and visit keys; one
    //    without a key is inserted; one with a key is updated when its
    //    stored row belongs to this visit and left alone otherwise (another
    //    visit's, no visit's, or a key that no row has);
    //  - an item of the removal list is deleted (an investigation with its
    //    files) only when its stored row belongs to this visit.
    void change(PatientVisit& visit) override;

    // In this order, the first failure ends it (all bounds inclusive):
    //  1. blank texts become none (in the caller's record);
    //  2. temperature outside 0..200: TEMPERATURE_NOT_VALID; none: the unit
    //     becomes none;
    //  3. pulse rate outside 0..220: PULSE_RATE_NOT_VALID; none: its type
    //     becomes none;
    //  4. only one of the two blood pressure readings:
    //     BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE; systolic outside 0..400,
    //     then diastolic outside 0..200: BLOOD_PRESSURE_NOT_VALID;
    //  5. weight outside 0..3000: WEIGHT_NOT_VALID; none: unit none;
    //  6. height outside 0..400: HEIGHT_NOT_VALID; none: unit none;
    //  7. blood glucose outside 0..700: BLOOD_GLUCOSE_LEVEL_NOT_VALID; none:
    //     unit none;
    //  8. the contents of all files of the investigations of the list above
    //     PatientVisit::maximumInvestigationFilesSize bytes:
    //     ValidationException(investigationFilesSizeTooBig). A file without
    //     content counts 0 bytes (its own check refuses it when written).
    // The patient, the visit date and the other readings are not examined.
    void validate(PatientVisit& visit) override;

private:
    // PATIENT_NOT_SUBMITTED when the visit names a patient that is not
    // stored; a visit without a patient key passes (validate() does not
    // look at it either).
    void validatePatientExistence(const PatientVisit& visit);

    std::shared_ptr<PatientDAO> patientDAO() const;
    std::shared_ptr<ComplaintDAO> complaintDAO() const;
    std::shared_ptr<InvestigationDAO> investigationDAO() const;
    std::shared_ptr<DiagnosisDAO> diagnosisDAO() const;
    std::shared_ptr<TreatmentDAO> treatmentDAO() const;
    std::shared_ptr<PrescriptionDAO> prescriptionDAO() const;

    void loadPatients(const RecordList& visits, const PatientVisitSearch& search);
};
