#pragma once

#include "report/ReportFile.h"
#include "userinterface/ViewPatientsUI.h"

#include <optional>

class PatientsReport;

// The report "Patients" as a page, narrowed to one city and one medical
// problem, saved as PDF or printed. On the main computer the window fills
// the template itself; on a client the main computer fills it and returns
// the zipped page, the PDF or the print file. Each preview lies in an
// owner-only temporary folder of its own, removed when the next preview
// begins and when the window closes. The first preview is made when the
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
    void viewPatientsReport();
    void preview();
    // Removes the current preview's folder; a folder that cannot be removed
    // is logged, not shown.
    void cleanUp();

    void cityComboBoxCurrentIndexChanged();
    void medicalProblemComboBoxCurrentIndexChanged();
    void printButtonClicked();
    void saveButtonClicked();
    void closeButtonClicked();

    std::optional<ReportFile> reportFile;
    // The folder of the last save, where the next save starts.
    QString saveFolder;
};
