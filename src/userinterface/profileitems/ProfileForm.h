#pragma once

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Patient.h"
#include "enumeration/Icon.h"
#include "userinterface/framework/MyQTableModel.h"
#include "userinterface/profileitems/ProfileTable.h"
#include "webservice/client/WebServiceClient.h"

#include <QList>
#include <QPushButton>

#include <memory>

// The profile part of a window that edits a patient's profile without
// storing it (the patient dialogs and the profile editor): the note's
// templates button and the three tables with their add, edit and remove
// buttons, the tables' models over the window's own rows and the removal
// lists of stored rows that were taken out. Form is the window's form;
// its profile widgets carry the same names in every such form. The window
// calls initializeProfile from its initialize, retranslateProfile from its
// retranslateUi, populateProfile once the patient is known and
// updateProfile when it builds the patient to store.
// Window thread only.
template <class Form>
class ProfileForm : public Form {
protected:
    ProfileForm() = default;

    // Connects the templates button and the nine list buttons, with their
    // icons.
    void initializeProfile()
    {
        QObject::connect(this->profileNoteTemplatesButton, &QPushButton::clicked, this,
                         &ProfileForm::profileNoteTemplatesButtonClicked);
        QObject::connect(this->addMedicalProblemButton, &QPushButton::clicked, this,
                         &ProfileForm::addMedicalProblemButtonClicked);
        QObject::connect(this->editMedicalProblemButton, &QPushButton::clicked, this,
                         &ProfileForm::editMedicalProblemButtonClicked);
        QObject::connect(this->removeMedicalProblemButton, &QPushButton::clicked, this,
                         &ProfileForm::removeMedicalProblemButtonClicked);
        QObject::connect(this->addMedicationButton, &QPushButton::clicked, this,
                         &ProfileForm::addMedicationButtonClicked);
        QObject::connect(this->editMedicationButton, &QPushButton::clicked, this,
                         &ProfileForm::editMedicationButtonClicked);
        QObject::connect(this->removeMedicationButton, &QPushButton::clicked, this,
                         &ProfileForm::removeMedicationButtonClicked);
        QObject::connect(this->addAllergyButton, &QPushButton::clicked, this, &ProfileForm::addAllergyButtonClicked);
        QObject::connect(this->editAllergyButton, &QPushButton::clicked, this, &ProfileForm::editAllergyButtonClicked);
        QObject::connect(this->removeAllergyButton, &QPushButton::clicked, this,
                         &ProfileForm::removeAllergyButtonClicked);
        this->profileNoteTemplatesButton->setIcon(value(Icon::TEMPLATE));
        for (QPushButton* button : addButtons())
            button->setIcon(value(Icon::ADD));
        for (QPushButton* button : editButtons())
            button->setIcon(value(Icon::EDIT));
        for (QPushButton* button : removeButtons())
            button->setIcon(value(Icon::REMOVE));
    }

    // The tool tips of the templates, edit and remove buttons; the add
    // buttons differ between the windows.
    void retranslateProfile()
    {
        this->profileNoteTemplatesButton->setToolTip(Text::templates.value_or(QString()));
        for (QPushButton* button : editButtons())
            button->setToolTip(Text::edit.value_or(QString()));
        for (QPushButton* button : removeButtons())
            button->setToolTip(Text::remove.value_or(QString()));
    }

    // The three tables over copies of the patient's lists. With
    // buttonsWaitForRow each table's edit and remove buttons stay disabled
    // until one of its rows is current.
    void populateProfile(const Patient& patient, bool buttonsWaitForRow)
    {
        const auto gated = [buttonsWaitForRow](QPushButton* button) { return buttonsWaitForRow ? button : nullptr; };
        medicalProblemsTableModel = ProfileTable<MedicalProblemKind>::populate(
            this->medicalProblemsTableView, patient.medicalProblems,
            profileItemColumns(TextKey::medicalProblem, QStringLiteral("MedicalProblem")),
            gated(this->editMedicalProblemButton), gated(this->removeMedicalProblemButton));
        medicationsTableModel = ProfileTable<MedicationKind>::populate(
            this->medicationsTableView, patient.medications,
            profileItemColumns(TextKey::medication, QStringLiteral("Medication")), gated(this->editMedicationButton),
            gated(this->removeMedicationButton));
        allergiesTableModel = ProfileTable<AllergyKind>::populate(
            this->allergiesTableView, patient.allergies, profileItemColumns(TextKey::allergy, QStringLiteral("Allergy")),
            gated(this->editAllergyButton), gated(this->removeAllergyButton));
    }

