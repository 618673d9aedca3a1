#pragma once

#include "enumeration/Choice.h"
#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

#include <QStringList>

#include <exception>
#include <optional>

// The program's message boxes: four plain messages with one OK button and
// two yes/no questions. Titles and captions are the Text holder's texts as
// they stand when the box opens, the message is the key's text in the
// current bundle (a key the bundle lacks shows its "!?key!?" marker, no key
// shows an empty message), and with the language "Arabic" in the settings
// the box is laid out right to left with an Arabic locale. Every box goes
// through UserInteraction::current(). Nothing here writes to the log.
//
// Window thread only; each call returns when the user has closed its box.
namespace Utilities {

// Title "Success", information icon.
void showSuccessMessage(std::optional<TextKey> key);
// The key's text with "{0}", "{1}" ... filled from the arguments in order
// (message-format rules: '' is a quote, text between single quotes is taken
// as it stands). A key the bundle lacks shows its marker unfilled.
void showSuccessMessage(std::optional<TextKey> key, const QStringList& arguments);
// Title "Information", information icon.
void showInformationMessage(std::optional<TextKey> key);
// Title "Error", critical icon.
void showErrorMessage(std::optional<TextKey> key);
void showErrorMessage(std::optional<TextKey> key, const QStringList& arguments);
// Exactly showErrorMessage(key): the failure is neither shown nor logged
// here; the caller logs it.
void showErrorMessageWithStackTrace(std::optional<TextKey> key, const std::exception_ptr& failure);
// Title "Confirm", question icon, "Yes" then "No"; "No" is the default
// button. OK when the user clicked "Yes"; "No", Escape and the window's
// close button answer CANCEL.
Choice showConfirmDialog(std::optional<TextKey> key);
// The same with "Yes" as the default button when yesIsDefault holds.
Choice showConfirmDialog(std::optional<TextKey> key, bool yesIsDefault);
// Title "Warning", warning icon, "Yes" then "No"; "No" is the default.
Choice showWarningMessageWithConfirmation(std::optional<TextKey> key);

// The kind of a plain box and the one routine that every plain box comes
// down to. Only the operations above use them; they are declared here so
// that the warning box, which no public operation shows, can be checked too.
namespace MessageBoxDetail {

enum class MessageType : int { SUCCESS, ERROR, INFORMATION, WARNING };

// The plain box of the kind with the text as its message and one OK button.
void showMessage(MessageType type, const QString& text);

} // namespace MessageBoxDetail

} // namespace Utilities

template <>
struct EnumTraits<Utilities::MessageBoxDetail::MessageType> {
    static constexpr std::string_view qualifiedName = "utility.Utilities.MessageType";
    static constexpr std::array names = {std::string_view("SUCCESS"), std::string_view("ERROR"),
                                         std::string_view("INFORMATION"), std::string_view("WARNING")};
};
