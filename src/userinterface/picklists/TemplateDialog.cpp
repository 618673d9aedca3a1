/*
 * Edits one template through the opener's list, which serves as both input and result. The
 * constructor takes the template out and empties the list, initialize() shows its text, and only a
 * successful OK writes the text and puts the template back. An empty list after closing therefore
 * means that nothing was accepted.
 */
#include "userinterface/picklists/TemplateDialog.h"

#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "utility/UtilitiesGeneral.h"

TemplateDialog::TemplateDialog(TemplateList& templateCollection)
    : templateCollection(templateCollection)
    // An opener that hands in nothing gets a new template back on OK.
    , template_(templateCollection.isEmpty() || !templateCollection.constFirst() ? std::make_shared<Template>()
                                                                                 : templateCollection.constFirst())
{
    // template_ already shares ownership by now, so emptying the list does not destroy the
    // template.
    templateCollection.clear();
}

void TemplateDialog::retranslateUi()
{
    setWindowTitle(QStringLiteral(" "));
    templateLabel->setText(Text::template_.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void TemplateDialog::initialize()
{
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TemplateDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &TemplateDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    templatePlainTextEdit->setPlainText(template_->text.value_or(QString()));
}

void TemplateDialog::okButtonClicked()
{
    operation([this] {
        const QString typed = templatePlainTextEdit->toPlainText();
        // The trimmed text serves only for the blank check: "   " is refused, while " a " is kept
        // with both blanks. The throw comes before the template or the list is changed.
        if (!Utilities::prepareText(typed))
            throw ValidationException(TextKey::templateNotSpecified);
        template_->text = typed;
        templateCollection.append(template_);
        close();
    });
}

void TemplateDialog::cancelButtonClicked()
{
    close();
}
