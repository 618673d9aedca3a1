#pragma once

#include "utility/TextBundle.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct Preset;
struct Template;
struct Settings;
enum class SoftwarePackage : int;

using PresetList = QList<std::shared_ptr<Preset>>;
using TemplateList = QList<std::shared_ptr<Template>>;

// The application-wide state: every member is class-wide and lives for the
// whole process.
//
// Threads: any thread may call any accessor. Every member is replaced whole;
// a reader gets its own copy of the member (for the caches and the settings:
// a shared pointer to the held object) and holds no lock while it uses it, so
// a worker thread may swap a cached list while the window thread goes on with
// the list it read. Readers return the held object itself and writers store
// the given object itself: adding to a list read from a cache changes the
// cache. Changing the contents of a held list is for the window thread only.
class ApplicationState {
public:
    ApplicationState() = delete;

    // Texts, held by ProgramEnvironment.
    static std::shared_ptr<const TextBundle> defaultTextBundle(); // English; read once, never replaced
    static std::shared_ptr<const TextBundle> textBundle();        // none until the first load
    static void textBundle(std::shared_ptr<const TextBundle> bundle);

    // Mode and build; the mode and the stage are held by ProgramEnvironment.
    static bool standaloneMode(); // true on the main computer
    static void standaloneMode(bool value);
    static bool developmentStage();
    static SoftwarePackage softwarePackage();
    static QString versionName();
    static int versionCode();

    // The logged-in user; privileges none means nobody is logged in.
    static std::optional<QString> username();
    static void username(const std::optional<QString>& value);
    static std::optional<QString> password(); // the stored password form
    static void password(const std::optional<QString>& value);
    static std::optional<qint64> id();
    static void id(const std::optional<qint64>& value);
    static std::optional<qint64> privileges(); // bit n set: the privilege of code n
    static void privileges(const std::optional<qint64>& value);
    static std::optional<QString> name();
    static void name(const std::optional<QString>& value);

    // Display formats of date and date-time editors (Qt format strings).
    static QString dateTimeFormat();
    static void dateTimeFormat(const QString& value);
    static QString dateFormat();
    static void dateFormat(const QString& value);
    // 2 March 2000 00:00 local time, the date editors' stand-in for "no
    // date"; made on the first call, the same object on every call.
    static const QDateTime& nullDateTime();

    // Cached presets by type; none until the first load.
    static std::shared_ptr<PresetList> complaints();
    static void complaints(std::shared_ptr<PresetList> value);
    static std::shared_ptr<PresetList> medicalProblems();
    static void medicalProblems(std::shared_ptr<PresetList> value);
    static std::shared_ptr<PresetList> allergies();
    static void allergies(std::shared_ptr<PresetList> value);
    static std::shared_ptr<PresetList> medicines();
    static void medicines(std::shared_ptr<PresetList> value);
    static std::shared_ptr<PresetList> cities();
    static void cities(std::shared_ptr<PresetList> value);

    // Cached templates by type; none until the first load.
    static std::shared_ptr<TemplateList> patientVisitTemplates();
    static void patientVisitTemplates(std::shared_ptr<TemplateList> value);
    static std::shared_ptr<TemplateList> treatmentTemplates();
    static void treatmentTemplates(std::shared_ptr<TemplateList> value);
    static std::shared_ptr<TemplateList> prescriptionInstructionTemplates();
    static void prescriptionInstructionTemplates(std::shared_ptr<TemplateList> value);
    static std::shared_ptr<TemplateList> patientProfileTemplates();
    static void patientProfileTemplates(std::shared_ptr<TemplateList> value);

    // The practice's settings record; none until loaded.
    static std::shared_ptr<Settings> settings();
    static void settings(std::shared_ptr<Settings> value);

    // Locations.
    static std::optional<QString> connectionURL();
    static void connectionURL(const std::optional<QString>& value);
    // The folder of the running executable, ending in "/"; found on the
    // first call and remembered. Throws std::runtime_error (and remembers
    // nothing) when the executable's location cannot be read.
    static QString programLocation();
    // programLocation() + "reports/": the report templates' folder.
    static QString subreportDirectory();
    // programLocation() + "ldet": the remembered-login file.
    static QString loginDetailsFile();
};
