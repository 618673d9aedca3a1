/*
 * Turns the typed line into a Template of the dialog's type and passes it through
 * PresetUI::addEntry, which calls the functions given by okButtonClicked in turn: store, find the
 * cache, find the place in it. The buttons respond only after initialize() has connected them.
 */
#include "userinterface/picklists/AddTemplateDialog.h"

#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/PickListStore.h"

AddTemplateDialog::AddTemplateDialog(TemplateType templateType, Observer callerObserver)
    : templateType(templateType)
    , callerObserver(std::move(callerObserver))
{
}

void AddTemplateDialog::retranslateUi()
{
    // A title of the program's own texts: the form's "Dialog" has no Arabic.
    setWindowTitle(Text::newTemplate.value_or(QString()));
    retranslateButtons();
}

void AddTemplateDialog::initialize()
{
    prepareButtons();
    connect(okButton, &QPushButton::clicked, this, &AddTemplateDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &AddTemplateDialog::cancelButtonClicked);
}

void AddTemplateDialog::okButtonClicked()
{
    // The line edit is read when addEntry calls the first function, not before. Typing "  rest "
    // stores "rest"; a line of blanks gives no text, so the throw comes before the store and the
    // cache are touched.
    addEntry<Template>(
        [this] {
            auto entry = std::make_shared<Template>();
            entry->templateType = value(templateType);
            entry->text = typedText();
            if (!entry->text)
                throw ValidationException(TextKey::templateNotSpecified);
            const PickListStore store(nullptr, templateDAO, webServiceClient);
            return store.addTemplate(entry, payload());
        },
        [this] { return PickListCaches::templates(templateType); }, callerObserver,
        // In the order of the next load, at once.
        ApplicationUtilities::templatePosition);
}

void AddTemplateDialog::cancelButtonClicked()
{
    close();
}
