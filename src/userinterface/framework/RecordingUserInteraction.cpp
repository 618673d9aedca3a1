/*
 * Answers each request without showing anything and logs it twice: in the list of its kind and in
 * the shared order list, which keeps the sequence across kinds. Messages, file dialogs and print
 * dialogs take their answers from separate queues, so a script for one kind never shifts another.
 */
#include "userinterface/framework/RecordingUserInteraction.h"

namespace {

// The position of the one button with the role, -1 when none or several.
int onlyButtonWithRole(const MessageBoxRequest& request, QMessageBox::ButtonRole role)
{
    int found = -1;
    for (int position = 0; position < request.buttons.size(); ++position) {
        if (request.buttons.at(position).role != role)
            continue;
        // A second match makes the choice ambiguous: roles reject, accept, reject give -1, not 0.
        if (found >= 0)
            return -1;
        found = position;
    }
    return found;
}

} // namespace

int RecordingUserInteraction::escapeButton(const MessageBoxRequest& request)
{
    if (request.buttons.size() == 1)
        return 0;
    const int reject = onlyButtonWithRole(request, QMessageBox::RejectRole);
    // Two reject buttons also give -1 here, so the no role is still tried.
    if (reject >= 0)
        return reject;
    return onlyButtonWithRole(request, QMessageBox::NoRole);
}

int RecordingUserInteraction::showMessage(const MessageBoxRequest& request)
{
    messages.append(request);
    order.append(Kind::Message);
    // Both special presses lie below -1, so they cannot be mistaken for a position or for the "no
    // button" answer.
    int answer = m_messageAnswers.isEmpty() ? PressReturn : m_messageAnswers.dequeue();
    if (answer == PressReturn) {
        if (request.defaultButton >= 0 && request.defaultButton < request.buttons.size())
            answer = request.defaultButton;
        else
            answer = request.buttons.isEmpty() ? -1 : 0;
    } else if (answer == PressEscape) {
        answer = escapeButton(request);
    } else if (answer < 0 || answer >= request.buttons.size()) {
        // A scripted 3 for a box with three buttons ends here, as positions run from 0 to 2.
        answer = -1;
    }
    // The resolved position is kept, not the script's entry: PressReturn with default button 1 is
    // logged as 1.
    messageAnswers.append(answer);
    return answer;
}

std::optional<QString> RecordingUserInteraction::chooseFile(FileDialogKind kind, const FileDialogRequest& request)
{
    fileDialogs.append(FileDialogQuestion{kind, request});
    order.append(Kind::FileDialog);
    // A scripted nullopt also cancels but uses up an entry, so a script can cancel first and
    // choose a path next.
    return m_fileAnswers.isEmpty() ? std::nullopt : m_fileAnswers.dequeue();
}

std::optional<QString> RecordingUserInteraction::chooseFileToOpen(const FileDialogRequest& request)
{
    return chooseFile(FileDialogKind::Open, request);
}

std::optional<QString> RecordingUserInteraction::chooseFileToSave(const FileDialogRequest& request)
{
    return chooseFile(FileDialogKind::Save, request);
}

std::optional<QString> RecordingUserInteraction::chooseFolder(const FileDialogRequest& request)
{
    return chooseFile(FileDialogKind::Folder, request);
}

bool RecordingUserInteraction::runPrintDialog(QPrinter&, QWidget* parent)
{
    printDialogParents.append(parent);
    order.append(Kind::PrintDialog);
    return m_printAnswers.isEmpty() ? false : m_printAnswers.dequeue();
}

bool RecordingUserInteraction::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    order.append(Kind::Browser);
    return urlOpens;
}

void RecordingUserInteraction::exitProcess(int status)
{
    // Control returns to the caller, so the code after the call still runs.
    exitStatuses.append(status);
    order.append(Kind::Exit);
}
