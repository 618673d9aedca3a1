#pragma once

#include "userinterface/framework/ReportPreview.h"
#include "userinterface/patients/ViewPatientsUI.h"

#include <memory>

class PatientsReport;

// The report "Patients" as a page, narrowed to one city and one medical
// problem, saved as PDF or printed. On the main computer the window fills
// the template itself; on a client the main computer fills it and returns
// the zipped page, the PDF or the print file. Each preview lies in an
// owner-only temporary folder of its own, removed when the next preview
// is shown and when the window closes. The first preview is made when the
// window is built. Window thread only.
class ViewPatientsDialog final : public ViewPatientsUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    ViewPatientsDialog() = default;
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    // The report with the filters as they stand.
    PatientsReport buildReport() const;
    // The envelope that asks the main computer for that report.
    Payload envelope(const PatientsReport& report) const;
    void viewPatientsReport();

    void cityComboBoxCurrentIndexChanged();
    void medicalProblemComboBoxCurrentIndexChanged();
    void printButtonClicked();
    void saveButtonClicked();
    void closeButtonClicked();

    std::unique_ptr<ReportPreview> reportPreview;
};
