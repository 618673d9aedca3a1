#include "userinterface/framework/UtilitiesMessages.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/ApplicationUtilities.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/framework/UserInteraction.h"

#include <algorithm>

namespace {

using Utilities::MessageBoxDetail::MessageType;

// The position of "Yes" among a question's buttons: the box's answer is
// compared with it.
constexpr int yesPosition = 0;

QString held(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QString messageText(std::optional<TextKey> key)
{
    return key ? ApplicationUtilities::text(*key) : QString();
}

// The message-format filling of a pattern: "{n}" takes argument n; a pair
// of single quotes is one quote; text between single quotes is literal.
// Anything else in braces, and a number without an argument, stays as it
// stands.
QString fillPattern(const QString& pattern, const QStringList& arguments)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar character = pattern.at(i);
        if (character == QLatin1Char('\'')) {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('\'')) {
                result.append(character);
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && character == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            const QString number = close > i + 1 ? pattern.mid(i + 1, close - i - 1) : QString();
            const bool digitsOnly = !number.isEmpty()
                && std::all_of(number.cbegin(), number.cend(), [](QChar digit) {
                       return digit >= QLatin1Char('0') && digit <= QLatin1Char('9');
                   });
            bool fits = false;
            const int index = digitsOnly ? number.toInt(&fits) : -1;
            if (fits && index < arguments.size()) {
                result.append(arguments.at(index));
                i = close;
                continue;
            }
        }
        result.append(character);
    }
    return result;
}

QString messageText(std::optional<TextKey> key, const QStringList& arguments)
{
    if (!key)
        return QString();
    const std::shared_ptr<const TextBundle> bundle = ApplicationState::textBundle();
    if (!bundle || !bundle->find(value(*key)))
        return ApplicationUtilities::text(*key);
    return fillPattern(ApplicationUtilities::text(*key), arguments);
}

// A request without buttons, with the title, icon and text, laid out right
// to left with an Arabic locale when the settings' language is Arabic.
MessageBoxRequest boxRequest(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    MessageBoxRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    // Without settings (a client computer before its first login) the box
    // takes the application's direction, which the start-up set.
    if (ApplicationUtilities::isArabic()) {
        request.layoutDirection = Qt::RightToLeft;
        request.locale = QLocale(QLocale::Arabic);
    }
    return request;
}

Choice ask(QMessageBox::Icon icon, const QString& title, std::optional<TextKey> key, bool yesIsDefault)
{
    MessageBoxRequest request = boxRequest(icon, title, messageText(key));
    request.buttons.append(MessageBoxButton{held(Text::yes), QMessageBox::YesRole});
    request.buttons.append(MessageBoxButton{held(Text::no), QMessageBox::NoRole});
    // Every button with the wanted caption is made the default in turn, so
    // the last of them wins.
    const QString wanted = held(yesIsDefault ? Text::yes : Text::no);
    for (int position = 0; position < request.buttons.size(); ++position) {
        if (request.buttons.at(position).caption == wanted)
            request.defaultButton = position;
    }
    return UserInteraction::current().showMessage(request) == yesPosition ? Choice::OK : Choice::CANCEL;
}

} // namespace

namespace Utilities {

namespace MessageBoxDetail {

void showMessage(MessageType type, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (type) {
    case MessageType::SUCCESS:
        icon = QMessageBox::Information;
        title = held(Text::success);
        break;
    case MessageType::INFORMATION:
        icon = QMessageBox::Information;
        title = held(Text::information);
        break;
    case MessageType::ERROR:
        icon = QMessageBox::Critical;
        title = held(Text::error);
        break;
    case MessageType::WARNING:
        icon = QMessageBox::Warning;
        title = held(Text::warning);
        break;
    }
    MessageBoxRequest request = boxRequest(icon, title, text);
    // The only button, so Return, Escape and the close button all trigger it.
    request.buttons.append(MessageBoxButton{held(Text::ok), QMessageBox::AcceptRole});
    UserInteraction::current().showMessage(request);
}

} // namespace MessageBoxDetail

using MessageBoxDetail::showMessage;

void showSuccessMessage(std::optional<TextKey> key)
{
    showMessage(MessageType::SUCCESS, messageText(key));
}

void showSuccessMessage(std::optional<TextKey> key, const QStringList& arguments)
{
    showMessage(MessageType::SUCCESS, messageText(key, arguments));
}

void showInformationMessage(std::optional<TextKey> key)
{
    showMessage(MessageType::INFORMATION, messageText(key));
}

void showErrorMessage(std::optional<TextKey> key)
{
    showMessage(MessageType::ERROR, messageText(key));
}

void showErrorMessage(std::optional<TextKey> key, const QStringList& arguments)
{
    showMessage(MessageType::ERROR, messageText(key, arguments));
}

void showErrorMessageWithStackTrace(std::optional<TextKey> key, const std::exception_ptr&)
{
    showErrorMessage(key);
}

Choice showConfirmDialog(std::optional<TextKey> key)
{
    return showConfirmDialog(key, false);
}

Choice showConfirmDialog(std::optional<TextKey> key, bool yesIsDefault)
{
    return ask(QMessageBox::Question, held(Text::confirm), key, yesIsDefault);
}

Choice showWarningMessageWithConfirmation(std::optional<TextKey> key)
{
    return ask(QMessageBox::Warning, held(Text::warning), key, false);
}

} // namespace Utilities
