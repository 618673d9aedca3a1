#pragma once

#include "userinterface/profileitems/ProfileItemDialog.h"

// Adds one profile item: the opener's collection is emptied at once and,
// on a successful OK, holds the one new record (no key, no patient: the
// save of the patient gives it both). A refused OK keeps the dialog open
// and the collection empty. Built with MyQDialog::create and run with exec.
template <class Kind>
class AddProfileItemDialog final : public ProfileItemDialog<Kind> {
public:
    using typename ProfileItemDialog<Kind>::Collection;

    void initialize() override
    {
        ProfileItemDialog<Kind>::initialize();
        QObject::connect(this->okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
        this->okButton->setIcon(value(Icon::ADD));
    }

protected:
    void retranslateUi() override
    {
        ProfileItemDialog<Kind>::retranslateUi();
        this->setWindowTitle(ApplicationUtilities::text(Kind::addTitle));
        this->okButton->setText(Text::add.value_or(QString()));
    }

private:
    friend class MyQDialog;

    explicit AddProfileItemDialog(Collection& collection) : collection(collection) { collection.clear(); }

    void okButtonClicked()
    {
        MyQDialog::operation([this] {
            collection.append(this->validRecord());
            this->close();
        });
    }

    Collection& collection;
};
