#pragma once

#include "userinterface/framework/ReportPreview.h"
#include "userinterface/visits/PatientVisitViewUI.h"

#include <memory>

class PatientVisitReport;

// The report of one stored visit as a page, saved as PDF or printed. On the
// main computer the window fills the template itself; on a client the main
// computer fills it and returns the zipped page, the PDF or the print file.
// The page is made when the window is built (a failure leaves the window
// unmade, for the opener's user action to show); it lies in an owner-only
// temporary folder that is removed when the window closes. Save and Print
// make their output anew. Window thread only.
class PatientVisitViewDialog final : public PatientVisitViewUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit PatientVisitViewDialog(qint64 patientVisitId);
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    PatientVisitReport buildReport() const;
    Payload reportPayload() const;

    void printButtonClicked();
    void saveButtonClicked();
    void closeButtonClicked();

    qint64 patientVisitId = 0;
    std::unique_ptr<ReportPreview> reportPreview;
};
