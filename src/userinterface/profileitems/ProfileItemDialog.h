#pragma once

#include "bean/Text.h"
#include "enumeration/AllergyType.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/profileitems/ProfileItemKinds.h"
#include "utility/Utilities.h"

#include <memory>
#include <type_traits>

// The shared logic of the add and edit dialogs of one kind of profile item
// (a medical problem, a medication or an allergy): the preset combo box
// with its "add new" entry, the start date, Active hiding the end date,
// the note and, for allergies, the type. It stores nothing: the add and
// edit dialogs hand their record back to the opener.
// Window thread only.
template <class Kind>
class ProfileItemDialog : public Kind::Form {
public:
    using Record = typename Kind::Record;
    using Collection = QList<std::shared_ptr<Record>>;

    void initialize() override
    {
        this->okButton->setDefault(true);
        QComboBox* presets = Kind::presetComboBox(*this);
        ApplicationUtilities::poplulateComboBoxWithPresets(presets, *Kind::presets(), Kind::presetType);
        QObject::connect(presets, qOverload<int>(&QComboBox::currentIndexChanged), this,
                         [this] { presetComboBoxCurrentIndexChanged(); });
        if constexpr (Kind::editablePresets) {
            presets->setEditable(true);
            // Typed text only finds an entry; it never becomes a preset.
            presets->setInsertPolicy(QComboBox::NoInsert);
        }
        if constexpr (std::is_same_v<Record, Allergy>)
            Utilities::populateComboBox(this->typeComboBox, Enums::values<AllergyType>(), true);
        presets->setCurrentIndex(0);
        const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 0));
        Utilities::showDate(this->startDateEdit, today);
        Utilities::showDate(this->endDateEdit, today);
        QObject::connect(this->activeCheckBox, &QCheckBox::toggled, this, [this] { activeCheckBoxToggled(); });
        this->activeCheckBox->setChecked(true);
        activeCheckBoxToggled();
        QObject::connect(this->cancelButton, &QPushButton::clicked, this, [this] { this->close(); });
        this->okButton->setIcon(value(Icon::OK));
        this->cancelButton->setIcon(value(Icon::CANCEL));
    }

    // A new record filled from the form.
    std::shared_ptr<Record> createRecord() const
    {
        auto record = std::make_shared<Record>();
        updateRecord(*record);
        return record;
    }

    // Writes the form into the record: the preset, the dates, the type and
    // the note; nothing else of it.
    void updateRecord(Record& record) const
    {
        Kind::presetId(record) = std::nullopt;
        if (const std::shared_ptr<Preset> preset = chosenPreset())
            Kind::presetId(record) = preset->presetId;
        record.startDate = Utilities::dateOf(this->startDateEdit);
        record.endDate = this->activeCheckBox->isChecked() ? std::nullopt : Utilities::dateOf(this->endDateEdit);
        if constexpr (std::is_same_v<Record, Allergy>) {
            const std::optional<AllergyType> type = Utilities::selectedItem<AllergyType>(this->typeComboBox);
            record.allergyType = type ? std::optional<QString>(::value(*type)) : std::nullopt;
        }
        // The records' checks clear blank texts but trim none.
        record.notes = this->notePlainTextEdit->toPlainText().trimmed();
    }

protected:
    ProfileItemDialog() = default;

    void retranslateUi() override
    {
        Kind::presetLabel(*this)->setText(ApplicationUtilities::text(Kind::presetText));
        if constexpr (std::is_same_v<Record, Allergy>)
            this->typeLabel->setText(Text::type.value_or(QString()));
        this->startDateLabel->setText(Text::startDate.value_or(QString()));
        this->activeCheckBox->setText(Text::active.value_or(QString()));
        this->endDateLabel->setText(Text::endDate.value_or(QString()));
        this->noteLabel->setText(Text::note.value_or(QString()));
        this->okButton->setText(Text::ok.value_or(QString()));
        this->cancelButton->setText(Text::cancel.value_or(QString()));
    }

    // The form as it stands, checked: a refused form throws its
    // ValidationException and changes nothing outside the dialog.
    std::shared_ptr<Record> validRecord() const
    {
        std::shared_ptr<Record> record = createRecord();
        record->validate();
        return record;
    }

    // Shows the record in the form (the edit dialog's opening).
    void showRecord(Record& record)
    {
        QComboBox* presets = Kind::presetComboBox(*this);
        const QSignalBlocker blocker(presets);
        ApplicationUtilities::selectPreset(presets, Kind::presetType, Kind::presetId(record), record.displayName());
        if constexpr (std::is_same_v<Record, Allergy>) {
            Utilities::select(this->typeComboBox,
                              Utilities::enumConstant<AllergyType>(record.allergyType));
        }
        Utilities::showDate(this->startDateEdit, Utilities::toQDateTime(record.startDate));
        if (record.endDate) {
            this->activeCheckBox->setChecked(false);
            Utilities::showDate(this->endDateEdit, Utilities::toQDateTime(record.endDate));
        } else {
            this->activeCheckBox->setChecked(true);
        }
        this->notePlainTextEdit->setPlainText(record.notes.value_or(QString()));
    }

private:
    // The preset of the current entry; none for the empty entry and for
    // typed text that names no entry.
    std::shared_ptr<Preset> chosenPreset() const
    {
        const QComboBox* presets = Kind::presetComboBox(*this);
        if (ApplicationUtilities::addNewEntrySelected(presets))
            return nullptr;
        if (presets->isEditable() && presets->currentText() != presets->itemText(presets->currentIndex()))
            return nullptr;
        return Utilities::selectedItem<Preset>(presets);
    }

    void presetComboBoxCurrentIndexChanged() { AddPresetDialog::offerNewPreset(Kind::presetComboBox(*this), Kind::presetType); }

    void activeCheckBoxToggled()
    {
        const bool active = this->activeCheckBox->isChecked();
        this->endDateLabel->setVisible(!active);
        this->endDateEdit->setVisible(!active);
    }
};
