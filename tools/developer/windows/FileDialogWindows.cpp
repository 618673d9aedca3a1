// The toolkit's file and folder choosers as the program builds them, over
// the program's folder, so that the pictures show their paths, dates and
// standard texts in both languages.
#include "WindowRegistry.h"

#include "bean/ApplicationState.h"
#include "enumeration/TextConstant.h"
#include "userinterface/framework/QtUserInteraction.h"

#include <QDir>
#include <QFileDialog>

namespace {

QWidget* chooser(QtUserInteraction::FileChoice choice)
{
    FileDialogRequest request;
    request.directory = QDir(ApplicationState::programLocation()).absolutePath();
    if (choice != QtUserInteraction::FileChoice::Folder) {
        request.nameFilter = QStringLiteral("Backup File (*.%1)").arg(TextConstant::BACKUP_EXTENSION);
        request.defaultSuffix = TextConstant::BACKUP_EXTENSION;
    }
    std::unique_ptr<QFileDialog> dialog = QtUserInteraction::createFileDialog(request, choice);
    // Every file of the folder, with its date: what the user reads there.
    dialog->setNameFilter(QString());
    dialog->setViewMode(QFileDialog::Detail);
    return dialog.release();
}

const WindowRegistration registration{
    {QStringLiteral("QFileDialog"), QStringLiteral("open"),
     [] { return chooser(QtUserInteraction::FileChoice::FileToOpen); }},
    {QStringLiteral("QFileDialog"), QStringLiteral("save"),
     [] { return chooser(QtUserInteraction::FileChoice::FileToSave); }},
    {QStringLiteral("QFileDialog"), QStringLiteral("folder"),
     [] { return chooser(QtUserInteraction::FileChoice::Folder); }},
};

} // namespace
