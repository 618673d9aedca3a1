// The settings page, on each of its tabs, on the main computer and on a
// client computer.
#include "WindowRegistry.h"

#include "database/dao/TemplateDAO.h"
#include "enumeration/TemplateType.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/settings/SettingsDialog.h"

#include <QStringList>

namespace {

SettingsDialog* onTab(int tab)
{
    SettingsDialog* page = MyQDialog::create<SettingsDialog>();
    page->tabWidget->setCurrentIndex(tab);
    // As the page would if it opened there: the focus on the tab's first field.
    Utilities::focusFirstField(page);
    return page;
}

// A few templates of each kind in the sample practice, which has none, in
// the picture's language.
SettingsDialog* withSampleTemplates()
{
    const std::shared_ptr<TemplateDAO> templates = TemplateDAO::instance();
    templates->remove(templates->find(nullptr));
    const QStringList arabic{
        QStringLiteral("\u0631\u0627\u062D\u0629 \u0644\u0645\u062F\u0629 \u062B\u0644\u0627\u062B\u0629 "
                       "\u0623\u064A\u0627\u0645"),
        QStringLiteral("\u0645\u0631\u0627\u062C\u0639\u0629 \u0628\u0639\u062F \u0623\u0633\u0628\u0648\u0639")};
    const QStringList english{QStringLiteral("Rest for three days"), QStringLiteral("Come back in a week")};
    const QStringList texts = ApplicationUtilities::isArabic() ? arabic : english;
    for (const TemplateType type : Enums::values<TemplateType>()) {
        for (const QString& text : texts) {
            Template entry;
            entry.templateType = value(type);
            entry.text = text;
            templates->save(entry);
        }
    }
    return onTab(2);
}

// The General tab with automatic backup switched on, as the user fills it.
SettingsDialog* withAutomaticBackup()
{
    SettingsDialog* page = onTab(0);
    page->automaticBackupCheckBox->setChecked(true);
    page->durationBetweenBackupsInDaysLineEdit->setText(QStringLiteral("7"));
    page->maximumNumberOfBackupsLineEdit->setText(QStringLiteral("10"));
    page->backupLocationLineEdit->setText(QStringLiteral("backups"));
    return page;
}

const WindowRegistration registration{
    {QStringLiteral("SettingsDialog"), QString(), [] { return onTab(1); }},
    {QStringLiteral("SettingsDialog"), QStringLiteral("general"), [] { return onTab(0); }},
    {QStringLiteral("SettingsDialog"), QStringLiteral("backup"), withAutomaticBackup},
    {QStringLiteral("SettingsDialog"), QStringLiteral("templates"), withSampleTemplates},
    {QStringLiteral("SettingsDialog"), QStringLiteral("client"), [] { return onTab(0); }, true},
};

} // namespace
