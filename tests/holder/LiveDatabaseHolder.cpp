// A stand-in for a running program in the tests that start two processes on
// one database: it opens the database of a folder as the program does and
// then obeys one command a line on its standard input, answering "done" (or
// "failed: ...") on its standard output, each answer after "> ":
//   add NAME     saves a patient of that name;
//   backup PATH  writes a backup of the database to PATH;
//   dialog       shows the program's file chooser over the folder, lets it
//                list the folder, then cancels it;
//   names        prints the names of the stored patients, one a line, then "done".
// With --open-and-close it is instead another user of the database that
// opens it with the engine, reads a row and ends, as a second program that
// was started and closed.
#include "bean/ApplicationState.h"
#include "database/DatabaseCredentials.h"
#include "database/SpringConfiguration.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "userinterface/framework/UserInteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(const std::string& line)
{
    // Marked, as the log may write to the same output.
    std::cout << "> " << line << std::endl;
}

// Cancels the file chooser once it has had the time to list the folder and
// to look at every entry.
void cancelTheDialogSoon()
{
    QTimer::singleShot(2000, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            QTimer::singleShot(200, &cancelTheDialogSoon);
    });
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
    } else if (command == QStringLiteral("dialog")) {
        FileDialogRequest request;
        request.title = QStringLiteral("Choose");
        request.directory = folder;
        cancelTheDialogSoon();
        UserInteraction::current().chooseFileToOpen(request);
    } else if (command == QStringLiteral("names")) {
        for (const std::shared_ptr<Patient>& patient : PatientDAO::instance()->find(nullptr))
            answer(patient->name.value_or(QString()).toStdString());
    } else {
        throw std::invalid_argument("unknown command");
    }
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
