#pragma once

#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/framework/MyQTableModel.h"
#include "userinterface/visits/PatientVisitUI.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct Complaint;
struct Diagnosis;
struct Investigation;
struct Patient;
struct PatientVisit;
struct Prescription;
struct Treatment;
class QTableView;

// The patient visit editor: the date and vital signs of one visit, its note
// with the visit templates, the patient, and its five lists of items
// (complaints, investigations, diagnoses, treatments, prescriptions), which
// the item dialogs add and change in place. It stores nothing: the add and
// edit visit dialogs derive from it, connect OK and store the record that
// createPatientVisit() or updatePatientVisit() gives them.
//
// The lists hold the records themselves (shared), so an edit changes the
// very row; stored records that the user removes are kept in the five
// ToDelete lists, which the record carries to the store.
//
// Window thread only.
class PatientVisitDialog : public PatientVisitUI {
    Q_OBJECT

public:
    // Runs the patient chooser modally over the dialog; the chosen patient,
    // if any, is in the list afterwards (which it empties first).
    using PatientChooser = std::function<void(QList<std::shared_ptr<Patient>>& patients, QWidget* parent)>;
    // The chooser that "Choose" opens: ChoosePatientDialog unless another
    // is set (none brings it back).
    static void patientChooser(PatientChooser chooser);

    void initialize() override;

    // A new visit holding the form and the five lists.
    virtual std::shared_ptr<PatientVisit> createPatientVisit();
    // Writes the form, the patient's id and the five lists with their
    // removed records into the visit; nothing is validated or stored.
    virtual void updatePatientVisit(PatientVisit& visit);
    // Shows a stored visit: its values in the form and its items in the
    // five lists (the very records of the visit). The patient is the
    // caller's to show.
    void populateViewsWithPatientVisit(const PatientVisit& visit);
    // The patient of the visit, shown by name.
    void showPatient(const std::shared_ptr<Patient>& chosenPatient);

protected:
    PatientVisitDialog() = default;
    void retranslateUi() override;
    // The column sizing of an item table.
    virtual void prepareTable(QTableView* tableView);

    // Recomputes the body-mass index label from the typed weight and height.
    void calculateBMI();

    bool skipSaveConfirmation = false;
    std::shared_ptr<Patient> patient;

    TableColumns complaintFieldsMap;
    MyQTableModel<Complaint>* complaintsTableModel = nullptr;
    QList<std::shared_ptr<Complaint>> complaintsToDelete;
    std::function<void(const QString&)> patientVisitTemplatesObserver;
    TableColumns investigationFieldsMap;
    MyQTableModel<Investigation>* investigationsTableModel = nullptr;
    QList<std::shared_ptr<Investigation>> investigationsToDelete;
    TableColumns diagnosisFieldsMap;
    MyQTableModel<Diagnosis>* diagnosesTableModel = nullptr;
    QList<std::shared_ptr<Diagnosis>> diagnosesToDelete;
    MyQListModel<Treatment>* treatmentsListModel = nullptr;
    QList<std::shared_ptr<Treatment>> treatmentsToDelete;
    TableColumns prescriptionFieldsMap;
    MyQTableModel<Prescription>* prescriptionsTableModel = nullptr;
    QList<std::shared_ptr<Prescription>> prescriptionsToDelete;

private:
    friend class MyQDialog;

    void initializeMesaurementsWidget();
    // The fields of the systolic and the diastolic reading: at the left and
    // at the right of the slash in both languages.
    QLineEdit* systolicReadingField() const;
    QLineEdit* diastolicReadingField() const;
    void initializeLists();

    void choosePatientButtonClicked();
    void patientVisitTemplatesButtonClicked();
    void cancelButtonClicked();

    void addComplaintButtonClicked();
    void editComplaintButtonClicked();
    void removeComplaintButtonClicked();
    void complaintsTableViewCurrentRowChanged();
    void complaintsTableViewDoubleClicked();

    void addInvestigationButtonClicked();
    void editInvestigationButtonClicked();
    void removeInvestigationButtonClicked();
    void investigationsTableViewCurrentRowChanged();
    void investigationsTableViewDoubleClicked();

    void addDiagnosisButtonClicked();
    void editDiagnosisButtonClicked();
    void removeDiagnosisButtonClicked();
    void diagnosesTableViewCurrentRowChanged();
    void diagnosesTableViewDoubleClicked();

    void addTreatmentButtonClicked();
    void editTreatmentButtonClicked();
    void removeTreatmentButtonClicked();
    void treatmentsListViewCurrentRowChanged();
    void treatmentsListViewDoubleClicked();

    void addPrescriptionButtonClicked();
    void editPrescriptionButtonClicked();
    void removePrescriptionButtonClicked();
    void prescriptionsTableViewCurrentRowChanged();
    void prescriptionsTableViewDoubleClicked();

    void refreshComplaintsTable();
};
