// Writing investigation files into a folder, on both roads: the practice's
// own data access on the main computer, and the stand-in of the main
// computer's service over loopback on a client. Prints the throughput of
// the download beside the disk's plain write rate of the same bytes, measured
// in the same run, and the growth of the process's peak memory.
//
//   cliniveron-bench-investigations [--investigations N] [--min-kib K] [--max-kib K] [--road main|client|both]

#include "MainComputerStandIn.h"
#include "ProcessMemory.h"

#include "bean/ApplicationState.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/InvestigationDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/SystemUser.h"
#include "database/SpringConfiguration.h"
#include "operation/InvestigationsDownloadRunnable.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <thread>

namespace {

// Both bounds are inclusive and the minimum must not exceed the maximum. The defaults equal those
// of the command line, 500 files of 1024 to 5120 KiB, and main() overwrites all three.
struct Sizes {
    int investigations = 500;
    qint64 minimumBytes = 1024 * 1024;
    qint64 maximumBytes = 5 * 1024 * 1024;
};

// Keeps only what measure() needs to judge a run: whether it failed as a whole, and how many files
// it reported as failed at its end. Progress is dropped.
class CountingListener final : public InvestigationsDownloadListener {
public:
    bool failedOnce = false;
    int failedFiles = 0;
    // An empty result counts as a failure, since measure() runs only after investigations were
    // stored for the patient it searches.
    void nothingFound() override { failedOnce = true; }
    void progress(int) override {}
    // Ignored because finished() gives the total of failed files, which covers the first one too.
    void firstFileFailed() override {}
    void failed(std::exception_ptr) override { failedOnce = true; }
    void finished(bool, int failed, const QString&) override { failedFiles = failed; }
};

// Stores the investigations of one patient, each with one file of random
// bytes; gives their sizes.
QList<qint64> storeInvestigations(SpringConfiguration& container, const Sizes& sizes)
{
    DatabaseConnection& connection = container.connection();
    // The fixed ids 51 and 61 tie the parts together: the investigations below refer to both, and
    // measure() searches for patient 51. They can be fixed because each road stores into a
    // database in its own new temporary folder.
    DatabaseStatement(connection, QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (51, 'P', 'Male')"))
        .execute();
    DatabaseStatement(connection, QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id) VALUES (61, 51)"))
        .execute();
    // The constant seed gives the same sizes on every run and on both roads, as long as the
    // options are the same, so their rates can be compared.
    QRandomGenerator random(20261226);
    QList<qint64> stored;
    for (int index = 0; index < sizes.investigations; ++index) {
        // bounded() leaves out its upper limit, hence the + 1. With the defaults it draws from 0
        // to 4194304, so a file can have exactly 5242880 bytes.
        const qint64 size = sizes.minimumBytes + static_cast<qint64>(random.bounded(
                                                     static_cast<quint64>(sizes.maximumBytes - sizes.minimumBytes + 1)));
        QByteArray content(size, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(content.data()), static_cast<qsizetype>(size / 4));
        Investigation investigation;
        investigation.name = QStringLiteral("Scan %1").arg(index);
        investigation.investigationType = QStringLiteral("Radiology");
        investigation.creationDate = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
        investigation.patientId = 51;
        investigation.patientVisitId = 61;
        auto file = std::make_shared<InvestigationFile>();
        // Every investigation has the same file name, so the download has to tell the files apart
        // itself; files overwriting each other would show in the count that measure() checks.
        file->fileName = QStringLiteral("scan.bin");
        file->file = content;
        investigation.investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
        DataAccessObject::instanceOf<InvestigationDAO>(container)->save(investigation);
        stored << size;
    }
    return stored;
}

// Writes the same sizes as plain files, one write each: what the disk does
// without the database, the network or the names.
double plainWriteRate(const QString& folder, const QList<qint64>& sizes)
{
    QDir().mkpath(folder);
    // One block as long as the largest file serves all writes, each taking only its first bytes.
    // It is made before the timer starts, so filling it is not counted. The list must not be
    // empty.
    const QByteArray block(*std::max_element(sizes.begin(), sizes.end()), 'x');
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    for (int index = 0; index < sizes.size(); ++index) {
        // The file is closed at the end of each pass, so opening, flushing to the system and
        // closing are all within the measured time.
        QFile file(QStringLiteral("%1/plain-%2").arg(folder).arg(index));
        if (!file.open(QIODevice::WriteOnly) || file.write(block.constData(), sizes[index]) != sizes[index])
            qFatal("the plain write failed");
        total += sizes[index];
    }
    // Bytes become MiB and nanoseconds seconds: 104857600 bytes in 500000000 ns are 100 / 0.5 =
    // 200 MiB/s.
    return total / 1048576.0 / (timer.nsecsElapsed() / 1e9);
}

// Runs the same steps for both roads. Which road the download takes depends on the application
// state and the data access or service client that main() set up before the call.
void measure(QTextStream& out, const QString& road, const QString& folder, const QList<qint64>& sizes)
{
    const qint64 total = std::accumulate(sizes.begin(), sizes.end(), qint64(0));
    // Done before the memory peak is reset, so that the block of the plain writes does not count
    // towards the download's peak. Its files are removed before the download begins.
    const double plain = plainWriteRate(folder + QStringLiteral("/plain"), sizes);
    QDir(folder + QStringLiteral("/plain")).removeRecursively();

    InvestigationSearch search;
    search.patientId = 51;
    auto listener = std::make_shared<CountingListener>();
    InvestigationsDownloadRunnable runnable(search, folder + QStringLiteral("/download"), listener);
    // Without a successful reset the peak could stem from storing the investigations, so the
    // report then says "unknown" instead of giving a number.
    const bool peakKnown = ProcessMemory::resetPeak();
    const qint64 start = ProcessMemory::residentBytes();
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] { runnable.run(); });
    // The join ends the measured time and makes what the worker thread wrote into the listener's
    // plain fields visible here, without a lock.
    worker.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = ProcessMemory::peakBytes() - start;
    // The reports of the listener are not enough on their own: the files in the folder are counted
    // too, one for each stored investigation. A mismatch aborts the program, so no rate is printed
    // for an incomplete download.
    if (listener->failedOnce || listener->failedFiles > 0
        || QDir(folder + QStringLiteral("/download")).entryList(QDir::Files).size() != sizes.size())
        qFatal("the download did not write every file");
    const double rate = total / 1048576.0 / seconds;
    out << road << ": " << sizes.size() << " investigations, " << QString::number(total / 1048576.0, 'f', 1)
        << " MiB in " << QString::number(seconds, 'f', 2) << " s = " << QString::number(rate, 'f', 1)
        << " MiB/s; plain writes " << QString::number(plain, 'f', 1) << " MiB/s; ratio "
        << QString::number(rate / plain, 'f', 2) << "; largest file "
        << QString::number(*std::max_element(sizes.begin(), sizes.end()) / 1048576.0, 'f', 1) << " MiB; peak memory "
        << (peakKnown ? QString::number(peak / 1048576.0, 'f', 1) + QStringLiteral(" MiB above the start") : QStringLiteral("unknown"))
        << Qt::endl;
    QDir(folder + QStringLiteral("/download")).removeRecursively();
}

} // namespace

