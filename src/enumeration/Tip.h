#pragma once

#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

#include <QString>

#include <optional>

// The short hints of the tip dialog. Each has the key of its text, the name
// of the per-user preference (a boolean, absent = false) that remembers the
// user's wish not to see it again, and an in-memory mark that it has been
// shown during this run. The enumeration reads and writes nothing outside
// itself: the code that shows tips combines the three (a tip may be shown
// only while both the preference and the mark are false).
//
// X(constant, "preference key", text key or none)
#define CLINIVERON_TIPS(X) \
    X(ALWAYS_BACKUP, "cliniveron.alwaysBackup", TextKey::alwaysBackupTip) \
    X(RIGHT_CLICK_ON_PATIENT, "cliniveron.rightClickOnPatient", TextKey::rightClickOnPatientTip) \
    X(RIGHT_CLICK_ON_PATIENT_VISIT, "cliniveron.rightClickOnPatientVisit", TextKey::rightClickOnPatientVisitTip) \
    X(CLOSE_MINIMIZES, "cliniveron.closeMinimizes", TextKey::closeMinimizesTip) \
    X(TEMPLATES, "cliniveron.templates", TextKey::templatesTip) \
    X(ADD_USER, "cliniveron.addUser", TextKey::addUserTip) \
    X(ACCESS_LEVEL, "cliniveron.accessLevel", TextKey::accessLevelTip) \
    X(MEDICINES, "cliniveron.medicines", TextKey::medicinesTip) \
    X(DEFAULT_PROVINCE, "cliniveron.defaultProvince", TextKey::defaultProvinceTip) \
    X(PATIENT_PROFILE, "cliniveron.patientProfile", TextKey::patientProfileTip) \
    X(PATIENT_SEARCH, "cliniveron.patientSearch", TextKey::patientSearchTip) \
    X(COLORED_FIELDS, "cliniveron.coloredFields", TextKey::coloredFieldsTip) \
    X(AUTOMATIC_BACKUP, "cliniveron.automaticBackup", TextKey::automaticBackupTip) \
    X(DEFAULT_USERNAME_AND_PASSWORD, "cliniveron.defaultUsernameAndPassword", TextKey::defaultUsernameAndPasswordTip) \
    X(PASSWORD_RESET, "cliniveron.passwordReset", TextKey::passwordResetTip) \
    X(OFFLINE_MODE, "cliniveron.offlineMode", TextKey::offlineModeTip) \
    X(ASSISTANT, "cliniveron.assistant", TextKey::assistantTip) \
    X(CLIENT_MODE, "cliniveron.clientMode", TextKey::clientModeTip) \
    X(GETTING_STARTED_GUIDE, "cliniveron.gettingStartedGuide", std::nullopt)

enum class Tip : int {
#define CLINIVERON_TIP_ENUMERATOR(constant, preferenceKey, key) constant,
    CLINIVERON_TIPS(CLINIVERON_TIP_ENUMERATOR)
#undef CLINIVERON_TIP_ENUMERATOR
};

template <>
struct EnumTraits<Tip> {
    static constexpr std::string_view qualifiedName = "enumeration.Tip";
    static constexpr std::array names = {
#define CLINIVERON_TIP_NAME(constant, preferenceKey, key) std::string_view(#constant),
        CLINIVERON_TIPS(CLINIVERON_TIP_NAME)
#undef CLINIVERON_TIP_NAME
    };
};

// The name of the tip's boolean in the per-user preferences store
// ("cliniveron." and the constant's name in lower camel case).
QString preferenceKey(Tip tip);
// The key of the tip's text; none for GETTING_STARTED_GUIDE, which has no text.
std::optional<TextKey> textKey(Tip tip);
// The in-memory mark: false for every tip at start, never stored. Meant for
// the window thread, but safe from any.
bool tipDisplayed(Tip tip);
void tipDisplayed(Tip tip, bool displayed);
