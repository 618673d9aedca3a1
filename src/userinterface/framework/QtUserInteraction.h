#pragma once

#include "userinterface/framework/UserInteraction.h"

#include <memory>

class QFileDialog;
class QPushButton;

// The real dialogs of the toolkit. Window thread only.
class QtUserInteraction final : public UserInteraction {
public:
    int showMessage(const MessageBoxRequest& request) override;
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<QString> chooseFileToSave(const FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const FileDialogRequest& request) override;
    bool runPrintDialog(QPrinter& printer, QWidget* parent) override;
    bool openUrl(const QUrl& url) override;
    [[noreturn]] void exitProcess(int status) override;

    // The box that showMessage runs, built but not shown: the icon, title,
    // text and buttons of the request in their order and roles, its default
    // button, and its direction and locale when the request sets them. The
    // added buttons, in the order of the request, go to addedButtons.
    static std::unique_ptr<QMessageBox> createMessageBox(const MessageBoxRequest& request,
                                                         QList<QPushButton*>* addedButtons = nullptr);
    // What the user chooses in a file dialog.
    enum class FileChoice { FileToOpen, FileToSave, Folder };
    // The dialog that the three file choices run, built but not shown.
    static std::unique_ptr<QFileDialog> createFileDialog(const FileDialogRequest& request, FileChoice choice);
};
