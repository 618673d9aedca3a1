#include "userinterface/framework/QtUserInteraction.h"

#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/LiveDatabaseFiles.h"
#include "userinterface/framework/FileNameIconProvider.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/framework/UtilitiesWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

#include <cstdlib>

namespace {

// Refuses the live database's files while the dialog is still open, before
// anything can read one of them: the user chooses again or cancels.
class LiveFileRefusingDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        for (const QString& path : selectedFiles()) {
            if (LiveDatabaseFiles::contains(path)) {
                Utilities::showErrorMessage(TextKey::databaseFileCannotBeChosen);
                return;
            }
        }
        QFileDialog::accept();
    }
};

std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first();
}

// The label of a combo box of a right-to-left window, a path of the file
// chooser's "Look in" box among them, reads a left-to-right text as one run
// in its own direction: a right-to-left paragraph would move its leading
// "/" to the far end. The box's icon and arrow stay where the window puts
// them.
class IsolatedComboLabelStyle final : public QProxyStyle {
public:
    explicit IsolatedComboLabelStyle(QObject* owner)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        setParent(owner);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element == CE_ComboBoxLabel && box != nullptr && box->direction == Qt::RightToLeft
            && !box->currentText.isEmpty() && !box->currentText.isRightToLeft()) {
            QStyleOptionComboBox isolated(*box);
            isolated.currentText = QChar(0x2068) + box->currentText + QChar(0x2069);
            QProxyStyle::drawControl(element, &isolated, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A right-to-left dialog lays its file names, dates and paths out as
// right-to-left paragraphs, whose leading and trailing signs and numbers
// change sides: they read as the program's own lists show them.
void readInOneDirection(QFileDialog& dialog)
{
    if (!dialog.isRightToLeft())
        return;
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
        Utilities::layOutCellsByTheirText(view);
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        box->setStyle(new IsolatedComboLabelStyle(box));
}

} // namespace

std::unique_ptr<QMessageBox> QtUserInteraction::createMessageBox(const MessageBoxRequest& request,
                                                               QList<QPushButton*>* addedButtons)
{
    // No standard buttons and no parent; the flags are those a message box
    // gets by default.
    auto box = std::make_unique<QMessageBox>(request.icon, request.title, request.text, QMessageBox::NoButton,
                                             nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setWindowModality(Qt::ApplicationModal);
    if (request.layoutDirection)
        box->setLayoutDirection(*request.layoutDirection);
    if (request.locale)
        box->setLocale(*request.locale);
    // QMessageBox::buttons() groups the buttons by role, so the order of
    // adding is kept here.
    QList<QPushButton*> added;
    for (const MessageBoxButton& button : request.buttons)
        added.append(box->addButton(button.caption, button.role));
    if (request.defaultButton >= 0 && request.defaultButton < added.size())
        box->setDefaultButton(added.at(request.defaultButton));
    if (addedButtons)
        *addedButtons = added;
    return box;
}

int QtUserInteraction::showMessage(const MessageBoxRequest& request)
{
    QList<QPushButton*> added;
    const std::unique_ptr<QMessageBox> box = createMessageBox(request, &added);
    box->exec();
    return static_cast<int>(added.indexOf(qobject_cast<QPushButton*>(box->clickedButton())));
}

std::unique_ptr<QFileDialog> QtUserInteraction::createFileDialog(const FileDialogRequest& request, FileChoice choice)
{
    std::unique_ptr<QFileDialog> dialog = std::make_unique<LiveFileRefusingDialog>(
        request.parent, request.title, request.directory, request.nameFilter);
    // The toolkit's own dialog with a provider that never opens the files it
    // lists: the program's folder holds the live database, whose engine
    // locks a read of the files by any other code would drop (a desktop's
    // native dialog reads files to find their type, out of our reach).
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&FileNameIconProvider::instance());
    if (!request.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(request.defaultSuffix);
    readInOneDirection(*dialog);
    switch (choice) {
    case FileChoice::FileToOpen:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileChoice::FileToSave:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    case FileChoice::Folder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    return dialog;
}

std::optional<QString> QtUserInteraction::chooseFileToOpen(const FileDialogRequest& request)
{
    return runFileDialog(*createFileDialog(request, FileChoice::FileToOpen));
}

std::optional<QString> QtUserInteraction::chooseFileToSave(const FileDialogRequest& request)
{
    return runFileDialog(*createFileDialog(request, FileChoice::FileToSave));
}

std::optional<QString> QtUserInteraction::chooseFolder(const FileDialogRequest& request)
{
    return runFileDialog(*createFileDialog(request, FileChoice::Folder));
}

bool QtUserInteraction::runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtUserInteraction::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void QtUserInteraction::exitProcess(int status)
{
    // std::exit destroys the static objects at once: the process's own
    // threads end before it, and the log is written out and closed (the
    // event loop's unwinding is skipped).
    ApplicationUtilities::endBackgroundWork();
    std::exit(status);
}
