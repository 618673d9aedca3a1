/*
 * Answers questions about each software package from one constant table, indexed by the
 * enumeration's value. The lookups go through entry(), and the contact details that a package may
 * lack also pass through optionalText(), which turns a null pointer into an empty optional. The
 * table is fixed at build time, so the calls need no order or locking.
 */
#include "enumeration/SoftwarePackage.h"

#include <iterator>

// The contact details are settings of the build: define these to override
// the placeholders (e.g. target_compile_definitions or -D on the command line).
#ifndef CLINIVERON_PACKAGE_WEB_SITE
#define CLINIVERON_PACKAGE_WEB_SITE "www.cliniveron.example"
#endif
#ifndef CLINIVERON_PACKAGE_EMAIL
#define CLINIVERON_PACKAGE_EMAIL "support@cliniveron.example"
#endif
#ifndef TERALUNE_PACKAGE_EMAIL
#define TERALUNE_PACKAGE_EMAIL "contact@teralune.example"
#endif
#ifndef TERALUNE_PACKAGE_TELEPHONE
#define TERALUNE_PACKAGE_TELEPHONE "+1 555 0100"
#endif

namespace {

struct PackageEntry {
    const char* title;
    const char* webSite;   // nullptr: none
    const char* email;     // nullptr: none
    const char* telephone; // nullptr: none
    const char* iconFileName;
};

// Rows must follow the declaration order of SoftwarePackage: CLINIVERON is 0, TERALUNE is 1. The
// assertion below checks only the number of rows, so swapped rows would still compile.
constexpr PackageEntry entries[] = {
    {"Cliniveron", CLINIVERON_PACKAGE_WEB_SITE, CLINIVERON_PACKAGE_EMAIL, nullptr, "application-icon.png"},
    {"Teralune", nullptr, TERALUNE_PACKAGE_EMAIL, TERALUNE_PACKAGE_TELEPHONE, "teralune-icon.png"},
};
static_assert(std::size(entries) == Enums::count<SoftwarePackage>());

const PackageEntry& entry(SoftwarePackage package)
{
    return entries[static_cast<std::size_t>(package)];
}

std::optional<QString> optionalText(const char* text)
{
    // Tested first because fromUtf8() turns null into a null QString, which would reach the caller
    // as a present value.
    if (text == nullptr)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace

SoftwarePackage runningSoftwarePackage()
{
    return SoftwarePackage::CLINIVERON;
}

QString title(SoftwarePackage package)
{
    return QString::fromUtf8(entry(package).title);
}

std::optional<QString> webSite(SoftwarePackage package)
{
    return optionalText(entry(package).webSite);
}

std::optional<QString> email(SoftwarePackage package)
{
    return optionalText(entry(package).email);
}

std::optional<QString> telephone(SoftwarePackage package)
{
    return optionalText(entry(package).telephone);
}

QString iconFileName(SoftwarePackage package)
{
    return QString::fromUtf8(entry(package).iconFileName);
}
