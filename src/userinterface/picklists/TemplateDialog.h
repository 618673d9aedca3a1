#pragma once

#include "bean/ApplicationState.h"
#include "database/model/Template.h"
#include "userinterface/picklists/TemplateUI.h"

#include <memory>

// Writes the text of a new template or changes that of an existing one,
// storing nothing: the template comes and goes back through the opener's
// collection. The collection holds the template to edit as its only
// element; the dialog takes it out and empties the collection when it is
// made. OK with a text that is not blank sets the template's text exactly
// as typed, puts that same template back as the only element and closes;
// a blank text is refused with templateNotSpecified. Cancel or any other
// closing leaves the collection empty and the template unchanged.
//
// The collection must outlive the dialog. Run modally; window thread only.
class TemplateDialog : public TemplateUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit TemplateDialog(TemplateList& templateCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();
    void cancelButtonClicked();

    TemplateList& templateCollection;
    std::shared_ptr<Template> template_;
};