    // The patient's lists become the tables' rows (the same objects), and
    // his removal lists the window's.
    void updateProfile(Patient& patient) const
    {
        patient.medicalProblems = medicalProblemsTableModel->items();
        patient.medications = medicationsTableModel->items();
        patient.allergies = allergiesTableModel->items();
        patient.medicalProblemsToRemove = medicalProblemsToRemove;
        patient.medicationsToRemove = medicationsToRemove;
        patient.allergiesToRemove = allergiesToRemove;
    }

    // Stores the changed patient with his profile: PatientDAO::change on the
    // main computer (the keys of a failed save taken back), editPatient on a
    // client. Failures go to the caller.
    void changePatient(const std::shared_ptr<Patient>& patient)
    {
        if (MyQDialog::standaloneMode()) {
            storeUndoingProfileKeys(*patient, [this, &patient] { this->patientDAO->change(*patient); });
        } else {
            Payload envelope = MyQDialog::payload();
            envelope.patient = patient;
            this->webServiceClient->editPatient(envelope);
        }
    }

    void profileNoteTemplatesButtonClicked()
    {
        MyQDialog::operation([this] { chooseProfileNoteTemplates(this->profileNotePlainTextEdit); });
    }
    void addMedicalProblemButtonClicked()
    {
        MyQDialog::operation([this] {
            ProfileTable<MedicalProblemKind>::add(this->medicalProblemsTableView, medicalProblemsTableModel);
        });
    }
    void editMedicalProblemButtonClicked()
    {
        MyQDialog::operation([this] { ProfileTable<MedicalProblemKind>::edit(this->medicalProblemsTableView); });
    }
    void removeMedicalProblemButtonClicked()
    {
        ProfileTable<MedicalProblemKind>::remove(this->medicalProblemsTableView, medicalProblemsToRemove);
    }
    void addMedicationButtonClicked()
    {
        MyQDialog::operation(
            [this] { ProfileTable<MedicationKind>::add(this->medicationsTableView, medicationsTableModel); });
    }
    void editMedicationButtonClicked()
    {
        MyQDialog::operation([this] { ProfileTable<MedicationKind>::edit(this->medicationsTableView); });
    }
    void removeMedicationButtonClicked()
    {
        ProfileTable<MedicationKind>::remove(this->medicationsTableView, medicationsToRemove);
    }
    void addAllergyButtonClicked()
    {
        MyQDialog::operation([this] { ProfileTable<AllergyKind>::add(this->allergiesTableView, allergiesTableModel); });
    }
    void editAllergyButtonClicked()
    {
        MyQDialog::operation([this] { ProfileTable<AllergyKind>::edit(this->allergiesTableView); });
    }
    void removeAllergyButtonClicked()
    {
        ProfileTable<AllergyKind>::remove(this->allergiesTableView, allergiesToRemove);
    }

    QList<QPushButton*> addButtons() const
    {
        return {this->addMedicalProblemButton, this->addMedicationButton, this->addAllergyButton};
    }
    QList<QPushButton*> editButtons() const
    {
        return {this->editMedicalProblemButton, this->editMedicationButton, this->editAllergyButton};
    }
    QList<QPushButton*> removeButtons() const
    {
        return {this->removeMedicalProblemButton, this->removeMedicationButton, this->removeAllergyButton};
    }

    QList<std::shared_ptr<MedicalProblem>> medicalProblemsToRemove;
    QList<std::shared_ptr<Medication>> medicationsToRemove;
    QList<std::shared_ptr<Allergy>> allergiesToRemove;
    MyQTableModel<MedicalProblem>* medicalProblemsTableModel = nullptr;
    MyQTableModel<Medication>* medicationsTableModel = nullptr;
    MyQTableModel<Allergy>* allergiesTableModel = nullptr;
};
