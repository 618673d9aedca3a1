/*
 * Describes a prescription to the JSON and SQL code, builds the line of text that shows it and
 * checks its required values. The medicine's name is not a column: displayName() looks it up by
 * medicinePresetId and keeps it in the record, and displayMedicine() starts its line with that
 * result. validate() demands a medicine id and an instruction, in that order.
 */
#include "database/model/Prescription.h"

#include "database/model/FloatField.h"
#include "enumeration/MedicineConcentrationUnit.h"
#include "enumeration/MedicineForm.h"
#include "exception/ValidationException.h"

namespace {

// The label of the constant whose value is the stored text; a text that is
// the value of no constant (never written by this program) is shown as is.
template <typename E>
QString labelOfValue(const QString& stored)
{
    const std::optional<E> constant = Enums::fromValue<E>(stored);
    return constant ? label(*constant) : stored;
}

} // namespace

const RecordDescriptor& Prescription::staticDescriptor()
{
    // medicinePresetName has to follow medicinePresetId. Its setter ties the name to the id held
    // at that moment: with the order reversed, a record holding 3 that receives 7 and its name
    // would tie the name to 3 and then not show it.
    static const RecordDescriptor descriptor{
        QStringLiteral("Prescription"),
        QStringLiteral("prescription"),
        [] { return std::make_shared<Prescription>(); },
        {
            makeField("prescriptionId", "prescription_id", &Prescription::prescriptionId, InJson | IsKey),
            makeField("patientId", "patient_id", &Prescription::patientId),
            makeField("patientVisitId", "patient_visit_id", &Prescription::patientVisitId),
            makeFloatField("medicineConcentration", "medicine_concentration", &Prescription::medicineConcentration),
            makeField("medicineConcentrationUnit", "medicine_concentration_unit",
                      &Prescription::medicineConcentrationUnit),
            makeField("medicinePresetId", "medicine_preset_id", &Prescription::medicinePresetId),
            makeField("medicineForm", "medicine_form", &Prescription::medicineForm),
            makeField("instruction", "instruction", &Prescription::instruction),
            makeField("dispense", "dispense", &Prescription::dispense),
            makeField("refills", "refills", &Prescription::refills),
            makeField("notes", "notes", &Prescription::notes),
            makeField("lastUpdateDate", "last_update_date", &Prescription::lastUpdateDate),
            makePresetNameField("medicinePresetName", &Prescription::medicinePresetName,
                                &Prescription::medicinePresetId, &Prescription::m_presetName),
        },
    };
    return descriptor;
}

std::optional<QString> Prescription::displayName() const
{
    // Writes the found name into the mutable medicinePresetName although the method is const, so
    // it is bound to the window thread.
    return m_presetName.resolve(medicinePresetId, medicinePresetName, ApplicationState::medicines());
}

QString Prescription::displayMedicine() const
{
    // A medicine id that names no cached preset shows no name; the rest of
    // the line still follows.
    QString text = displayName().value_or(QString());
    // The unit depends on the strength: a unit stored alone does not appear in the line.
    if (medicineConcentration) {
        text += QLatin1Char(' ') + FloatField::text(*medicineConcentration) + QLatin1Char(' ');
        if (medicineConcentrationUnit)
            text += labelOfValue<MedicineConcentrationUnit>(*medicineConcentrationUnit);
    }
    if (medicineForm)
        text += QLatin1Char(' ') + labelOfValue<MedicineForm>(*medicineForm);
    return text;
}

void Prescription::validate()
{
    // Has to run before the instruction test: a blank instruction becomes none here and is then
    // refused.
    nullEmptyStrings(*this);
    if (!medicinePresetId)
        throw ValidationException(TextKey::medicineRequired);
    if (!instruction)
        throw ValidationException(TextKey::prescriptionInstructionRequired);
}
