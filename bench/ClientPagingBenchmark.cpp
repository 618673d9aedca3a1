// A client computer's patient lists against the main computer's stand-in,
// each in its own process (the stand-in program over the practice's file,
// this program as the client, over HTTP on the loopback):
//   - the patients page: from the window shown to its first rows painted;
//   - the patient chooser: from one key typed to the table showing the
//     answer to it;
//   - browsing: the page scrolled to its end again and again, each further
//     read timed, and the rows that came over the network for the rows
//     shown;
//   - the client's peak memory after all that.
// Then the visit history page of every patient over the practice's last
// month: its first rows. With CLINIVERON_BENCH_WHOLE_LIST=1 in the environment, last, one search
// without a limit (what the client asked for before it paged), for
// comparison.
//
//   cliniveron-bench-client-paging --database /tmp/practice/data [--runs N]
//
// The practice is generated at --patients when the file does not exist. A
// page of an unexpected size ends the program with a failure, so that the
// smoke test catches a broken road as well as a crash.

#include "BenchmarkSupport.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseCredentials.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/search/PatientSearch.h"
#include "enumeration/Language.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/patients/SearchPatientDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"
#include "webservice/Payload.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QApplication>
#include <QDate>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// The client's way to the stand-in, counting the patients that came.
class CountingServiceClient final : public WebServiceClient {
public:
    using WebServiceClient::WebServiceClient;

    QList<std::shared_ptr<Patient>> searchPatients(const Payload& payload) override
    {
        return counted(WebServiceClient::searchPatients(payload));
    }

    QList<std::shared_ptr<Patient>> findPatientForSelection(const Payload& payload) override
    {
        return counted(WebServiceClient::findPatientForSelection(payload));
    }

    std::atomic<qint64> patientsReceived{0};
    std::atomic<int> requests{0};

private:
    QList<std::shared_ptr<Patient>> counted(QList<std::shared_ptr<Patient>> patients)
    {
        patientsReceived += patients.size();
        ++requests;
        return patients;
    }
};

// The stand-in program over the practice, on a free port, until destroyed.
class StandInProcess {
public:
    explicit StandInProcess(const QString& database)
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            throw std::runtime_error("No free port");
        port = probe.serverPort();
        probe.close();
        const QString program = qEnvironmentVariable("CLINIVERON_STANDIN", QStringLiteral(CLINIVERON_STANDIN_PROGRAM));
        process.setProgram(program);
        process.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--database"), database});
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        // Opening a large practice may first build its search indexes.
        while (!said.contains("listens on") && waited.elapsed() < 600000) {
            if (!process.waitForReadyRead(1000) && process.state() != QProcess::Running)
                throw std::runtime_error(("The stand-in did not start: " + said).toStdString());
            said += process.readAll();
        }
        if (!said.contains("listens on"))
            throw std::runtime_error("The stand-in did not answer in time");
    }

    ~StandInProcess()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }

private:
    QProcess process;
    quint16 port = 0;
};

// Lets the window thread go on until the condition holds or a minute passed.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

