#pragma once

#include "utility/EnumSupport.h"

#include <QString>

#include <optional>

// The software products the program knows. CLINIVERON is the running one
// (runningSoftwarePackage(), which ApplicationState::softwarePackage() gives). The picture is kept as the file name
// of its image in the resource folder "pictures"; whoever shows it loads it.
enum class SoftwarePackage : int { CLINIVERON, TERALUNE };

template <>
struct EnumTraits<SoftwarePackage> {
    static constexpr std::string_view qualifiedName = "enumeration.SoftwarePackage";
    static constexpr std::array names = {std::string_view("CLINIVERON"), std::string_view("TERALUNE")};
};

SoftwarePackage runningSoftwarePackage();

// The product's name as shown to the user.
QString title(SoftwarePackage package);
// The host name of the product's web site, without a scheme; none when it has none.
std::optional<QString> webSite(SoftwarePackage package);
std::optional<QString> email(SoftwarePackage package);
std::optional<QString> telephone(SoftwarePackage package);
// The file name of the product's picture in the resource folder "pictures".
QString iconFileName(SoftwarePackage package);
