// A stand-in for a running program in the tests that start two processes on
// one database: it opens the database of a folder as the program does and
// then obeys one command a line on its standard input, answering "done" (or
// "failed: ...") on its standard output, each answer after "> ":
//   add NAME     saves a patient of that name;
//   backup PATH  writes a backup of the database to PATH;
//   restore PATH restores the database from the backup at PATH;
//   dialog       shows the program's file chooser over the folder, lets it
//                list the folder, then cancels it;
//   save-dialog  the same with the chooser of a file to write (the backup's);
//   investigation-data  opens New Investigation on the folder, chooses the
//                database file "data" in its file chooser and confirms it,
//                then cancels; fails unless the program refused the file
//                with a message;
//   names        prints the names of the stored patients, one a line, then "done".
// With --open-and-close it is instead another user of the database that
// opens it with the engine, reads a row and ends, as a second program that
// was started and closed. With --hold it is another program that keeps the
// database open with the engine, as the engine's shell does, answering
// "ready" and then, for each line "count", the number of stored patients
// (or "failed: ..."); it ends, closing the database, at the end of its input.
#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseStatement.h"
#include "database/SpringConfiguration.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/visititems/AddInvestigationDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <iostream>
#include <string>

namespace {

void answer(const std::string& line)
{
    // Marked, as the log may write to the same output.
    std::cout << "> " << line << std::endl;
}

// Cancels the file chooser once it has listed the folder and everything
// that it shows of every entry (name, size, type, date, icon) was asked for,
// as when the user looks at the list; at the latest after ten seconds.
void cancelTheDialogOnceListed(const QString& folder, int attempt = 0)
{
    QTimer::singleShot(100, [folder, attempt] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog != nullptr ? dialog->findChild<QFileSystemModel*>() : nullptr;
        const QModelIndex listed = model != nullptr ? model->index(folder) : QModelIndex();
        const bool complete = model != nullptr && model->rowCount(listed) > 0 && !model->canFetchMore(listed);
        if (!complete && attempt < 100) {
            cancelTheDialogOnceListed(folder, attempt + 1);
            return;
        }
        if (model != nullptr) {
            for (int row = 0; row < model->rowCount(listed); ++row) {
                for (int column = 0; column < model->columnCount(listed); ++column) {
                    model->data(model->index(row, column, listed), Qt::DisplayRole);
                    model->data(model->index(row, column, listed), Qt::DecorationRole);
                }
            }
        }
        // What the view draws meanwhile gets its turn too.
        QTimer::singleShot(1000, [] {
            if (auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
    });
}

// New Investigation, Choose, the database file, Open: answers whether a
// message box refused the file before the chooser closed.
bool chooseTheDatabaseAsAnInvestigationFile(const QString& folder)
{
    QDir::setCurrent(folder);
    QList<std::shared_ptr<Investigation>> investigations;
    std::unique_ptr<AddInvestigationDialog> dialog(
        MyQDialog::create<AddInvestigationDialog>(investigations, QDateTime::currentDateTime()));
    dialog->show();
    // Polls for the chooser, then for the box that answers it, until the
    // chooser has closed.
    struct Progress {
        bool refused = false;
        bool over = false;
    };
    const auto progress = std::make_shared<Progress>();
    const auto step = std::make_shared<std::function<void(int)>>();
    *step = [progress, step](int attempt) {
        QTimer::singleShot(100, [progress, step, attempt] {
            if (progress->over)
                return;
            // Scheduled first: a box shown below waits in a loop of its own.
            if (attempt < 200)
                (*step)(attempt + 1);
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                progress->refused = true;
                box->accept();
            } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                if (progress->refused) {
                    chooser->reject();
                    return;
                }
                // As the user does: the name typed, then the Open button.
                if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QStringLiteral("data"));
                if (auto* buttons = chooser->findChild<QDialogButtonBox*>())
                    buttons->button(QDialogButtonBox::Open)->click();
            }
        });
    };
    (*step)(0);
    QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(QStringLiteral("chooseInvestigationFileButton")),
                              "click", Qt::DirectConnection);
    progress->over = true;
    *step = nullptr;
    dialog->close();
    return progress->refused;
}

void obey(const QString& folder, const std::string& line)
{
    const QString command = QString::fromStdString(line);
    if (command.startsWith(QStringLiteral("add "))) {
        auto patient = std::make_shared<Patient>();
        patient->name = command.mid(4);
        patient->gender = QStringLiteral("Male");
        PatientDAO::instance()->save(*patient);
    } else if (command.startsWith(QStringLiteral("backup "))) {
        DatabaseDAO::instance()->backup(command.mid(7));
    } else if (command.startsWith(QStringLiteral("restore "))) {
        DatabaseDAO::instance()->restore(command.mid(8));
    } else if (command == QStringLiteral("dialog") || command == QStringLiteral("save-dialog")) {
        FileDialogRequest request;
        request.title = QStringLiteral("Choose");
        request.directory = folder;
        cancelTheDialogOnceListed(QFileInfo(folder).absoluteFilePath());
        if (command == QStringLiteral("dialog"))
            UserInteraction::current().chooseFileToOpen(request);
        else
            UserInteraction::current().chooseFileToSave(request);
    } else if (command == QStringLiteral("investigation-data")) {
        if (!chooseTheDatabaseAsAnInvestigationFile(QFileInfo(folder).absoluteFilePath()))
            throw std::runtime_error("the database file was taken without a word");
    } else if (command == QStringLiteral("names")) {
        for (const std::shared_ptr<Patient>& patient : PatientDAO::instance()->find(nullptr))
            answer(patient->name.value_or(QString()).toStdString());
    } else {
        throw std::invalid_argument("unknown command");
    }
}

// Another program on the database: one connection of the engine, kept open
// between its statements.
int holdTheDatabase(const QString& folder)
{
    DatabaseConnection connection(SpringConfiguration::databasePath(folder + "/", true),
                                  DatabaseCredentials::databaseKey());
    answer("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            DatabaseStatement count(connection, QStringLiteral("SELECT count(*) FROM patient"));
            count.step();
            answer(std::to_string(count.columnInt64(0)));
        } catch (const std::exception& failure) {
            answer(std::string("failed: ") + failure.what());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const bool openAndClose = arguments.contains(QStringLiteral("--open-and-close"));
    const QString folder = arguments.last();
    ApplicationState::standaloneMode(true);
    if (arguments.contains(QStringLiteral("--hold")))
        return holdTheDatabase(folder);
    auto container = std::make_shared<SpringConfiguration>(SpringConfiguration::databasePath(folder + "/", true),
                                                           DatabaseCredentials::databaseKey());
    container->initialize();
    DataAccessObject::initializeSpringContainer(container);
    if (openAndClose) {
        PatientDAO::instance()->ids();
        DataAccessObject::shutdownSpringContainer();
        container.reset();
        return 0;
    }
    answer("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            obey(folder, line);
            answer("done");
        } catch (const std::exception& failure) {
            answer(std::string("failed: ") + failure.what());
        }
    }
    DataAccessObject::shutdownSpringContainer();
    return 0;
}