int rowsOf(QTableView* table)
{
    return table->model() ? table->model()->rowCount() : -1;
}

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The client keeps its preferences and its log in a folder of this run.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    QTextStream out(stdout);
    try {
        QTemporaryDir folder;
        const BenchmarkSupport::PracticeRun practice = BenchmarkSupport::preparePractice(
            application, QStringLiteral("A client's patient lists against the stand-in in its own process"),
            QStringLiteral("5"), folder, out);
        QDir::setCurrent(home.path());
        const StandInProcess standIn(QFileInfo(practice.path).absoluteFilePath());

        ApplicationState::standaloneMode(false);
        ApplicationUtilities::initializeApplication();
        auto settings = std::make_shared<Settings>();
        settings->language = value(Language::ENGLISH);
        ApplicationState::settings(settings);
        ApplicationUtilities::switchLanguage();
        const auto client = Utilities::createWebServiceClient<CountingServiceClient>(standIn.address());
        Payload login;
        login.username = DatabaseCredentials::administratorUsername();
        login.password = DatabaseCredentials::administratorInitialPassword();
        const std::shared_ptr<SystemUser> user = client->login(login);
        require(user && user->password, "The login failed");
        ApplicationUtilities::serviceClient(client);
        ApplicationState::username(login.username);
        ApplicationState::password(user->password);
        const qint64 startMemory = BenchmarkSupport::peakMemoryMegabytes();
        const int firstPage = static_cast<int>(std::min<qint64>(200, practice.size.patients));

        // The patients page, as the main window shows it and then searches.
        QList<double> pageTimes;
        for (int run = 0; run < practice.runs; ++run) {
            std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
            page->resize(1000, 700);
            QElapsedTimer timer;
            timer.start();
            page->show();
            page->searchButtonClicked();
            QCoreApplication::processEvents();
            pageTimes.append(timer.nsecsElapsed() / 1e6);
            require(rowsOf(page->findChild<QTableView*>(QStringLiteral("patientsTableView"))) == firstPage,
                    "The patients page's first rows are not one page");
        }
        out << QStringLiteral("Patients page, window shown to first %1 rows: %2 ms\n")
                   .arg(firstPage)
                   .arg(BenchmarkSupport::median(pageTimes), 0, 'f', 1);

        // The chooser: one key typed (each run another letter) to its answer.
        QList<double> keyTimes;
        QList<double> openTimes;
        const QString letters = QStringLiteral("aeimnorst");
        for (int run = 0; run < practice.runs; ++run) {
            QList<std::shared_ptr<Patient>> chosen;
            QElapsedTimer opened;
            opened.start();
            std::unique_ptr<ChoosePatientDialog> chooser(MyQDialog::create<ChoosePatientDialog>(chosen));
            chooser->show();
            auto* table = chooser->findChild<QTableView*>(QStringLiteral("patientsTableView"));
            require(waitFor([table] { return table->model() != nullptr; }), "The chooser did not open");
            openTimes.append(opened.nsecsElapsed() / 1e6);
            const QAbstractItemModel* before = table->model();
            const int requestsBefore = client->requests;
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(chooser->findChild<QLineEdit*>(QStringLiteral("searchLineEdit")),
                            letters.at(run % letters.size()).toLatin1());
            require(waitFor([&] { return table->model() != before && client->requests > requestsBefore; }),
                    "The chooser did not answer");
            keyTimes.append(timer.nsecsElapsed() / 1e6);
        }
        out << QStringLiteral("Chooser, opened to its first rows: %1 ms\n")
                   .arg(BenchmarkSupport::median(openTimes), 0, 'f', 1);
        std::sort(keyTimes.begin(), keyTimes.end());
        out << QStringLiteral("Chooser, one key to its answer: %1 ms (fastest %2, slowest %3)\n")
                   .arg(BenchmarkSupport::median(keyTimes), 0, 'f', 1)
                   .arg(keyTimes.first(), 0, 'f', 1)
                   .arg(keyTimes.last(), 0, 'f', 1);

        // The same requests alone, after the chooser's (so with the main
        // computer's caches as warm): the answer over HTTP, read.
        QList<double> requestTimes;
        for (int run = 0; run < practice.runs; ++run) {
            Payload request = ApplicationUtilities::payLoadWithAuthenticationDetails();
            request.patientSearch = std::make_shared<PatientSearch>();
            request.patientSearch->nameContains = QString(letters.at(run % letters.size()));
            request.patientSearch->orderByCreationDateDescending = true;
            request.patientSearch->limit = 200;
            QElapsedTimer timer;
            timer.start();
            client->findPatientForSelection(request);
            requestTimes.append(timer.nsecsElapsed() / 1e6);
        }
        const qsizetype slowest = std::max_element(requestTimes.begin(), requestTimes.end()) - requestTimes.begin();
        out << QStringLiteral("Chooser's request alone (answered and read): %1 ms (slowest \"%2\", %3 ms)\n")
                   .arg(BenchmarkSupport::median(requestTimes), 0, 'f', 1)
                   .arg(letters.at(slowest % letters.size()))
                   .arg(requestTimes.at(slowest), 0, 'f', 1);

        // Browsing: the page scrolled to its end, read after read.
        {
            std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
            page->show();
            page->searchButtonClicked();
            auto* table = page->findChild<QTableView*>(QStringLiteral("patientsTableView"));
            QAbstractItemModel* model = table->model();
            const qint64 receivedBefore = client->patientsReceived;
            const qint64 firstRows = model->rowCount();
            int reads = 0;
            double slowest = 0;
            QElapsedTimer all;
            all.start();
            while (reads < 6 && model->canFetchMore(QModelIndex())) {
                QElapsedTimer timer;
                timer.start();
                // What the view asks for when the user reaches the end.
                model->fetchMore(QModelIndex());
                QCoreApplication::processEvents();
                slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
                ++reads;
            }
            const qint64 received = client->patientsReceived - receivedBefore;
            out << QStringLiteral("Browsing: %1 further reads to %2 rows in %3 ms (slowest read %4 ms); "
                                  "%5 patients sent for %6 shown after the first page\n")
                       .arg(reads)
                       .arg(model->rowCount())
                       .arg(all.elapsed())
                       .arg(slowest, 0, 'f', 1)
                       .arg(received)
                       .arg(model->rowCount() - firstRows);
            require(model->rowCount() == std::min<qint64>(practice.size.patients, firstRows << reads),
                    "The browsed rows are not the doubled pages");
        }
        out << QStringLiteral("Client peak memory: %1 MB (%2 MB before the first list)\n")
                   .arg(BenchmarkSupport::peakMemoryMegabytes())
                   .arg(startMemory);

        // The visit history page of every patient over the practice's last
        // month: its first slices of time.
        {
            std::unique_ptr<PatientVisitHistoryDialog> history(MyQDialog::create<PatientVisitHistoryDialog>());
            const QDate practiceDay(2016, 5, 1);
            history->fromDateTimeEdit->setDate(practiceDay.addMonths(-1));
            history->toDateTimeEdit->setDate(practiceDay.addDays(1));
            QElapsedTimer timer;
            timer.start();
            history->searchButtonClicked();
            const auto* table = history->findChild<QTableView*>(QStringLiteral("patientVisitsTableView"));
            out << QStringLiteral("Visit history page, every patient, one month: %1 ms to the first %2 visits, "
                                  "client peak memory then %3 MB\n")
                       .arg(timer.elapsed())
                       .arg(table && table->model() ? table->model()->rowCount() : -1)
                       .arg(BenchmarkSupport::peakMemoryMegabytes());
        }

        if (qEnvironmentVariableIntValue("CLINIVERON_BENCH_WHOLE_LIST") == 1) {
            Payload whole = ApplicationUtilities::payLoadWithAuthenticationDetails();
            whole.patientSearch = std::make_shared<PatientSearch>();
            whole.patientSearch->orderByCreationDateDescending = true;
            QElapsedTimer timer;
            timer.start();
            const qsizetype patients = client->searchPatients(whole).size();
            out << QStringLiteral("For comparison, the whole list (%1 patients) in one answer: %2 ms, "
                                  "client peak memory then %3 MB\n")
                       .arg(patients)
                       .arg(timer.elapsed())
                       .arg(BenchmarkSupport::peakMemoryMegabytes());
        }
        out.flush();
    } catch (const std::exception& failure) {
        out << "Failed: " << failure.what() << "\n";
        return 1;
    }
    ApplicationUtilities::serviceClient(nullptr);
    return 0;
}
