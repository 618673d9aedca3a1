/*
 * Keeps the program-wide state behind the static accessors of ApplicationState. The login values,
 * formats, preset and template lists, settings and connection URL each sit in a Member with its
 * own mutex; one macro makes these holders and a second the getters and setters that go through
 * them. The text bundles, the standalone mode and the development stage are passed on to
 * ProgramEnvironment, so no second copy can differ. Paths are built on the program's folder, which
 * is found once and kept. Every accessor locks by itself, so setting two values, such as username
 * and password, is not one atomic step.
 */
#include "bean/ApplicationState.h"

#include "enumeration/SoftwarePackage.h"
#include "utility/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

// One member of the state. The lock is held only while the value (for the
// caches: the shared pointer) is copied in or out, never while a caller uses
// it; the value replaced by a writer is released after the lock is given up.
template <typename T>
class Member {
public:
    // Leaves the value-initialised m_value: an empty optional or a null shared pointer until the
    // first set().
    Member() = default;
    explicit Member(T initial)
        : m_value(std::move(initial))
    {
    }

    // Returns a copy, made before the lock is released. For a shared pointer only the pointer is
    // copied: a reader keeps its list alive after a later set(), but changes inside the list are
    // not guarded by this mutex.
    T get() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

    void set(T value)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // After the swap the parameter holds the old value, which is destroyed when set()
            // returns, with the lock already gone. Assigning to m_value instead could destroy a
            // whole list under the lock, and the mutex is not recursive, should a destructor come
            // back to this member.
            std::swap(m_value, value);
        }
    }

private:
    // Mutable, so that the const get() can lock it.
    mutable std::mutex m_mutex;
    T m_value{};
};

// Function-local statics, so that the members are ready however early in the
// program's start another static initialiser reads them.
#define CLINIVERON_STATE_MEMBER(Type, member, ...)                                                  \
    Member<Type>& member##Member()                                                                 \
    {                                                                                              \
        static Member<Type> held{__VA_ARGS__};                                                     \
        return held;                                                                               \
    }

// Each line defines a function named after the member, here usernameMember(). Only the two formats
// start with a value; the optionals start empty and the shared pointers null, so a reader has to
// allow for that before the first set. The language makes the first call's initialisation
// thread-safe.
CLINIVERON_STATE_MEMBER(std::optional<QString>, username)
CLINIVERON_STATE_MEMBER(std::optional<QString>, password)
CLINIVERON_STATE_MEMBER(std::optional<qint64>, id)
CLINIVERON_STATE_MEMBER(std::optional<qint64>, privileges)
CLINIVERON_STATE_MEMBER(std::optional<QString>, name)
CLINIVERON_STATE_MEMBER(QString, dateTimeFormat, QStringLiteral("d MMM yyyy hh:mm AP"))
CLINIVERON_STATE_MEMBER(QString, dateFormat, QStringLiteral("d MMM yyyy"))
CLINIVERON_STATE_MEMBER(std::shared_ptr<PresetList>, complaints)
CLINIVERON_STATE_MEMBER(std::shared_ptr<PresetList>, medicalProblems)
CLINIVERON_STATE_MEMBER(std::shared_ptr<PresetList>, allergies)
CLINIVERON_STATE_MEMBER(std::shared_ptr<PresetList>, medicines)
CLINIVERON_STATE_MEMBER(std::shared_ptr<PresetList>, cities)
CLINIVERON_STATE_MEMBER(std::shared_ptr<TemplateList>, patientVisitTemplates)
CLINIVERON_STATE_MEMBER(std::shared_ptr<TemplateList>, treatmentTemplates)
CLINIVERON_STATE_MEMBER(std::shared_ptr<TemplateList>, prescriptionInstructionTemplates)
CLINIVERON_STATE_MEMBER(std::shared_ptr<TemplateList>, patientProfileTemplates)
CLINIVERON_STATE_MEMBER(std::shared_ptr<Settings>, settings)
CLINIVERON_STATE_MEMBER(std::optional<QString>, connectionURL)

#undef CLINIVERON_STATE_MEMBER

