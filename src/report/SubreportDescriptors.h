/*
 * Declares one small class per subreport, each carrying a single qint64 id and two views of it:
 * parameters() lists it as a report parameter, and descriptor() gives the record description held
 * once per class. Callers that know the class can use staticDescriptor() without an object, while
 * those holding only an AbstractReport go through the virtual descriptor(). The classes differ in
 * their template name and in whether the id is a visit's or a patient's.
 */
#pragma once

#include "report/AbstractReport.h"

// The subreports that the visit and profile templates fill themselves, one
// row per item of the visit or of the patient. The program makes none of
// these on its own roads; they describe the templates that the two main
// reports pull in.

// Subreports of PatientVisitReport.

class ComplaintsReport final : public AbstractReport {
public:
    ComplaintsReport();

    // Public, so the caller sets the id directly on the object. Visit and patient ids are both
    // qint64, so the compiler does not notice when one is given for the other.
    Parameter<qint64> patient_visit_id;

    // Returns pointers to this object's own members, which must not be used after it is gone.
    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    // Forwards to the static version, so both ways yield the same descriptor object.
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class DiagnosesReport final : public AbstractReport {
public:
    DiagnosesReport();

    Parameter<qint64> patient_visit_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class InvestigationsReport final : public AbstractReport {
public:
    InvestigationsReport();

    Parameter<qint64> patient_visit_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class TreatmentsReport final : public AbstractReport {
public:
    TreatmentsReport();

    Parameter<qint64> patient_visit_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class PrescriptionsReport final : public AbstractReport {
public:
    PrescriptionsReport();

    Parameter<qint64> patient_visit_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

// Subreports of PatientProfileReport.

class MedicalProblemsReport final : public AbstractReport {
public:
    MedicalProblemsReport();

    // Here the id is the patient's, not that of a visit as in the classes above.
    Parameter<qint64> patient_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class MedicationsReport final : public AbstractReport {
public:
    MedicationsReport();

    Parameter<qint64> patient_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

class AllergiesReport final : public AbstractReport {
public:
    AllergiesReport();

    // Like the two reports before it, takes the patient's id, so one value from the main report
    // can serve all three.
    Parameter<qint64> patient_id;

    QList<const ReportParameter*> parameters() const override;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
