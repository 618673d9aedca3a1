#include "userinterface/profileitems/ProfileTable.h"

#include "bean/PickListCaches.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"

#include <QPointer>

namespace {

template <class Item>
QList<std::shared_ptr<Item>> keyless(const std::optional<QList<std::shared_ptr<Item>>>& items,
                                     std::optional<qint64> Item::*key)
{
    QList<std::shared_ptr<Item>> found;
    for (const std::shared_ptr<Item>& item : items.value_or(QList<std::shared_ptr<Item>>())) {
        if (item && !((*item).*key))
            found.append(item);
    }
    return found;
}

template <class Item>
void undoKeys(const QList<std::shared_ptr<Item>>& items, std::optional<qint64> Item::*key)
{
    for (const std::shared_ptr<Item>& item : items) {
        (*item).*key = std::nullopt;
        item->patientId = std::nullopt;
    }
}

} // namespace

TableColumns profileItemColumns(TextKey nameHeader, const QString& kind)
{
    return TableColumns{{QStringLiteral("displayName"), nameHeader},
                        {QStringLiteral("display%1StartDate").arg(kind), TextKey::startDate},
                        {QStringLiteral("display%1EndDate").arg(kind), TextKey::endDate},
                        {QStringLiteral("notes"), TextKey::note}};
}

void storeUndoingProfileKeys(Patient& patient, const std::function<void()>& save)
{
    const bool newPatient = !patient.patientId;
    const auto newMedicalProblems = keyless(patient.medicalProblems, &MedicalProblem::medicalProblemId);
    const auto newMedications = keyless(patient.medications, &Medication::medicationId);
    const auto newAllergies = keyless(patient.allergies, &Allergy::allergyId);
    try {
        save();
    } catch (...) {
        if (newPatient) {
            patient.patientId = std::nullopt;
            patient.creationDate = std::nullopt;
        }
        undoKeys(newMedicalProblems, &MedicalProblem::medicalProblemId);
        undoKeys(newMedications, &Medication::medicationId);
        undoKeys(newAllergies, &Allergy::allergyId);
        throw;
    }
}

void chooseProfileNoteTemplates(QPlainTextEdit* note)
{
    const QPointer<QPlainTextEdit> target(note);
    const std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
        PickListCaches::templates(TemplateType::PATIENT_PROFILE), TemplateType::PATIENT_PROFILE,
        [target](const QString& text) {
            if (target)
                target->appendPlainText(text);
        }));
    chooser->exec();
}
