#pragma once

#include "bean/ApplicationState.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/settings/SettingsUI.h"

#include <QHash>

#include <functional>
#include <memory>

class WebServiceClient;

// The settings page: the practice's language and automatic backup (on a
// client computer the language and the main computer's address, which the
// client keeps in its own preferences), the five preset lists and the four
// template lists of the user.
//
// Presets are stored at once, when added or removed. Everything else waits
// for Edit, which stores the General tab, then the templates, and closes
// the page; Cancel discards the edits, fills the page again from what is
// stored and closes it. Closing otherwise asks whether to save.
//
// The main window holds one page for its life and fills it again on every
// visit (initialize()); the menu and the connection-problem dialog open new
// ones (openWindow(), runModally()). Filling never throws: a failed read is
// shown as one message and the page stays usable.
//
// Window thread only.
class SettingsDialog : public SettingsUI {
    Q_OBJECT

public:
    void initialize() override;

    // A new page as a window of its own, not modal, shown; it deletes itself
    // when closed. None, with the failure shown, when it cannot be built.
    static SettingsDialog* openWindow();
    // A new page run modally; returns when it closes.
    static void runModally();

    // The base address of the main computer's service at a host:
    // "http://host:10456/". Tests put their own stand-in's address here.
    static std::function<QString(const QString& host)>& serviceAddress();

public slots:
    // The save action as a user action (Edit, the closing question).
    void editButtonClicked();
    // What the main window runs before it leaves this page for another one:
    // the save action, unless Cancel has discarded the page's edits or a save
    // has stored them since the page was last filled.
    void leavePage();

protected:
    SettingsDialog() = default;
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    // One preset list of the Presets tab and one template list of the
    // Templates tab, with the model field that holds its rows.
    struct PresetKind {
        PresetType type;
        QListView* view;
        QPushButton* addButton;
        QPushButton* removeButton;
        MyQListModel<Preset>** model;
    };
    struct TemplateKind {
        TemplateType type;
        QListView* view;
        QPushButton* addButton;
        QPushButton* editButton;
        QPushButton* removeButton;
        MyQListModel<Template>** model;
    };
    QList<PresetKind> presetKinds();
    QList<TemplateKind> templateKinds();

    void cancelButtonClicked();
    void automaticBackupCheckBoxToggled();
    void backLocationChooseButtonClicked();

    void addComplaintButtonClicked() { addPreset(PresetType::COMPLAINT); }
    void addMedicalProblemButtonClicked() { addPreset(PresetType::MEDICAL_PROBLEM); }
    void addMedicineButtonClicked() { addPreset(PresetType::MEDICINE); }
    void addCityButtonClicked() { addPreset(PresetType::CITY); }
    void addAllergyButtonClicked() { addPreset(PresetType::ALLERGY); }
    void removeComplaintButtonClicked() { removePresets(PresetType::COMPLAINT); }
    void removeMedicalProblemButtonClicked() { removePresets(PresetType::MEDICAL_PROBLEM); }
    void removeMedicineButtonClicked() { removePresets(PresetType::MEDICINE); }
    void removeCityButtonClicked() { removePresets(PresetType::CITY); }
    void removeAllergyButtonClicked() { removePresets(PresetType::ALLERGY); }

    void addPatientVisitTemplateButtonClicked() { addTemplate(TemplateType::PATIENT_VISIT); }
    void addTreatmentTemplateButtonClicked() { addTemplate(TemplateType::TREATMENT); }
    void addPrescriptionInstructionTemplateButtonClicked() { addTemplate(TemplateType::PRESCRIPTION_INSTRUCTION); }
    void addPatientProfileTemplateButtonClicked() { addTemplate(TemplateType::PATIENT_PROFILE); }
    void editPatientVisitTemplateButtonClicked() { editTemplate(TemplateType::PATIENT_VISIT); }
    void editTreatmentTemplateButtonClicked() { editTemplate(TemplateType::TREATMENT); }
    void editPrescriptionInstructionTemplateButtonClicked() { editTemplate(TemplateType::PRESCRIPTION_INSTRUCTION); }
    void editPatientProfileTemplateButtonClicked() { editTemplate(TemplateType::PATIENT_PROFILE); }
    void removePatientVisitTemplateButtonClicked() { removeTemplates(TemplateType::PATIENT_VISIT); }
    void removeTreatmentTemplateButtonClicked() { removeTemplates(TemplateType::TREATMENT); }
    void removePrescriptionInstructionTemplateButtonClicked()
    {
        removeTemplates(TemplateType::PRESCRIPTION_INSTRUCTION);
    }
    void removePatientProfileTemplateButtonClicked() { removeTemplates(TemplateType::PATIENT_PROFILE); }

    void connectOnce();
    void fillGeneralTab();
    void initializePresetsTab();
    // Reads the user's templates of the four lists (on a client through the
    // given client) and puts them in place of what the lists hold.
    void initializeTemplatesTab(WebServiceClient& client);

    void addPreset(PresetType type);
    void removePresets(PresetType type);
    void addTemplate(TemplateType type);
    void editTemplate(TemplateType type);
    void removeTemplates(TemplateType type);
    MyQListModel<Preset>* presetModel(PresetType type);
    MyQListModel<Template>* templateModel(TemplateType type);
    QListView* templateView(TemplateType type);

    // The save action; any failure ends it where it happens, and the page's
    // record stays as it was read until the practice's settings are stored.
    void save();
    // A client before a login: the main computer stores nothing for it, so
    // the save keeps this computer's own language and address only.
    void saveOwnSettingsOnly(const std::optional<QString>& language, const QString& address);
    // Copies the General tab into edited and stores it through the client
    // (on a client computer the one built for the address being saved).
    void saveApplicationSettings(Settings& edited, WebServiceClient* client);
    void saveTemplates(WebServiceClient* client);
    // The stored record: the first row on the main computer, the main
    // computer's answer on a client.
    std::shared_ptr<Settings> storedSettings(WebServiceClient& client) const;
    // What the General tab shows as the language and the address: on a
    // client computer its own preferences first.
    std::optional<QString> shownLanguage() const;
    std::optional<QString> shownAddress() const;

    std::shared_ptr<Settings> settings;
    MyQListModel<Preset>* complaintsListModel = nullptr;
    MyQListModel<Preset>* medicalProblemsListModel = nullptr;
    MyQListModel<Preset>* medicinesListModel = nullptr;
    MyQListModel<Preset>* citiesListModel = nullptr;
    MyQListModel<Preset>* allergiesListModel = nullptr;
    MyQListModel<Template>* patientVisitTemplatesListModel = nullptr;
    MyQListModel<Template>* treatmentTemplatesListModel = nullptr;
    MyQListModel<Template>* prescriptionInstructionTemplatesListModel = nullptr;
    MyQListModel<Template>* patientProfileTemplatesListModel = nullptr;
    // The stored templates removed from the lists, by key; deleted by the
    // next save, emptied by it and by every filling of the page.
    QHash<qint64, std::shared_ptr<Template>> templatesToDeleteSet;
    bool skipSaveConfirmation = false;
    bool dialogInitializedBefore = false;
    // Nothing to save until the page is filled again: Cancel has discarded
    // its edits, or a save has stored them.
    bool nothingToSave = false;
    std::optional<QString> originalLanguage;
};
