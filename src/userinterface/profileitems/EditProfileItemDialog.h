#pragma once

#include "database/serialization/UtilitiesReflection.h"
#include "exception/ValidationException.h"
#include "userinterface/profileitems/ProfileItemDialog.h"

// Edits one profile item: the collection's only element is the record
// (the opener's row). The collection is emptied at once; the form is
// checked as a new record, and only a record that passes is copied into
// the opener's, keeping its key and patient, which then is again the only
// element. After a refused OK and Cancel the opener's record is exactly as
// it was and the collection is empty.
template <class Kind>
class EditProfileItemDialog final : public ProfileItemDialog<Kind> {
public:
    using typename ProfileItemDialog<Kind>::Collection;
    using typename ProfileItemDialog<Kind>::Record;

    void initialize() override
    {
        ProfileItemDialog<Kind>::initialize();
        QObject::connect(this->okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
        this->okButton->setIcon(value(Icon::EDIT));
        if (original)
            this->showRecord(*original);
    }

protected:
    void retranslateUi() override
    {
        ProfileItemDialog<Kind>::retranslateUi();
        this->setWindowTitle(ApplicationUtilities::text(Kind::editTitle));
        this->okButton->setText(Text::edit.value_or(QString()));
    }

private:
    friend class MyQDialog;

    explicit EditProfileItemDialog(Collection& collection)
        : collection(collection), original(collection.isEmpty() ? nullptr : collection.first())
    {
        collection.clear();
    }

    void okButtonClicked()
    {
        MyQDialog::operation([this] {
            if (!original)
                throw ValidationException(TextKey::selectItemFirst);
            std::shared_ptr<Record> edited = this->validRecord();
            Kind::key(*edited) = Kind::key(*original);
            edited->patientId = original->patientId;
            // The row's object keeps its identity; its stored time and cached
            // preset name go, as they describe the old values.
            Utilities::copyFields(*edited, *original);
            collection.append(original);
            this->close();
        });
    }

    Collection& collection;
    std::shared_ptr<Record> original;
};
