#pragma once

#include "userinterface/framework/UserInteraction.h"

#include <QList>
#include <QQueue>

#include <memory>

// A stand-in for the user, for tests: it answers from a script, records every
// question and shows nothing. Unscripted questions get the answer of a user
// who presses Return or cancels: a message box closes with its default
// button, a file dialog and the print dialog are cancelled.
class RecordingUserInteraction final : public UserInteraction {
public:
    // Scripted presses of a message box besides a button's position.
    static constexpr int PressReturn = -2; // the default button (else the first)
    static constexpr int PressEscape = -3; // the escape button, as the toolkit picks it

    enum class FileDialogKind { Open, Save, Folder };
    struct FileDialogQuestion {
        FileDialogKind kind = FileDialogKind::Open;
        FileDialogRequest request;
    };
    enum class Kind { Message, FileDialog, PrintDialog, Browser, Exit };

    // Scripts, used in order, one entry per question of their kind.
    void answerMessage(int buttonPosition) { m_messageAnswers.enqueue(buttonPosition); }
    void answerFileDialog(const std::optional<QString>& path) { m_fileAnswers.enqueue(path); }
    void answerPrintDialog(bool accept) { m_printAnswers.enqueue(accept); }
    // What openUrl reports back; true unless set.
    bool urlOpens = true;

    // Everything asked, in order.
    QList<MessageBoxRequest> messages;
    QList<FileDialogQuestion> fileDialogs;
    QList<QWidget*> printDialogParents;
    QList<QUrl> openedUrls;
    QList<int> exitStatuses;
    QList<Kind> order;

    // The answered position of each message, in order.
    QList<int> messageAnswers;

    int showMessage(const MessageBoxRequest& request) override;
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<QString> chooseFileToSave(const FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const FileDialogRequest& request) override;
    bool runPrintDialog(QPrinter& printer, QWidget* parent) override;
    bool openUrl(const QUrl& url) override;
    void exitProcess(int status) override;

    // The button the toolkit triggers for Escape and the window's close
    // button: the only button, else the only one with the reject role, else
    // the only one with the no role; -1 when there is none, and the box then
    // stays open (a scripted Escape then answers -1).
    static int escapeButton(const MessageBoxRequest& request);

private:
    std::optional<QString> chooseFile(FileDialogKind kind, const FileDialogRequest& request);

    QQueue<int> m_messageAnswers;
    QQueue<std::optional<QString>> m_fileAnswers;
    QQueue<bool> m_printAnswers;
};

// Installs an implementation for the life of a scope and puts the previous
// one back at its end.
class ScopedUserInteraction {
public:
    explicit ScopedUserInteraction(std::shared_ptr<UserInteraction> interaction)
        : m_previous(UserInteraction::install(std::move(interaction)))
    {
    }
    ~ScopedUserInteraction() { UserInteraction::install(std::move(m_previous)); }
    ScopedUserInteraction(const ScopedUserInteraction&) = delete;
    ScopedUserInteraction& operator=(const ScopedUserInteraction&) = delete;

private:
    std::shared_ptr<UserInteraction> m_previous;
};
