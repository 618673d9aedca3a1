// One message box of each kind, as the program shows it: the box is asked
// for through the program's own helpers, caught on its way to the user and
// built as the real dialogs would build it.
#include "WindowRegistry.h"

#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "userinterface/framework/QtUserInteraction.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"

#include <QMessageBox>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// The box that the action asks the user, built and not shown.
QWidget* boxOf(const std::function<void()>& ask)
{
    auto caught = std::make_shared<RecordingUserInteraction>();
    {
        const ScopedUserInteraction scope(caught);
        ask();
    }
    if (caught->messages.isEmpty())
        throw std::runtime_error("no message box was asked for");
    return QtUserInteraction::createMessageBox(caught->messages.last()).release();
}

const WindowRegistration registration{
    {QStringLiteral("QMessageBox"), QStringLiteral("success"),
     [] { return boxOf([] { Utilities::showSuccessMessage(TextKey::patientAdded); }); }},
    {QStringLiteral("QMessageBox"), QStringLiteral("information"),
     [] { return boxOf([] { Utilities::showInformationMessage(TextKey::selectItemFirst); }); }},
    {QStringLiteral("QMessageBox"), QStringLiteral("error"),
     [] { return boxOf([] { Utilities::showErrorMessage(TextKey::nameRequired); }); }},
    {QStringLiteral("QMessageBox"), QStringLiteral("warning"), [] {
         return boxOf([] {
             Utilities::MessageBoxDetail::showMessage(Utilities::MessageBoxDetail::MessageType::WARNING,
                                                      ApplicationUtilities::text(TextKey::unsavedChanges));
         });
     }},
    {QStringLiteral("QMessageBox"), QStringLiteral("confirm"),
     [] { return boxOf([] { Utilities::showConfirmDialog(TextKey::unsavedChanges, true); }); }},
    {QStringLiteral("QMessageBox"), QStringLiteral("warning-confirm"),
     [] { return boxOf([] { Utilities::showWarningMessageWithConfirmation(TextKey::dataRestorationWarning); }); }},
};

} // namespace
