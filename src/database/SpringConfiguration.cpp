#include "database/SpringConfiguration.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseException.h"
#include "database/DatabaseSchema.h"
#include "database/TemporaryDatabaseFile.h"
#include "exception/ValidationException.h"
#include "utility/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("SpringConfiguration");
    return log;
}

std::atomic<quint64> nextSerial{1};

bool folderIsWritable(const QString& path)
{
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

struct ThreadConnection {
    std::shared_ptr<DatabaseConnection> connection;
    int generation = 0;
};

// The calling thread's connections, one for each container by its serial
// (never reused, unlike an address). A thread's connections close when the
// thread ends.
std::unordered_map<quint64, ThreadConnection>& threadConnections()
{
    thread_local std::unordered_map<quint64, ThreadConnection> connections;
    return connections;
}

} // namespace

SpringConfiguration::SpringConfiguration(QString databasePath, QByteArray databaseKey,
                                         SqlCipherDriver::Options options)
    : m_serial(nextSerial++)
    , m_databasePath(std::move(databasePath))
    , m_databaseKey(std::move(databaseKey))
    , m_options(options)
{
    // Should the key ever reach a message (an engine text quoting a
    // statement), the log writes it as "****".
    Logging::addSecret(QString::fromUtf8(m_databaseKey));
}

SpringConfiguration::~SpringConfiguration()
{
    {
        // The data-access objects go first: they may still hold statements.
        std::lock_guard<std::mutex> lock(m_componentMutex);
        m_components.clear();
    }
    threadConnections().erase(m_serial);
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    for (const std::weak_ptr<DatabaseConnection>& handedOut : m_connections) {
        if (std::shared_ptr<DatabaseConnection> connection = handedOut.lock())
            connection->close();
    }
}

std::unique_ptr<SpringConfiguration> SpringConfiguration::createForApplication()
{
    const QString path = databasePath(ApplicationState::programLocation(), ApplicationState::standaloneMode());
    SqlCipherDriver::Options options;
    options.logStatements = ApplicationState::developmentStage();
    // Reports and the database administration open the same file by it.
    ApplicationState::connectionURL(path);
    return std::make_unique<SpringConfiguration>(path, DatabaseCredentials::databaseKey(), options);
}

QString SpringConfiguration::databaseName(bool standaloneMode)
{
    return standaloneMode ? QStringLiteral("data") : QStringLiteral("client-data");
}

QString SpringConfiguration::databasePath(const QString& programLocation, bool standaloneMode)
{
    return programLocation + databaseName(standaloneMode);
}

void SpringConfiguration::initialize()
{
    if (m_initialized.load())
        return;
    std::lock_guard<std::mutex> lock(m_initializationMutex);
    if (m_initialized.load())
        return;

    const std::string path = m_databasePath.toStdString();
    // A first start that a crash cut short leaves the file it was making.
    TemporaryDatabaseFile::removeLeftovers(m_databasePath, TemporaryDatabaseFile::newPurpose);
    if (!QFileInfo::exists(m_databasePath)) {
        logger()->info("The database file {} does not exist; creating it", path);
        try {
            DatabaseSchema::create(m_databasePath, m_databaseKey, m_options);
        } catch (const std::exception& exception) {
            logger()->error("Creating the database file {} failed: {}", path, exception.what());
            throw;
        }
    }

    refuseALogThatDoesNotOpenWithTheFile();
    std::shared_ptr<DatabaseConnection> connection;
    try {
        connection = openConnection();
    } catch (const DatabaseException& exception) {
        if (exception.primaryResultCode() == SQLITE_NOTADB) {
            logger()->error("The database file {} exists but does not open with the database key ({}). "
                            "It is left unchanged; the program cannot use it.",
                            path, exception.what());
        } else {
            logger()->error("The database file {} cannot be opened ({}). It is left unchanged.", path,
                            exception.what());
        }
        throw;
    }
    if (!DatabaseSchema::hasSchema(*connection)) {
        connection->close();
        logger()->error("The database file {} opens with the key but holds no schema. "
                        "It is left unchanged; the program cannot use it.",
                        path);
        throw DatabaseException(QStringLiteral("The database file holds no schema"), SQLITE_CORRUPT);
    }
    // A restore that a crash cut short leaves a copy of the practice's
    // records beside the database, as large as the database itself.
    TemporaryDatabaseFile::removeLeftovers(m_databasePath, TemporaryDatabaseFile::restorePurpose);
    // Keep the checked connection as this thread's: opening costs a key derivation.
    threadConnections()[m_serial] = ThreadConnection{connection, m_generation.load()};
    m_initialized.store(true);
}

