#pragma once

#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/framework/WindowOpeners.h"
#include "userinterface/patients/SearchPatientUI.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
struct Patient;
struct PatientSearch;

// The patients page, the first page of the main window: searches the
// patients by name or number (a text with a digit 0-9 searches the
// identification numbers, telephones and mobiles, any other text the
// names), lists them newest first and offers the five actions on the
// patient of the current row, New Patient and the patients report.
//
// The table reads the patients lazily, newest first (PatientsTableModel):
// on the main computer through the data access, on a client through
// searchPatients.
// The main window owns the page, places it in its page area and calls
// searchButtonClicked() whenever it shows it. Window thread only.
class SearchPatientDialog : public SearchPatientUI {
    Q_OBJECT

public:
    using PatientObserver = std::function<void(const std::shared_ptr<Patient>&)>;

    void initialize() override;
    // Runs the search as a user action; a failure keeps the old rows.
    // Invokable by name: the main window calls it when it shows the page.
    Q_INVOKABLE void searchButtonClicked();

    // The rows the patients page reads at a time (on a client: the first
    // answer's limit, doubled for each further one).
    static void pageSize(int rows);

protected:
    SearchPatientDialog() = default;
    void retranslateUi() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MyQDialog;

    void initializeRightClickMenu();
    void initializeToolBar();
    void search();
    // The patient of the current row, or none.
    std::shared_ptr<Patient> selectedPatient() const;
    // Opens the window for the patient of the current row, if any.
    void openForSelectedPatient(const WindowOpeners::PatientWindow& opener) const;

    void patientsTableViewCurrentRowChanged();
    void showRightClickMenu(const QPoint& position);
    void patientsTableViewDoubleClicked();
    void addPatientButtonClicked();
    void addPatientVisitActionTriggered();
    void viewPatientVisitsActionTriggered();
    void editPatientActionTriggered();
    void viewInvestigationsActionTriggered();
    void viewPatientProfileActionTriggered();
    void viewPatientsActionTriggered();
    void showAnimationOnAddButtonForFirstTimeUse();
    void removeAddedStylesToAddPatientButton();

    TableColumns displayedFieldsMap;
    PatientObserver okRunnable;
    QAction* addPatientVisitAction = nullptr;
    QAction* viewPatientVisitsAction = nullptr;
    QAction* editPatientAction = nullptr;
    QAction* viewInvestigationsAction = nullptr;
    QAction* viewPatientProfileAction = nullptr;
    QMenu* rightClickMenu = nullptr;
    QToolBar* optionsToolBar = nullptr;
    bool firstTime = false;
};
