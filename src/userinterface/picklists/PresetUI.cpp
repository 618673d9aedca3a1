/*
 * Gives the add dialogs their shared button texts, icons and trimmed input; the icons are set
 * once, while the texts are set again whenever the language is applied.
 */
#include "userinterface/picklists/PresetUI.h"

#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "utility/UtilitiesGeneral.h"

void PresetUI::retranslateButtons()
{
    okButton->setText(Text::add.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void PresetUI::prepareButtons()
{
    okButton->setIcon(value(Icon::ADD));
    cancelButton->setIcon(value(Icon::CANCEL));
}

std::optional<QString> PresetUI::typedText() const
{
    return Utilities::prepareText(presetLineEdit->text());
}
