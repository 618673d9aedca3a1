#pragma once

#include <QList>
#include <QLocale>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// One button of a message box, in the order it is added.
struct MessageBoxButton {
    QString caption;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

// Everything a message box shows. The box has no parent window, the window
// flags of a message box (a dialog of fixed size) and blocks every other
// window of the program while it is open.
struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QList<MessageBoxButton> buttons;
    // Position in buttons of the button that Return triggers; -1: none chosen.
    int defaultButton = -1;
    // Set on the box only when present; otherwise the box takes the
    // application's direction and the default locale.
    std::optional<Qt::LayoutDirection> layoutDirection;
    std::optional<QLocale> locale;
};

// What a file dialog is opened with. The name filter is the dialog's text
// form, such as "Backup File (*.cvbackup)"; an empty one shows every file.
struct FileDialogRequest {
    QWidget* parent = nullptr;
    QString title;
    QString directory;
    QString nameFilter;
    // Added by the dialog when the user types a name without an extension.
    QString defaultSuffix;
};

// The one place where the program asks the user something, shows him
// something outside its own windows or ends itself: message boxes and
// questions, file and folder choices, the print dialog, the browser and the
// process exit. Windows and helpers call UserInteraction::current(); the
// program runs with the real dialogs (QtUserInteraction) and tests install a
// RecordingUserInteraction that answers from a script and records what was
// asked.
//
// Window thread only: current() and install() hold no lock, and every
// operation blocks its caller until the user has answered.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Shows the box modally; the result is the position in request.buttons
    // of the button that closed it (Return triggers the default button;
    // Escape and the window's close button trigger the box's escape button),
    // -1 when no button did.
    virtual int showMessage(const MessageBoxRequest& request) = 0;

    // The chosen path, or none when the user cancelled.
    virtual std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> chooseFileToSave(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> chooseFolder(const FileDialogRequest& request) = 0;

    // The system's print dialog for the printer, which it sets up; true when
    // the user confirmed it and the caller should print.
    virtual bool runPrintDialog(QPrinter& printer, QWidget* parent) = 0;

    // Hands the address to the desktop's browser without waiting for it;
    // false when the desktop could not open it.
    virtual bool openUrl(const QUrl& url) = 0;

    // Ends the process at once with the status. The real implementation does
    // not return; a test double records the status and returns, so a caller
    // returns right after the call.
    virtual void exitProcess(int status) = 0;

    // The implementation in use: the installed one, else the real dialogs.
    static UserInteraction& current();
    // Makes the given implementation current and returns the one it
    // replaces (none while the real dialogs were in use); none brings the
    // real dialogs back.
    static std::shared_ptr<UserInteraction> install(std::shared_ptr<UserInteraction> interaction);
};
