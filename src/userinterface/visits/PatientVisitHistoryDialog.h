#pragma once

#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/visits/PatientVisitHistoryUI.h"

#include <QList>
#include <QPoint>

#include <memory>

class QAction;
class QMenu;
class QToolBar;
struct Patient;
struct PatientVisit;

// The visit history: the visits of one patient, or of every patient, whose
// visit date lies in a range, newest first, and the actions on one of them
// (a new visit, edit, the report, the download of its investigation files).
//
// Two roles: the main window's page (made without a patient: the patient is
// picked in the combo box or through Choose), and the non-modal window of one
// patient (made with the patient, fixed). The combo box holds the empty
// entry and the patients the page knows (the fixed one, those chosen): a
// practice may hold a million patients, and the search needs none of the
// others.
//
// On a client the visits of every patient are read lazily, in slices of
// time from the range's end (PatientVisitsTableModel); the visits of one
// patient, and everything on the main computer, in one search.
//
// The windows of one patient are closed together by closePatientWindows(),
// so that no patient's data stays on screen after a logout or a rebuilt
// main window. Window thread only.
class PatientVisitHistoryDialog final : public PatientVisitHistoryUI {
    Q_OBJECT

public:
    void initialize() override;

    // Reloads the combo box, makes the patient current, sets the one-year
    // range and searches.
    void search(const std::shared_ptr<Patient>& patient);

    // Closes every open window of one patient.
    static void closePatientWindows();

    // The visits a client's slice of time aims at (about a page).
    static void pageSize(int rows);

public slots:
    // The visit search with the combo box's patient and the two dates.
    void searchButtonClicked();

protected:
    PatientVisitHistoryDialog() = default;
    explicit PatientVisitHistoryDialog(std::shared_ptr<Patient> patient);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void initializeRightClickMenu();
    void initializeToolBar();
    void populatePatientComboBox();
    void setOneMonthRange();
    // The patient of the combo box's current entry; none for the empty one.
    std::shared_ptr<Patient> comboBoxPatient() const;
    // The visit of the table's current row; none without one.
    std::shared_ptr<PatientVisit> currentPatientVisit() const;
    // The current visit, kept as the one acted on; without one the message
    // that a visit must be chosen, and none.
    std::shared_ptr<PatientVisit> takeCurrentPatientVisit();
    void refreshAfterAdd();

    void addPatientVisitButtonClicked();
    void choosePatientButtonClicked();
    void editPatientVisitActionTriggered();
    void viewPatientVisitActionTriggered();
    void viewInvestigationsActionTriggered();
    void patientVisitsTableViewCustomContextMenuRequested(const QPoint& position);
    void patientVisitsTableViewDoubleClicked();
    void patientVisitsTableViewCurrentRowChanged();

    std::shared_ptr<Patient> selectedPatient;
    // The patients the combo box offers besides the empty entry.
    QList<std::shared_ptr<Patient>> knownPatients;
    std::shared_ptr<PatientVisit> selectedPatientVisit;
    TableColumns displayedColumnsLinkedHashMap;
    QString investigationsDestinationFolder;
    QMenu* rightClickMenu = nullptr;
    QToolBar* optionsToolBar = nullptr;
    QAction* editPatientVisitAction = nullptr;
    QAction* viewPatientVisitAction = nullptr;
    QAction* viewInvestigationsAction = nullptr;
};