// Each road has its own block with its own temporary folder and database, so "both" measures the
// main computer first and then the client, without shared data. The folder is declared first in
// each block and is therefore removed last, after the objects using the database in it are gone.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("investigations"), QStringLiteral("How many."), QStringLiteral("N"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("min-kib"), QStringLiteral("Smallest file."), QStringLiteral("K"), QStringLiteral("1024")});
    parser.addOption({QStringLiteral("max-kib"), QStringLiteral("Largest file."), QStringLiteral("K"), QStringLiteral("5120")});
    parser.addOption({QStringLiteral("road"), QStringLiteral("main, client or both."), QStringLiteral("road"), QStringLiteral("both")});
    parser.process(application);
    Sizes sizes;
    sizes.investigations = parser.value(QStringLiteral("investigations")).toInt();
    sizes.minimumBytes = parser.value(QStringLiteral("min-kib")).toLongLong() * 1024;
    sizes.maximumBytes = parser.value(QStringLiteral("max-kib")).toLongLong() * 1024;
    const QString road = parser.value(QStringLiteral("road"));
    QTextStream out(stdout);

    if (road == QLatin1String("main") || road == QLatin1String("both")) {
        QTemporaryDir folder;
        auto container = std::make_shared<SpringConfiguration>(folder.filePath(QStringLiteral("data")),
                                                               QByteArrayLiteral("investigation benchmark key"));
        container->initialize();
        DataAccessObject::initializeSpringContainer(container);
        const QList<qint64> stored = storeInvestigations(*container, sizes);
        // Set after the investigations are stored and before measuring; the client's block sets
        // the opposite.
        ApplicationState::standaloneMode(true);
        measure(out, QStringLiteral("main computer"), folder.path(), stored);
        // Takes down the process-wide data access before the client's block begins, so that with
        // "both" the client road does not run with this practice still installed.
        DataAccessObject::shutdownSpringContainer();
    }
    if (road == QLatin1String("client") || road == QLatin1String("both")) {
        QTemporaryDir folder;
        MainComputerStandIn::Options options;
        options.databasePath = folder.filePath(QStringLiteral("standin-data"));
        options.databaseKey = QByteArrayLiteral("investigation benchmark key");
        MainComputerStandIn standIn(options);
        standIn.start();
        const QList<qint64> stored = storeInvestigations(standIn.container(), sizes);
        auto client = Utilities::createWebServiceClient(standIn.baseAddress(), 60000);
        Payload login;
        login.username = QStringLiteral("admin");
        login.password = QStringLiteral("admin");
        const std::shared_ptr<SystemUser> administrator = client->login(login);
        ApplicationUtilities::serviceClient(client);
        ApplicationState::username(QStringLiteral("admin"));
        // Later requests use the password from the login's answer, not the text typed for the
        // login. The client, the user name and this password must all be in place before measure()
        // starts the download.
        ApplicationState::password(administrator->password);
        ApplicationState::standaloneMode(false);
        measure(out, QStringLiteral("client"), folder.path(), stored);
        ApplicationUtilities::serviceClient(nullptr);
        standIn.stop();
    }
    return 0;
}
