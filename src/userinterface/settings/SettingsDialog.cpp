/*
 * Runs the settings page in two modes: standalone it reads and writes the database through DAOs,
 * otherwise it goes through a web service client. initialize() fills the page: empty list models,
 * then the stored record, presets and templates, then the language and address in use. The tables
 * of presetKinds() and templateKinds() tie each list type to its widgets and model field, and the
 * shared add, edit, remove and store code looks them up. Edit, leaving and the closing question
 * lead to save(), which works on a copy of the record. skipSaveConfirmation and nothingToSave tell
 * closeEvent() and leavePage() whether to save.
 */
#include "userinterface/settings/SettingsDialog.h"

#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/DatabaseException.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/SystemUser.h"
#include "enumeration/Choice.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "enumeration/NumericConstant.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/TemplateDialog.h"
#include "userinterface/picklists/UtilitiesTemplateList.h"
#include "utility/Logging.h"
#include "utility/UtilitiesGeneral.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIntValidator>
#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Built on first use, so the logger does not depend on the order in which static objects of the
// program are set up.
const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("SettingsDialog");
    return log;
}

// Returns a reference into the argument, or to a shared empty string when there is no value. With
// a temporary argument, as in text(shownAddress()), the reference holds until the end of that
// statement; use it there or copy it.
const QString& text(const std::optional<QString>& value)
{
    static const QString none;
    return value ? *value : none;
}

// Empty text for no value, so that a refilled field never keeps an edit.
QString numberText(const std::optional<int>& number)
{
    return number ? QString::number(*number) : QString();
}

// A client computer's own value, else the field of the settings in use.
std::optional<QString> ownFirst(const std::optional<QString>& own, std::optional<QString> Settings::*field)
{
    // An own value wins even when it is an empty string: the test is whether a value is there, not
    // whether it has text.
    if (own)
        return own;
    // The shared pointer is kept for the length of the read, so the record stays alive if another
    // one is put in its place meanwhile. Before any settings are held the answer is no value.
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    return held ? (*held).*field : std::nullopt;
}

// The kind of the type among the page's lists; every type has one.
template <class Kind, class Type>
Kind kindOf(const QList<Kind>& kinds, Type type)
{
    for (const Kind& kind : kinds) {
        if (kind.type == type)
            return kind;
    }
    // Reached when a type is asked for that has no row in presetKinds() or templateKinds(): a
    // mistake in the program, not in the user's input, hence a logic_error.
    throw std::logic_error("The settings page has no list of this type");
}

// "C:..." or "/...": checked as it stands; anything else below the program.
bool isAbsoluteLocation(const QString& location)
{
    // "C:/data" and "c:data" match, as one letter and a colon are enough. "backups/daily" does
    // not, and saveApplicationSettings() then looks for it below the program location.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:.*$"));
    return location.startsWith(QLatin1Char('/')) || drive.match(location).hasMatch();
}

} // namespace

// Hands out the function object itself, so an assignment to the result changes the address for all
// later saves in the process. save() and saveOwnSettingsOnly() call it anew each time they build a
// client.
std::function<QString(const QString&)>& SettingsDialog::serviceAddress()
{
    static std::function<QString(const QString&)> address = [](const QString& host) {
        // The arg() overload with two strings fills both places in one pass, so a typed host that
        // happens to contain "%2" is not itself filled with the port.
        return QStringLiteral("http://%1:%2/").arg(host, QString::number(NumericConstant::SERVER_PORT));
    };
    return address;
}

