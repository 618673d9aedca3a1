/*
 * Holds the profile table code that needs no template: the columns, the guarded save and the
 * note's template chooser.
 */
#include "userinterface/profileitems/ProfileTable.h"

#include "bean/PickListCaches.h"
#include "userinterface/framework/RolledBackKeys.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"

#include <QPointer>

TableColumns profileItemColumns(TextKey nameHeader, const QString& kind)
{
    // Only the date properties carry the kind: "Allergy" gives displayAllergyStartDate and
    // displayAllergyEndDate.
    return TableColumns{{QStringLiteral("displayName"), nameHeader},
                        {QStringLiteral("display%1StartDate").arg(kind), TextKey::startDate},
                        {QStringLiteral("display%1EndDate").arg(kind), TextKey::endDate},
                        {QStringLiteral("notes"), TextKey::note}};
}

void storeUndoingProfileKeys(Patient& patient, const std::function<void()>& save)
{
    RolledBackKeys keys;
    // A patient who already has an id is not registered, so a failed save leaves his id and
    // creation date alone.
    if (!patient.patientId)
        keys.clearOnFailure(patient, &Patient::patientId, &Patient::creationDate);
    // Registered for a stored patient too, since he may have gained new items.
    keys.clearNewOnFailure(patient.medicalProblems, &MedicalProblem::medicalProblemId, &MedicalProblem::patientId);
    keys.clearNewOnFailure(patient.medications, &Medication::medicationId, &Medication::patientId);
    keys.clearNewOnFailure(patient.allergies, &Allergy::allergyId, &Allergy::patientId);
    keys.run(save);
}

void chooseProfileNoteTemplates(QPlainTextEdit* note)
{
    // Becomes null if the note's widget is destroyed while the chooser's event loop runs, so the
    // callback then drops the text.
    const QPointer<QPlainTextEdit> target(note);
    const std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
        PickListCaches::templates(TemplateType::PATIENT_PROFILE), TemplateType::PATIENT_PROFILE,
        [target](const QString& text) {
            if (target)
                target->appendPlainText(text);
        }));
    chooser->exec();
}
