#pragma once

#include <QString>

#include <optional>

// The one e-mail address check of the program (records and data-access
// checks alike). It accepts what the common e-mail validators accept for
// internet mail: a local part of at most 64 characters made of unquoted
// words separated by full stops or of quoted strings, an "@", and either a
// domain name whose last label is a top-level domain or an IP address in
// brackets. Addresses in local domains ("user@localhost", a name without a
// top-level domain) are refused. Immutable; safe from any thread.
class EmailValidator {
public:
    static const EmailValidator& getInstance();

    bool isValid(const QString& email) const;
    // None is not an address: false.
    bool isValid(const std::optional<QString>& email) const { return email && isValid(*email); }

    bool isValidUser(const QString& user) const;
    bool isValidDomain(const QString& domain) const;

private:
    EmailValidator() = default;
};