SettingsDialog* SettingsDialog::openWindow()
{
    // Stays null when create() throws inside the operation, which is how the caller learns that
    // there is no window.
    SettingsDialog* window = nullptr;
    operation([&window] {
        window = MyQDialog::create<SettingsDialog>();
        window->setModal(false);
        // Qt deletes the window after it closes, so a caller must not keep the returned pointer
        // beyond that without a guard such as QPointer.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    return window;
}

void SettingsDialog::runModally()
{
    operation([] {
        // Owned here and therefore without WA_DeleteOnClose: with both, the dialog would be
        // deleted twice.
        const std::unique_ptr<SettingsDialog> dialog(MyQDialog::create<SettingsDialog>());
        dialog->exec();
    });
}

// The row holds the address of the model field, not the model, because initialize() replaces the
// models at each filling and a row must be able to write the new one into the field. A new preset
// type needs a row here to be filled, translated and reachable by presetModel().
QList<SettingsDialog::PresetKind> SettingsDialog::presetKinds()
{
    return {
        {PresetType::COMPLAINT, complaintsListView, addComplaintButton, removeComplaintButton, &complaintsListModel},
        {PresetType::MEDICAL_PROBLEM, medicalProblemsListView, addMedicalProblemButton, removeMedicalProblemButton,
         &medicalProblemsListModel},
        {PresetType::MEDICINE, medicinesListView, addMedicineButton, removeMedicineButton, &medicinesListModel},
        {PresetType::CITY, citiesListView, addCityButton, removeCityButton, &citiesListModel},
        {PresetType::ALLERGY, allergiesListView, addAllergyButton, removeAllergyButton, &allergiesListModel},
    };
}

// Built like presetKinds(). The order of the rows matters as well: initializeTemplatesTab()
// matches the lists it has read to these rows by index, so the order must be the same at each
// call.
QList<SettingsDialog::TemplateKind> SettingsDialog::templateKinds()
{
    return {
        {TemplateType::PATIENT_VISIT, patientVisitTemplatesListView, addPatientVisitTemplateButton,
         editPatientVisitTemplateButton, removePatientVisitTemplateButton, &patientVisitTemplatesListModel},
        {TemplateType::TREATMENT, treatmentTemplatesListView, addTreatmentTemplateButton, editTreatmentTemplateButton,
         removeTreatmentTemplateButton, &treatmentTemplatesListModel},
        {TemplateType::PRESCRIPTION_INSTRUCTION, prescriptionInstructionTemplatesListView,
         addPrescriptionInstructionTemplateButton, editPrescriptionInstructionTemplateButton,
         removePrescriptionInstructionTemplateButton, &prescriptionInstructionTemplatesListModel},
        {TemplateType::PATIENT_PROFILE, patientProfileTemplatesListView, addPatientProfileTemplateButton,
         editPatientProfileTemplateButton, removePatientProfileTemplateButton, &patientProfileTemplatesListModel},
    };
}

// Sets wording and nothing else, so it can run again after a change of language without touching
// what the user has entered.
void SettingsDialog::retranslateUi()
{
    setWindowTitle(text(Text::settings));
    editButton->setText(text(Text::edit));
    cancelButton->setText(text(Text::cancel));
    // The tab is looked up by its widget rather than by a fixed number, so the texts stay right if
    // the tabs are put in another order.
    tabWidget->setTabText(tabWidget->indexOf(generalWidget), text(Text::general));
    tabWidget->setTabText(tabWidget->indexOf(presetsWidget), text(Text::presets));
    tabWidget->setTabText(tabWidget->indexOf(templatesWidget), text(Text::templates));

    languageLabel->setText(text(Text::language));
    mainComputerAddressLabel->setText(text(Text::mainComputerAddress));
    automaticBackupCheckBox->setText(text(Text::automaticBackup));
    backupLabel->setText(text(Text::backupDataEvery));
    daysLabel->setText(text(Text::backupDays));
    maxiumNumberOfBackupsLabel->setText(text(Text::maxiumNumberOfBackups));
    backupLocationLabel->setText(text(Text::backupLocation));
    backLocationChooseButton->setText(text(Text::choose));

    complaintsLabel->setText(text(Text::complaints));
    medicalProblemsLabel->setText(text(Text::medicalProblems));
    medicinesLabel->setText(text(Text::medicines));
    allergiesLabel->setText(text(Text::allergies));
    citiesLabel->setText(text(Text::cities));
    addComplaintButton->setText(text(Text::newCompaint));
    addMedicalProblemButton->setText(text(Text::newMedicalProblem));
    addMedicineButton->setText(text(Text::newMedicine));
    addAllergyButton->setText(text(Text::newAllergy));
    addCityButton->setText(text(Text::newCity));
    for (const PresetKind& kind : presetKinds()) {
        // The add buttons of the presets carry a text of their own, set above, and need no
        // tooltip; the template buttons get their wording as tooltips instead.
        kind.addButton->setToolTip(QString());
        kind.removeButton->setToolTip(text(Text::remove));
    }

    patientVisitTemplatesLabel->setText(text(Text::patientVisitTemplates));
    treatmentTemplatesLabel->setText(text(Text::treatmentTemplates));
    prescriptionInstructionTemplatesLabel->setText(text(Text::prescriptionInstructionTemplates));
    patientProfileTemplatesLabel->setText(text(Text::patientProfileTemplates));
    for (const TemplateKind& kind : templateKinds()) {
        kind.addButton->setToolTip(text(Text::add));
        kind.editButton->setToolTip(text(Text::edit));
        kind.removeButton->setToolTip(text(Text::remove));
    }
}

// Runs for the first filling and for each later one, so each step must bear repeating: connections
// of lasting widgets sit in connectOnce(), while models and what hangs on them are made anew here.
// The language and address are set after the reads and outside their operation, so they appear
// even when a read has failed.
void SettingsDialog::initialize()
{
    editButton->setDefault(true);
    setWindowIcon(value(Icon::SETTINGS));
    nothingToSave = false;
    // A removal that was never saved is dropped with the rest of the edits;
    // the reloaded lists show that template again.
    templatesToDeleteSet.clear();
    if (!standaloneMode())
        automaticBackupWidget->hide();
    // Must come before dialogInitializedBefore is set at the end, or the buttons would never be
    // connected.
    connectOnce();
    // Empty lists first, so that a failed read leaves a page that works.
    for (const PresetKind& kind : presetKinds()) {
        kind.addButton->setIcon(value(Icon::ADD));
        kind.removeButton->setIcon(value(Icon::REMOVE));
        auto* model = new MyQListModel<Preset>(PresetList(), this);
        Utilities::replaceModel(kind.view, model);
        // The field takes the new model and gives back the old one for deletion, after the view
        // has been moved to its new model. On the first filling the old one is null, and deleting
        // null does nothing.
        delete std::exchange(*kind.model, model);
        // A fresh model has no selected row, so there is nothing to remove until the selection
        // changes.
        kind.removeButton->setEnabled(false);
        // Connected at each filling, unlike the buttons, because a view gets a new selection model
        // together with a new model. The lambda copies the button pointer since the row it comes
        // from is gone after the loop.
        connect(kind.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [button = kind.removeButton] { button->setEnabled(true); });
    }
    for (const TemplateKind& kind : templateKinds()) {
        auto* model = new MyQListModel<Template>(TemplateList(), this);
        Utilities::replaceModel(kind.view, model);
        // The same exchange as for the presets: new model into the view first, then the old one
        // deleted.
        delete std::exchange(*kind.model, model);
        Utilities::prepareTemplateList(kind.view);
        kind.view->setWordWrap(true);
        kind.addButton->setIcon(value(Icon::ADD));
        kind.editButton->setIcon(value(Icon::EDIT));
        kind.removeButton->setIcon(value(Icon::REMOVE));
    }
    // Outside the page's user actions: the failure of a read is shown and
    // never reaches whoever builds or refreshes the page.
    operation([this] {
        // Before a login the main computer tells a client nothing: the page
        // then holds only this computer's own address and language.
        if (!standaloneMode() && !ApplicationState::username())
            return;
        // The first read that fails ends the operation. If the record cannot be read, neither
        // presets nor templates are asked for and their lists stay empty.
        fillGeneralTab();
        initializePresetsTab();
        initializeTemplatesTab(*webServiceClient);
    });
    if (standaloneMode()) {
        mainComputerAddressLabel->hide();
        mainComputerAddressLineEdit->hide();
    }
    populateComboBox(languageComboBox, Enums::values<Language>());
    // Remembered as the language before any edit: save() compares it with the stored one to decide
    // whether the main window must be rebuilt.
    originalLanguage = shownLanguage();
    // A missing or unknown language value selects nothing here, and the page still opens.
    if (const std::optional<Language> language = Enums::fromValue<Language>(originalLanguage))
        select(languageComboBox, *language);
    mainComputerAddressLineEdit->setText(text(shownAddress()));
    editButton->setIcon(value(Icon::EDIT));
    cancelButton->setIcon(value(Icon::CANCEL));
    tabWidget->setTabIcon(tabWidget->indexOf(templatesWidget), value(Icon::TEMPLATE));
    dialogInitializedBefore = true;
}

// Makes the connections of the widgets that live as long as the page. Connected again at a second
// filling, one click would run its slot twice, for example opening the add dialog two times in a
// row.
void SettingsDialog::connectOnce()
{
    if (dialogInitializedBefore)
        return;
    // The validators limit typing to 1 to 100 days and 1 to 1000 backups. Text set by the program
    // through setText() does not pass through them.
    durationBetweenBackupsInDaysLineEdit->setValidator(new QIntValidator(1, 100, this));
    maximumNumberOfBackupsLineEdit->setValidator(new QIntValidator(1, 1000, this));
    // On a client the whole backup widget is hidden by initialize(), so its check box and button
    // need no slots.
    if (standaloneMode()) {
        connect(automaticBackupCheckBox, &QCheckBox::toggled, this, &SettingsDialog::automaticBackupCheckBoxToggled);
        connect(backLocationChooseButton, &QPushButton::clicked, this,
                &SettingsDialog::backLocationChooseButtonClicked);
    }
    connect(addComplaintButton, &QPushButton::clicked, this, &SettingsDialog::addComplaintButtonClicked);
    connect(removeComplaintButton, &QPushButton::clicked, this, &SettingsDialog::removeComplaintButtonClicked);
    connect(addMedicalProblemButton, &QPushButton::clicked, this, &SettingsDialog::addMedicalProblemButtonClicked);
    connect(removeMedicalProblemButton, &QPushButton::clicked, this,
            &SettingsDialog::removeMedicalProblemButtonClicked);
    connect(addMedicineButton, &QPushButton::clicked, this, &SettingsDialog::addMedicineButtonClicked);
    connect(removeMedicineButton, &QPushButton::clicked, this, &SettingsDialog::removeMedicineButtonClicked);
    connect(addCityButton, &QPushButton::clicked, this, &SettingsDialog::addCityButtonClicked);
    connect(removeCityButton, &QPushButton::clicked, this, &SettingsDialog::removeCityButtonClicked);
    connect(addAllergyButton, &QPushButton::clicked, this, &SettingsDialog::addAllergyButtonClicked);
    connect(removeAllergyButton, &QPushButton::clicked, this, &SettingsDialog::removeAllergyButtonClicked);

    connect(addPatientVisitTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::addPatientVisitTemplateButtonClicked);
    connect(editPatientVisitTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::editPatientVisitTemplateButtonClicked);
    connect(removePatientVisitTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::removePatientVisitTemplateButtonClicked);
    connect(addTreatmentTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::addTreatmentTemplateButtonClicked);
    connect(editTreatmentTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::editTreatmentTemplateButtonClicked);
    connect(removeTreatmentTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::removeTreatmentTemplateButtonClicked);
    connect(addPrescriptionInstructionTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::addPrescriptionInstructionTemplateButtonClicked);
    connect(editPrescriptionInstructionTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::editPrescriptionInstructionTemplateButtonClicked);
    connect(removePrescriptionInstructionTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::removePrescriptionInstructionTemplateButtonClicked);
    connect(addPatientProfileTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::addPatientProfileTemplateButtonClicked);
    connect(editPatientProfileTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::editPatientProfileTemplateButtonClicked);
    connect(removePatientProfileTemplateButton, &QPushButton::clicked, this,
            &SettingsDialog::removePatientProfileTemplateButtonClicked);

    connect(editButton, &QPushButton::clicked, this, &SettingsDialog::editButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::cancelButtonClicked);
}

// Does not return null: a missing record becomes an exception in both modes, so callers may
// dereference the result. In standalone mode the client argument is not touched.
std::shared_ptr<Settings> SettingsDialog::storedSettings(WebServiceClient& client) const
{
    if (standaloneMode()) {
        const SettingsDAO::RecordList found = settingsDAO->find(nullptr);
        // Covers both an empty table and a first entry that is null.
        if (found.isEmpty() || !found.constFirst())
            throw std::runtime_error("The settings table holds no record");
        return found.constFirst();
    }
    std::shared_ptr<Settings> answer = client.applicationSettings(payload());
    if (!answer)
        throw ValidationException(TextKey::invalidMainComputerResponse);
    return answer;
}

// Keeps the record in both modes, because save() later edits a copy of it; on a client the backup
// fields are hidden and left alone. A failed read throws before the assignment, so the earlier
// record stays.
void SettingsDialog::fillGeneralTab()
{
    settings = storedSettings(*webServiceClient);
    if (!standaloneMode())
        return;
    automaticBackupCheckBox->setChecked(settings->automaticBackup.value_or(false));
    // setChecked() emits toggled only when the state changes. For a box that is already unticked
    // and a stored value of false no signal comes, and without this call the backup fields would
    // stay visible.
    automaticBackupCheckBoxToggled();
    durationBetweenBackupsInDaysLineEdit->setText(numberText(settings->durationBetweenBackupsInDays));
    maximumNumberOfBackupsLineEdit->setText(numberText(settings->maximumNumberOfBackups));
    backupLocationLineEdit->setText(text(settings->backupLocation));
}

// Standalone there are no preferences to ask, so no own value is passed and the held settings
// decide.
std::optional<QString> SettingsDialog::shownLanguage() const
{
    return ownFirst(standaloneMode() ? std::nullopt : ClientPreferences::language(), &Settings::language);
}

std::optional<QString> SettingsDialog::shownAddress() const
{
    // On a client the held record carries the address last typed there, also
    // one whose test failed; a record read from the main computer may carry
    // none, and the preferences tell it then.
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    // A held address of blanks counts as none on a client, so "  " leads on to the preferences;
    // standalone the held value is returned as it is.
    const std::optional<QString> typed = held ? held->mainComputerAddress : std::nullopt;
    if (standaloneMode() || (typed && !typed->trimmed().isEmpty()))
        return typed;
    return ownFirst(ClientPreferences::mainComputerAddress(), &Settings::mainComputerAddress);
}

// Hides the backup fields without clearing them: unticking and ticking again brings the entered
// values back. They are dropped at saving time, by saveApplicationSettings(), if the box is then
// unticked.
void SettingsDialog::automaticBackupCheckBoxToggled()
{
    const bool shown = automaticBackupCheckBox->isChecked();
    // The casts give the list one element type; labels, line edits and a button would otherwise
    // not form a single initializer list.
    for (QWidget* widget : {static_cast<QWidget*>(backupLabel), static_cast<QWidget*>(daysLabel),
                            static_cast<QWidget*>(durationBetweenBackupsInDaysLineEdit),
                            static_cast<QWidget*>(maxiumNumberOfBackupsLabel),
                            static_cast<QWidget*>(maximumNumberOfBackupsLineEdit),
                            static_cast<QWidget*>(backupLocationLabel), static_cast<QWidget*>(backupLocationLineEdit),
                            static_cast<QWidget*>(backLocationChooseButton)})
        widget->setVisible(shown);
}

void SettingsDialog::backLocationChooseButtonClicked()
{
    FileDialogRequest request;
    request.parent = this;
    request.title = text(Text::backupLocation);
    request.directory = backupLocationLineEdit->text();
    // No value means that no folder was chosen, and the field keeps its text.
    if (const std::optional<QString> folder = UserInteraction::current().chooseFolder(request))
        backupLocationLineEdit->setText(*folder);
}

// Adds to the models without emptying them, so it relies on initialize() having just put in empty
// ones; run alone on a filled page it would show presets twice. Unlike the templates, each list is
// filled as soon as it is read, so a failure at the third leaves the first two filled.
void SettingsDialog::initializePresetsTab()
{
    for (const PresetKind& kind : presetKinds()) {
        auto search = std::make_shared<PresetSearch>();
        search->presetType = value(kind.type);
        PresetList loaded;
        if (standaloneMode()) {
            loaded = PresetDAO::instance()->find(search.get());
        } else {
            Payload request = payload();
            request.presetSearch = search;
            loaded = webServiceClient->presets(request);
        }
        (*kind.model)->add(loaded);
    }
}

// Called by initialize() for a filling and by saveTemplates() to read the lists back. The second
// use is why it empties the models itself.
void SettingsDialog::initializeTemplatesTab(WebServiceClient& client)
{
    TemplateSearch search;
    // Standalone the search is narrowed to the current user's own templates by id; on a client the
    // id is left out of the search.
    if (standaloneMode())
        search.systemUserId = ApplicationState::id();
    // Every list is read before any is replaced: a failed read leaves the
    // lists as they were.
    QList<TemplateList> lists;
    for (const TemplateKind& kind : templateKinds()) {
        search.templateType = value(kind.type);
        TemplateList loaded;
        if (standaloneMode()) {
            loaded = templateDAO->find(&search);
        } else {
            Payload request = payload();
            request.templateSearch = std::make_shared<TemplateSearch>(search);
            loaded = client.userTemplates(request);
        }
        ApplicationUtilities::sortTemplates(loaded);
        lists.append(loaded);
    }
    // Nothing has been emptied up to here, so if the third of the four reads throws, all four
    // lists still hold their old rows. The index pairs each result with its row because
    // templateKinds() keeps its order.
    const QList<TemplateKind> kinds = templateKinds();
    for (qsizetype index = 0; index < kinds.size(); ++index) {
        (*kinds.at(index).model)->clear();
        (*kinds.at(index).model)->add(lists.at(index));
    }
}

// Look the model up at each use instead of keeping the pointer: initialize() deletes the old
// models.
MyQListModel<Preset>* SettingsDialog::presetModel(PresetType type)
{
    return *kindOf(presetKinds(), type).model;
}

MyQListModel<Template>* SettingsDialog::templateModel(TemplateType type)
{
    return *kindOf(templateKinds(), type).model;
}

QListView* SettingsDialog::templateView(TemplateType type)
{
    return kindOf(templateKinds(), type).view;
}

void SettingsDialog::addPreset(PresetType type)
{
    operation([this, type] {
        // A page opened as its own window is deleted when closed. The guard turns null then, and a
        // preset handed over afterwards is no longer passed to a page that is gone. The callback
        // also asks for the model by type, so it finds the current one even after a refill.
        const QPointer<SettingsDialog> page(this);
        const std::unique_ptr<AddPresetDialog> dialog(
            MyQDialog::create<AddPresetDialog>(type, [page, type](const std::shared_ptr<Preset>& added) {
                if (page)
                    page->presetModel(type)->add(added);
            }));
        dialog->exec();
    });
}

// Takes the selected presets one at a time: store, then list, then cache, so a preset whose
// removal fails stays visible in both. When a failure ends the loop, those handled before it are
// already removed for good.
void SettingsDialog::removePresets(PresetType type)
{
    operation([this, type] {
        const std::shared_ptr<PresetList> cache = PickListCaches::presets(type);
        for (const std::shared_ptr<Preset>& preset : selectedItems<Preset>(kindOf(presetKinds(), type).view)) {
            if (standaloneMode()) {
                try {
                    PresetDAO::instance()->remove(*preset);
                } catch (const DatabaseException& failure) {
                    if (!failure.isStillReferredTo())
                        throw;
                    // A preset still in use is reported and skipped, and the loop goes on. With
                    // three selected and the second in use, the first and third are removed. Other
                    // database failures are thrown on and end the loop.
                    showErrorMessage(TextKey::itemCannotBeRemoved);
                    continue;
                }
            } else {
                Payload request = payload();
                request.preset = preset;
                webServiceClient->removePreset(request);
            }
            presetModel(type)->remove(preset);
            // Other windows' combo boxes must stop offering it at once: a
            // record stored with its key would point at nothing.
            cache->erase(std::remove_if(cache->begin(), cache->end(),
                                        [&preset](const std::shared_ptr<Preset>& cached) {
                                            // Compared by key and not by pointer, since the cache
                                            // may hold another object for the same stored preset.
                                            // Null entries are passed over.
                                            return cached && cached->presetId == preset->presetId;
                                        }),
                         cache->end());
        }
    });
}

// Puts the new template into the list only; storing it waits for saveTemplates(). The type is set
// before the dialog opens, as the list it was added from decides it.
void SettingsDialog::addTemplate(TemplateType type)
{
    operation([this, type] {
        auto entry = std::make_shared<Template>();
        entry->templateType = value(type);
        TemplateList held{entry};
        const std::unique_ptr<TemplateDialog> dialog(MyQDialog::create<TemplateDialog>(held));
        dialog->exec();
        // The list is looked at again after the dialog: if it comes back empty, there is nothing
        // to add.
        if (!held.isEmpty())
            templateModel(type)->add(held.constFirst());
    });
}

// Edits the first selected row when several are selected. The change reaches the database with the
// next save.
void SettingsDialog::editTemplate(TemplateType type)
{
    operation([this, type] {
        const QList<int> rows = Utilities::selectedRows(templateView(type));
        if (rows.isEmpty())
            throw ValidationException(TextKey::selectItemFirst);
        MyQListModel<Template>* model = templateModel(type);
        TemplateList held{model->item(rows.constFirst())};
        {
            // The inner block ends the dialog's life before the model reports the change.
            const std::unique_ptr<TemplateDialog> dialog(MyQDialog::create<TemplateDialog>(held));
            dialog->exec();
        }
        // The template was edited through the list and not through the model, so the model has to
        // be told before the view shows the new content.
        model->changed();
    });
}

void SettingsDialog::removeTemplates(TemplateType type)
{
    operation([this, type] {
        const TemplateList removed = selectedItems<Template>(templateView(type));
        for (const std::shared_ptr<Template>& entry : removed) {
            // A template without a key was never stored, so taking it off the list is enough. With
            // a stored one of key 12 and a new one selected, only 12 is noted for deletion.
            if (entry->templateId)
                templatesToDeleteSet.insert(*entry->templateId, entry);
        }
        templateModel(type)->remove(removed);
    });
}

void SettingsDialog::editButtonClicked()
{
    operation([this] { save(); });
}

void SettingsDialog::leavePage()
{
    if (!nothingToSave)
        editButtonClicked();
}

void SettingsDialog::cancelButtonClicked()
{
    skipSaveConfirmation = true;
    // The page of the main window stays current while hidden: what it
    // holds must be what is stored, so that leaving it stores nothing new.
    // A window of its own is gone once closed and is not filled again.
    if (!isWindow())
        initialize();
    // Set after initialize(), which puts this flag back to false; the other way round, leaving the
    // page would store it again.
    nothingToSave = true;
    close();
}

// The order carries the guarantees: build and validate the copy, test the address, store the
// settings, store the templates, then mark the page as saved and close it. Whatever throws before
// the flags are set leaves the page open with its save still due. Settings stored before a failure
// of the templates remain stored.
void SettingsDialog::save()
{
    const std::optional<QString> language = [this]() -> std::optional<QString> {
        if (const Utilities::SelectedItem<Language> selected = selectedItem<Language>(languageComboBox))
            return value(*selected);
        return std::nullopt;
    }();
    const QString address = mainComputerAddressLineEdit->text().remove(QStringLiteral("http://"));
    // The page's record stays as it was read until a save has stored it: a
    // refused save leaves nothing in it that the next save would read.
    const auto edit = [&language, &address](const Settings& read) {
        auto edited = std::make_shared<Settings>(read);
        // With no language selected the record keeps the one it was read with.
        if (language)
            edited->language = language;
        edited->mainComputerAddress = address;
        edited->validate();
        return edited;
    };
    std::shared_ptr<Settings> edited;
    // Done before any call to the main computer, so invalid entries are refused without contacting
    // it. A client that has no record yet leaves edited null and gets it below. storedSettings()
    // is reached here in standalone mode only, where it ignores the client.
    if (settings || standaloneMode())
        edited = edit(*(settings ? settings : storedSettings(*webServiceClient)));

    // On a client every call of the save goes to the address being saved,
    // and that address is kept only once the main computer answers there.
    std::shared_ptr<WebServiceClient> client = webServiceClient;
    if (!standaloneMode()) {
        client = Utilities::createWebServiceClient(serviceAddress()(address));
        if (!WebServiceClient::isServerRunningAnswer(client->check()))
            throw ValidationException(TextKey::invalidMainComputerResponse);
        // Follows the test, so an address that does not answer never replaces the one in the
        // preferences.
        ClientPreferences::storeMainComputerAddress(address);
        if (!ApplicationState::username()) {
            saveOwnSettingsOnly(language, address);
            return;
        }
        // The page could not read the record through the address it was
        // opened with: the tested address gives it.
        if (!edited)
            edited = edit(*storedSettings(*client));
    }
    // May still throw, for instance for a missing backup folder. The page's own record is
    // untouched then, because edited is a separate copy.
    saveApplicationSettings(*edited, client.get());
    if (!standaloneMode())
        ClientPreferences::storeLanguage(edited->language);
    settings = edited;
    // Replaced whole, never changed in place: other threads read the held
    // record, and the page edits copies of its own.
    ApplicationState::settings(std::make_shared<Settings>(*edited));
    saveTemplates(client.get());
    // Both flags come before close(): closeEvent() would otherwise ask about unsaved changes that
    // have just been stored.
    skipSaveConfirmation = true;
    nothingToSave = true;
    showSuccessMessage(TextKey::settingsSaved);

    // Read back so that the program goes on with the record as it is stored, not as the page sent
    // it.
    ApplicationState::settings(storedSettings(*client));
    ApplicationUtilities::switchLanguage();
    close();
    if (!standaloneMode()) {
        // Later calls of the program go to the new address through this client; the one used for
        // the save was built for the save alone.
        ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(
            serviceAddress()(address), WebServiceTimeouts::cachedClientInMilliseconds));
    }
    // Nobody logs in on the main computer: its caches are refreshed here too,
    // or other windows would go on offering what the page changed.
    ApplicationUtilities::loadPresets();
    ApplicationUtilities::loadTemplates();
    // Members are still valid after close(): Qt defers the deletion of a window with
    // WA_DeleteOnClose to the event loop. The main window is rebuilt only for a logged-in user and
    // a changed language.
    if (ApplicationState::username() && originalLanguage != settings->language)
        MainWindow::reloadInstance()->show();
}

// Ends the save for a client without a user: save() has already tested the address and put it into
// the preferences, and this adds the language and the held record. Presets and templates are not
// involved.
void SettingsDialog::saveOwnSettingsOnly(const std::optional<QString>& language, const QString& address)
{
    ClientPreferences::storeLanguage(language);
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    // A copy, or a new record if none is held, is filled and then put in place whole, so that
    // readers of the held record do not see it half changed.
    auto own = held ? std::make_shared<Settings>(*held) : std::make_shared<Settings>();
    if (language)
        own->language = language;
    own->mainComputerAddress = address;
    ApplicationState::settings(own);
    skipSaveConfirmation = true;
    nothingToSave = true;
    showSuccessMessage(TextKey::settingsSaved);
    ApplicationUtilities::switchLanguage();
    close();
    ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(
        serviceAddress()(address), WebServiceTimeouts::cachedClientInMilliseconds));
}

