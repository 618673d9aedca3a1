// The pick-list windows: adding a preset or a template, the template editor
// and the template chooser.
#include "WindowRegistry.h"

#include "bean/ApplicationState.h"
#include "database/model/Template.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/AddTemplateDialog.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"
#include "userinterface/picklists/TemplateDialog.h"

#include <QStringList>

namespace {

// Templates of the picture's language, kept out of the caches and the
// database.
TemplateList sampleTemplates()
{
    const QStringList texts = ApplicationUtilities::isArabic()
                                  ? QStringList{QStringLiteral("\u0631\u0627\u062D\u0629 \u0644\u0645\u062F\u0629 "
                                                               "\u062B\u0644\u0627\u062B\u0629 \u0623\u064A\u0627\u0645"),
                                                QStringLiteral("\u0634\u0631\u0628 \u0627\u0644\u0643\u062B\u064A\u0631 "
                                                               "\u0645\u0646 \u0627\u0644\u0645\u0627\u0621"),
                                                QStringLiteral("\u0645\u0631\u0627\u062C\u0639\u0629 \u0628\u0639\u062F "
                                                               "\u0623\u0633\u0628\u0648\u0639")}
                                  : QStringList{QStringLiteral("Rest for three days"),
                                                QStringLiteral("Drink plenty of water"),
                                                QStringLiteral("Come back in a week")};
    TemplateList templates;
    for (const QString& text : texts) {
        // Each text needs its own object: the list holds shared pointers, so one reused entry
        // would show the last text three times.
        auto entry = std::make_shared<Template>();
        entry->templateType = value(TemplateType::TREATMENT);
        entry->text = text;
        templates.append(entry);
    }
    return templates;
}

// This constant is built during static initialisation, so whatever needs a running application
// stays inside the lambdas; Qt allows a widget only once a QApplication exists.
const WindowRegistration registration{
    {QStringLiteral("AddPresetDialog"), QString(),
     [] { return MyQDialog::create<AddPresetDialog>(PresetType::CITY, AddPresetDialog::Observer()); }},
    {QStringLiteral("AddTemplateDialog"), QString(),
     [] { return MyQDialog::create<AddTemplateDialog>(TemplateType::TREATMENT, AddTemplateDialog::Observer()); }},
    {QStringLiteral("TemplateDialog"), QString(),
     [] {
         // The editor hands its template back through this list, which must
         // outlive the window.
         static TemplateList collection;
         // The static is initialised once, but this assignment runs at each opening, so changes
         // left by an earlier window are replaced by the first sample, in English "Rest for three
         // days". The element is copied before the temporary list is destroyed.
         collection = {sampleTemplates().constFirst()};
         return MyQDialog::create<TemplateDialog>(collection);
     }},
    {QStringLiteral("ChooseTemplateDialog"), QString(),
     [] {
         // No static is needed here: the list is owned by a shared pointer and lives as long as a
         // copy of it is held. The type matches the one sampleTemplates gives its entries.
         return MyQDialog::create<ChooseTemplateDialog>(std::make_shared<TemplateList>(sampleTemplates()),
                                                        TemplateType::TREATMENT, ChooseTemplateDialog::Observer());
     }},
};

} // namespace
