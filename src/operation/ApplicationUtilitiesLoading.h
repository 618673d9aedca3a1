#pragma once

#include "bean/ApplicationState.h"

#include <memory>

struct Settings;

// The loading of the presets, templates and settings into ApplicationState's
// caches. On the main computer (ApplicationState::standaloneMode()) they are
// read through the data-access objects of the running container; on a
// client computer from the main computer's service
// (ApplicationUtilities::serviceClient()).
//
// Every load builds complete new lists and then replaces each cache whole,
// so a reader on another thread sees either the old list or the new one;
// the caches are replaced one after the other, not together. A failure
// (ValidationException, DatabaseException, a failed service call) passes to
// the caller, and the caches not yet replaced keep what they held.
//
// Called on the window thread at start-up and on a worker of the shared
// pool after a login.
namespace ApplicationUtilities {

// Every preset, in the answer's order, into the cache of its type (exact
// text of a PresetType value): cities, medicalProblems, allergies,
// complaints, medicines, replaced in that order. A preset of no known type
// goes into none.
void loadPresets();

// The templates into the cache of their type (exact text of a TemplateType
// value), replaced in the order patientVisitTemplates, treatmentTemplates,
// prescriptionInstructionTemplates, patientProfileTemplates, each list in
// the order of sortTemplates(). The main computer loads every template of
// the practice; a client what the main computer returns for the logged-in
// user.
void loadTemplates();

// Puts the templates in the order in which every list shows them, the same
// on both roads whatever order the store returns: by text ignoring letter
// case, then by text, then by key (a template without a key last). Keys are
// drawn at random, so they alone would give no order a user can follow.
void sortTemplates(TemplateList& templates);
// Where the template belongs in a list in that order: after every template
// that does not come after it.
qsizetype templatePosition(const TemplateList& templates, const std::shared_ptr<Template>& entry);

// The settings record (the first row on the main computer), stored in
// ApplicationState::settings() and returned. An empty settings table throws
// std::runtime_error.
std::shared_ptr<Settings> loadSettings();

// Stores the record with SettingsDAO::change(); main computer only.
void saveSettings(Settings& settings);

} // namespace ApplicationUtilities