// Throws before anything is stored if an entry is refused; the caller then discards the copy.
void SettingsDialog::saveApplicationSettings(Settings& edited, WebServiceClient* client)
{
    if (!standaloneMode()) {
        // The backup values are not taken from the hidden widgets on a client. They go back as
        // they were read from the main computer, together with the new language and address.
        edited.validate();
        Payload request = payload();
        request.applicationSettings = std::make_shared<Settings>(edited);
        client->editApplicationSettings(request);
        return;
    }
    const bool automaticBackup = automaticBackupCheckBox->isChecked();
    if (!automaticBackup) {
        // With backup off the three values are stored as absent, whatever the hidden fields still
        // contain.
        edited.durationBetweenBackupsInDays.reset();
        edited.maximumNumberOfBackups.reset();
        edited.backupLocation.reset();
    } else {
        edited.durationBetweenBackupsInDays = Utilities::toInteger(durationBetweenBackupsInDaysLineEdit->text());
        edited.maximumNumberOfBackups = Utilities::toInteger(maximumNumberOfBackupsLineEdit->text());
        QString location = backupLocationLineEdit->text();
        const QString programLocation = ApplicationState::programLocation();
        // A folder below the program is stored relative to it: with a program location of
        // "C:/app/", "C:/app/backups" becomes "backups". The test for an empty program location is
        // needed because any text starts with an empty one.
        if (!programLocation.isEmpty() && location.startsWith(programLocation))
            location.remove(programLocation);
        edited.backupLocation = location;
        // Also met when the text was exactly the program location, since nothing is left of it
        // then.
        if (location.isEmpty())
            throw ValidationException(TextKey::backupLocationRequired);
        // Puts the program location back for the check: "backups" is looked up as
        // "C:/app/backups", while "D:/safe" is checked unchanged. A path that names a file is
        // refused like a missing one.
        const QString folder = isAbsoluteLocation(location) ? location : programLocation + location;
        if (!QFileInfo(folder).isDir())
            throw ValidationException(TextKey::backupLocationDoesNotExist);
    }
    edited.automaticBackup = automaticBackup;
    settingsDAO->change(edited);
}

