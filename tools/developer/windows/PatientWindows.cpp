// The patient windows: the patients page, add, edit and choose, the
// patients report and the profile item dialogs.
#include "WindowRegistry.h"

#include "database/model/Allergy.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "userinterface/AddPatientDialog.h"
#include "userinterface/ChoosePatientDialog.h"
#include "userinterface/EditPatientDialog.h"
#include "userinterface/ProfileItemDialogs.h"
#include "userinterface/SearchPatientDialog.h"
#include "userinterface/ViewPatientsDialog.h"

#include <QCoreApplication>

namespace {

// The hand-back lists of the dialogs that are drawn: they outlive them.
QList<std::shared_ptr<Patient>>& chosenPatients()
{
    static QList<std::shared_ptr<Patient>> patients;
    return patients;
}

template <class Record>
QList<std::shared_ptr<Record>>& handedBack()
{
    static QList<std::shared_ptr<Record>> records;
    return records;
}

template <class Dialog, class Record>
QWidget* editItem(const std::function<void(Record&)>& fill)
{
    auto record = std::make_shared<Record>();
    record->startDate = QDateTime(QDate(2016, 3, 1), QTime(0, 0));
    record->notes = QStringLiteral("Since childhood");
    fill(*record);
    handedBack<Record>() = {record};
    return MyQDialog::create<Dialog>(handedBack<Record>());
}

QWidget* searchPage()
{
    auto* page = MyQDialog::create<SearchPatientDialog>();
    page->searchButtonClicked();
    return page;
}

const WindowRegistration registration{
    {QStringLiteral("SearchPatientDialog"), QString(), searchPage},
    {QStringLiteral("SearchPatientDialog"), QStringLiteral("client"), searchPage, true},
    {QStringLiteral("AddPatientDialog"), QString(), [] { return MyQDialog::create<AddPatientDialog>(); }},
    {QStringLiteral("EditPatientDialog"), QString(), [] { return MyQDialog::create<EditPatientDialog>(qint64(1)); }},
    {QStringLiteral("ChoosePatientDialog"), QString(),
     [] { return MyQDialog::create<ChoosePatientDialog>(chosenPatients()); }},
    {QStringLiteral("ViewPatientsDialog"), QString(), [] { return MyQDialog::create<ViewPatientsDialog>(); }},
    {QStringLiteral("AddMedicalProblemDialog"), QString(),
     [] { return MyQDialog::create<AddMedicalProblemDialog>(handedBack<MedicalProblem>()); }},
    {QStringLiteral("EditMedicalProblemDialog"), QString(),
     [] {
         return editItem<EditMedicalProblemDialog, MedicalProblem>(
             [](MedicalProblem& item) { item.endDate = QDateTime(QDate(2017, 5, 1), QTime(0, 0)); });
     }},
    {QStringLiteral("AddMedicationDialog"), QString(),
     [] { return MyQDialog::create<AddMedicationDialog>(handedBack<Medication>()); }},
    {QStringLiteral("EditMedicationDialog"), QString(),
     [] { return editItem<EditMedicationDialog, Medication>([](Medication&) {}); }},
    {QStringLiteral("AddAllergyDialog"), QString(),
     [] { return MyQDialog::create<AddAllergyDialog>(handedBack<Allergy>()); }},
    {QStringLiteral("EditAllergyDialog"), QString(),
     [] {
         return editItem<EditAllergyDialog, Allergy>([](Allergy& item) { item.allergyType = QStringLiteral("Food"); });
     }},
};

} // namespace