// The folder of the running executable. QCoreApplication knows it once an
// application object exists; before that the kernel's link to the
// executable gives the same folder.
QString findProgramLocation()
{
    QString folder;
    if (QCoreApplication::instance() != nullptr) {
        folder = QCoreApplication::applicationDirPath();
    } else {
        // symLinkTarget() gives an empty string if the link cannot be read; the folder then stays
        // empty and the check below throws.
        const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        if (!executable.isEmpty())
            folder = QFileInfo(executable).absolutePath();
    }
    if (folder.isEmpty())
        throw std::runtime_error("The location of the program cannot be read");
    // Callers append names directly, so the result must end in a slash: "/opt/program" becomes
    // "/opt/program/", while "/" stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

// The member name must also stand in the holder list above, as member##Member() refers to the
// function made there. ParameterType decides what std::move does: a shared pointer comes by value
// and is moved into the holder, while a const reference cannot be moved from and is copied.
#define CLINIVERON_STATE_ACCESSORS(Type, ParameterType, member)                                     \
    Type ApplicationState::member()                                                                \
    {                                                                                              \
        return member##Member().get();                                                             \
    }                                                                                              \
    void ApplicationState::member(ParameterType value)                                             \
    {                                                                                              \
        member##Member().set(std::move(value));                                                    \
    }

CLINIVERON_STATE_ACCESSORS(std::optional<QString>, const std::optional<QString>&, username)
CLINIVERON_STATE_ACCESSORS(std::optional<QString>, const std::optional<QString>&, password)
CLINIVERON_STATE_ACCESSORS(std::optional<qint64>, const std::optional<qint64>&, id)
CLINIVERON_STATE_ACCESSORS(std::optional<qint64>, const std::optional<qint64>&, privileges)
CLINIVERON_STATE_ACCESSORS(std::optional<QString>, const std::optional<QString>&, name)
CLINIVERON_STATE_ACCESSORS(QString, const QString&, dateTimeFormat)
CLINIVERON_STATE_ACCESSORS(QString, const QString&, dateFormat)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<PresetList>, std::shared_ptr<PresetList>, complaints)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<PresetList>, std::shared_ptr<PresetList>, medicalProblems)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<PresetList>, std::shared_ptr<PresetList>, allergies)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<PresetList>, std::shared_ptr<PresetList>, medicines)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<PresetList>, std::shared_ptr<PresetList>, cities)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<TemplateList>, std::shared_ptr<TemplateList>, patientVisitTemplates)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<TemplateList>, std::shared_ptr<TemplateList>, treatmentTemplates)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<TemplateList>, std::shared_ptr<TemplateList>,
                           prescriptionInstructionTemplates)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<TemplateList>, std::shared_ptr<TemplateList>, patientProfileTemplates)
CLINIVERON_STATE_ACCESSORS(std::shared_ptr<Settings>, std::shared_ptr<Settings>, settings)
CLINIVERON_STATE_ACCESSORS(std::optional<QString>, const std::optional<QString>&, connectionURL)

#undef CLINIVERON_STATE_ACCESSORS

std::shared_ptr<const TextBundle> ApplicationState::defaultTextBundle()
{
    return ProgramEnvironment::defaultTextBundle();
}

std::shared_ptr<const TextBundle> ApplicationState::textBundle()
{
    return ProgramEnvironment::textBundle();
}

// Code that uses ProgramEnvironment directly sees the new bundle too, since none is kept here.
void ApplicationState::textBundle(std::shared_ptr<const TextBundle> bundle)
{
    ProgramEnvironment::textBundle(std::move(bundle));
}

bool ApplicationState::standaloneMode()
{
    return ProgramEnvironment::standaloneMode();
}

void ApplicationState::standaloneMode(bool value)
{
    ProgramEnvironment::standaloneMode(value);
}

bool ApplicationState::developmentStage()
{
    return ProgramEnvironment::developmentStage();
}

SoftwarePackage ApplicationState::softwarePackage()
{
    return runningSoftwarePackage();
}

// The name and the code below are separate literals; changing one leaves the other as it was.
QString ApplicationState::versionName()
{
    return QStringLiteral("1.08");
}

int ApplicationState::versionCode()
{
    return 19;
}

const QDateTime& ApplicationState::nullDateTime()
{
    // The format puts the day first, so this is 2 March 2000 at midnight, in local time. It is
    // parsed once, and the returned reference stays valid until the program's static objects are
    // destroyed.
    static const QDateTime held =
        QDateTime::fromString(QStringLiteral("2/3/2000 00:00"), QStringLiteral("d/M/yyyy HH:mm"));
    return held;
}

QString ApplicationState::programLocation()
{
    static std::mutex mutex;
    static std::optional<QString> found;
    // Held during the search as well, so that simultaneous first callers search only once. A
    // folder found before the application object exists is kept afterwards and not looked up
    // again.
    const std::lock_guard<std::mutex> lock(mutex);
    if (!found)
        found = findProgramLocation(); // a failure leaves it unset for the next call
    return *found;
}

// Relies on the trailing slash of programLocation(): "/opt/program/" gives
// "/opt/program/reports/". If the folder cannot be found, the exception passes through to the
// caller.
QString ApplicationState::subreportDirectory()
{
    return programLocation() + QStringLiteral("reports/");
}

// Builds the path only; the file is neither opened nor checked for here. The exception of
// programLocation() passes through as above.
QString ApplicationState::loginDetailsFile()
{
    return programLocation() + QStringLiteral("ldet");
}