// Stores the four lists in one go, then carries out the noted removals. If storing throws,
// templatesToDeleteSet keeps its entries, so the next save tries them again.
void SettingsDialog::saveTemplates(WebServiceClient* client)
{
    TemplateList all;
    QSet<qint64> stored;
    for (const TemplateKind& kind : templateKinds()) {
        for (const std::shared_ptr<Template>& entry : (*kind.model)->items()) {
            // The same stored template twice is stored once.
            if (entry->templateId) {
                // Key 7 found in two lists is passed on once, as first met. Templates without a
                // key are new and are not compared, so each of them goes through.
                if (stored.contains(*entry->templateId))
                    continue;
                stored.insert(*entry->templateId);
            }
            all.append(entry);
        }
    }
    const TemplateList toDelete = templatesToDeleteSet.values();
    if (standaloneMode()) {
        templateDAO->save(all);
        templateDAO->remove(toDelete);
    } else {
        Payload request = payload();
        request.systemUser = std::make_shared<SystemUser>();
        request.systemUser->templates = all;
        request.systemUser->templatesToDelete = toDelete;
        client->editTemplates(request);
    }
    // Emptied after the store has succeeded, so that a later save does not ask for the same
    // deletions again.
    templatesToDeleteSet.clear();
    // The main computer answers the store with nothing: the lists are read
    // back so that the templates just stored hold their keys, and a later
    // save changes them instead of storing them again. The store has
    // succeeded either way; a page whose lists could not be read back has
    // nothing to save until its next filling reads them.
    if (!standaloneMode()) {
        try {
            initializeTemplatesTab(*client);
        } catch (...) {
            // Logged and not thrown: an exception here would make save() report a failure and
            // leave the page open although the templates are stored.
            Logging::error(*logger(), QStringLiteral("The stored templates could not be read back"),
                           std::current_exception());
        }
    }
}

// An answer other than OK closes the page without storing its edits.
void SettingsDialog::closeEvent(QCloseEvent* event)
{
    if (!skipSaveConfirmation) {
        if (Utilities::showConfirmDialog(TextKey::unsavedChanges, true) == Choice::OK) {
            // Ignored first, so that a refused save keeps the page open with its entries. save()
            // reports its success through skipSaveConfirmation, as editButtonClicked() returns
            // nothing and shows failures itself.
            event->ignore();
            editButtonClicked();
            if (!skipSaveConfirmation)
                return;
        }
    }
    // A page inside the main window only hides; a window closes as a dialog.
    if (isWindow())
        QDialog::closeEvent(event);
    else
        event->accept();
}
