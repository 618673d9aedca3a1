/*
 * Runs the one-field treatment form. Template text is handed back through an observer built in
 * initialize() and lands in the text field, so updateTreatment() finds typed and inserted text
 * alike in one place. createTreatment() is a new record passed through the same update.
 */
#include "userinterface/visititems/TreatmentDialog.h"

#include "bean/PickListCaches.h"
#include "database/model/Treatment.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/TemplateType.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"

#include <QPointer>

using ApplicationUtilities::text;

void TreatmentDialog::retranslateUi()
{
    treatmentLabel->setText(text(TextKey::treatment));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

void TreatmentDialog::initialize()
{
    okButton->setDefault(true);
    // The chooser receives the observer as a function object that may outlast this dialog; the
    // QPointer makes a call after the dialog's end harmless.
    const QPointer<TreatmentDialog> dialog(this);
    treatmentTemplatesObserver = [dialog](const QString& chosen) {
        if (dialog)
            dialog->treatmentPlainTextEdit->appendPlainText(chosen);
    };
    connect(treatmentTemplatesButton, &QPushButton::clicked, this, &TreatmentDialog::treatmentTemplatesButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &TreatmentDialog::cancelButtonClicked);
    treatmentTemplatesButton->setIcon(value(Icon::TEMPLATE));
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

std::shared_ptr<Treatment> TreatmentDialog::createTreatment()
{
    auto treatment = std::make_shared<Treatment>();
    // A virtual call: a subclass that overrides updateTreatment() changes new records as well as
    // edited ones.
    updateTreatment(*treatment);
    return treatment;
}

void TreatmentDialog::updateTreatment(Treatment& treatment)
{
    // An emptied field is stored as an empty string, not as a missing description.
    treatment.treatmentDescription = treatmentPlainTextEdit->toPlainText();
}

void TreatmentDialog::treatmentTemplatesButtonClicked()
{
    operation([this] {
        const std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
            PickListCaches::templates(TemplateType::TREATMENT), TemplateType::TREATMENT, treatmentTemplatesObserver));
        chooser->exec();
    });
}

void TreatmentDialog::cancelButtonClicked()
{
    close();
}