void SpringConfiguration::refuseALogThatDoesNotOpenWithTheFile() const
{
    const QFileInfo log(m_databasePath + QLatin1String("-wal"));
    if (!log.exists() || log.size() == 0)
        return;
    try {
        const DatabaseConnection probe(m_databasePath, m_databaseKey, SqlCipherDriver::OpenMode::ReadOnly, m_options);
    } catch (const DatabaseException& exception) {
        const std::string path = m_databasePath.toStdString();
        if (exception.resultCode() == SQLITE_READONLY_ROLLBACK && folderIsWritable(m_databasePath)) {
            // A rollback journal beside the log: a power cut during the
            // first start's switch to the log, before the journal's
            // deletion reached the disk. Only a writable handle rolls it
            // back, and that handle then reads the log too; a copy shows
            // first whether the three open together. Copying opens the
            // files outside the engine, which would drop the locks of a
            // connection of this process on them; but a hot journal means
            // that no connection has them open, or it would have rolled
            // the journal back.
            if (openTogetherInACopy())
                return;
            logger()->error("The database file {} does not open with the database key together with its rollback "
                            "journal and its write-ahead log {}; the log may belong to another file. Neither is "
                            "applied: all are left unchanged, and the program cannot use them.",
                            path, log.filePath().toStdString());
            throw;
        }
        if (exception.primaryResultCode() == SQLITE_CANTOPEN || exception.primaryResultCode() == SQLITE_READONLY) {
            if (!folderIsWritable(m_databasePath)) {
                // The engine keeps the log's index in a file beside it, which
                // it cannot make here: no handle opens the pair.
                logger()->error("The folder of the database file {} cannot be written ({}); the database and its "
                                "write-ahead log cannot be opened there. Both are left unchanged.",
                                path, exception.what());
                throw ValidationException(TextKey::databaseFolderCannotBeWritten);
            }
            logger()->error("The database file {} cannot be opened together with its write-ahead log {} ({}). "
                            "Both are left unchanged, and the program cannot use them.",
                            path, log.filePath().toStdString(), exception.what());
            throw;
        }
        logger()->error("The database file {} does not open with the database key together with the write-ahead "
                        "log beside it, {} ({}); the log may belong to another file. The log is not applied: both "
                        "are left unchanged, and the program cannot use them.",
                        path, log.filePath().toStdString(), exception.what());
        throw;
    }
}

bool SpringConfiguration::openTogetherInACopy() const
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw DatabaseException(QStringLiteral("No folder for a copy of the database file"), SQLITE_CANTOPEN);
    const QString copy = folder.filePath(QStringLiteral("data"));
    for (const char* suffix : {"", "-journal", "-wal"}) {
        const QString name = m_databasePath + QLatin1String(suffix);
        if (QFileInfo::exists(name) && !QFile::copy(name, copy + QLatin1String(suffix)))
            throw DatabaseException(QStringLiteral("The database file could not be copied"), SQLITE_IOERR);
    }
    try {
        DatabaseConnection connection(copy, m_databaseKey, SqlCipherDriver::OpenMode::ExistingFile, m_options);
        return DatabaseSchema::hasSchema(connection);
    } catch (const DatabaseException& exception) {
        logger()->warn("A copy of the database file with its journal and its log does not open: {}",
                       exception.what());
        return false;
    }
}

DatabaseConnection& SpringConfiguration::connection()
{
    initialize();
    ThreadConnection& entry = threadConnections()[m_serial];
    if (entry.connection && entry.connection->isOpen()
        && (entry.generation == m_generation.load() || entry.connection->inTransaction()))
        return *entry.connection;
    entry.connection.reset();
    const int generation = m_generation.load();
    entry.connection = openConnection();
    entry.generation = generation;
    return *entry.connection;
}

std::unique_ptr<DatabaseConnection> SpringConfiguration::openNewDatabaseFile(const QString& path,
                                                                             const SqlCipherDriver::Options& options) const
{
    return std::make_unique<DatabaseConnection>(path, m_databaseKey, SqlCipherDriver::OpenMode::NewFile, options);
}

void SpringConfiguration::closeConnections()
{
    auto& connections = threadConnections();
    const auto found = connections.find(m_serial);
    if (found != connections.end() && found->second.connection && found->second.connection->inTransaction())
        throw DatabaseException(QStringLiteral("The connections cannot be closed inside a transaction"),
                                SQLITE_MISUSE);
    ++m_generation;
    if (found != connections.end())
        connections.erase(found);
}

std::shared_ptr<DatabaseConnection> SpringConfiguration::openConnection()
{
    auto connection = std::make_shared<DatabaseConnection>(m_databasePath, m_databaseKey,
                                                           SqlCipherDriver::OpenMode::ExistingFile, m_options);
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const std::weak_ptr<DatabaseConnection>& handedOut) {
                                           return handedOut.expired();
                                       }),
                        m_connections.end());
    m_connections.push_back(connection);
    return connection;
}
