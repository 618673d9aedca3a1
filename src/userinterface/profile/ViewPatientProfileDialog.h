#pragma once

#include "userinterface/framework/ReportPreview.h"
#include "userinterface/profile/ViewPatientProfileUI.h"

#include <memory>
#include <optional>

class PatientProfileReport;

// The report "PatientProfile" of one patient (his medical problems,
// medications and allergies) as a page, saved as PDF or printed, on both
// roads (ReportPreview). Made for a patient, it shows his report at once,
// without the patient row; a failure then makes the making fail and no
// window opens. Made without one, it offers the patient row: the choose
// button picks a patient (ChoosePatientDialog) and shows his report; Save
// and Print appear with the first report. Save and Print always work on the
// chosen patient's id, never on the page shown. The pages' owner-only
// temporary folders go when the window closes. Window thread only.
class ViewPatientProfileDialog final : public ViewPatientProfileUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    ViewPatientProfileDialog() = default;
    explicit ViewPatientProfileDialog(qint64 patientId) : requestedPatientId(patientId) {}
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    void showPatientProfileReport(qint64 patientId);
    // The report and the envelope of the current patient.
    PatientProfileReport buildReport() const;
    Payload envelope() const;

    void choosePatientButtonClicked();
    void saveButtonClicked();
    void printButtonClicked();
    void closeButtonClicked();

    // The patient the window was made for, if any.
    std::optional<qint64> requestedPatientId;
    // The patient whose report is shown; none until one has been.
    std::optional<qint64> patientId;
    std::unique_ptr<ReportPreview> reportPreview;
};
