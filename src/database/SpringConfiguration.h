#pragma once

#include "database/SqlCipherDriver.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

class DatabaseConnection;

// The container of the database layer on the main computer: it owns the
// database path and key, one connection per thread, and the data-access
// objects registered with it, from start-up to the end of the process.
// A client computer never makes one.
//
// All members may be called from any thread. The container must outlive
// every thread's use of it: its destruction closes every connection.
class SpringConfiguration {
public:
    // databasePath: the file; databaseKey: its SQLCipher pass phrase.
    SpringConfiguration(QString databasePath, QByteArray databaseKey,
                        SqlCipherDriver::Options options = SqlCipherDriver::Options());
    ~SpringConfiguration();

    SpringConfiguration(const SpringConfiguration&) = delete;
    SpringConfiguration& operator=(const SpringConfiguration&) = delete;

    // The program's own container: the file databaseName() beside the
    // program, the key of the configuration, statements logged to the
    // console in a development-stage build.
    static std::unique_ptr<SpringConfiguration> createForApplication();
    // "data" on the main computer, "client-data" for a client's local copy.
    static QString databaseName(bool standaloneMode);
    // programLocation (empty or ending in "/") followed by databaseName().
    static QString databasePath(const QString& programLocation, bool standaloneMode);

    const QString& databasePath() const { return m_databasePath; }

    // Makes the database ready: creates the file with its schema and seed
    // rows when it does not exist, else checks that the key opens it and
    // that it holds the schema. A file that exists but does not open is a
    // fatal start-up error: it is logged, DatabaseException is thrown (or
    // ValidationException databaseFolderCannotBeWritten when the cause is a
    // folder that cannot be written), and the file is left exactly as it
    // was. What an unfinished first start left beside the file goes first.
    // Runs once; later calls return at once. connection() calls it first
    // when nobody has.
    void initialize();

    // The calling thread's connection, opened on first use. The reference
    // stays valid until the thread ends, closeConnections() is called or the
    // container is destroyed; while a transaction runs on it, every call on
    // that thread returns the same one. Throws DatabaseException.
    DatabaseConnection& connection();

    // A new, empty database file at path (which must be empty or missing),
    // keyed as databasePath() is and kept in rollback-journal mode, so that
    // once finished it is complete on its own: the restore fills and checks
    // one before it copies its pages into databasePath().
    std::unique_ptr<DatabaseConnection> openNewDatabaseFile(const QString& path,
                                                            const SqlCipherDriver::Options& options) const;

    // Drops every connection so that the next use opens the file anew (after
    // the file was replaced). The calling thread's connection is closed at
    // once; another thread's is closed by that thread at its next
    // connection() outside a transaction.
    void closeConnections();

    // Objects that live as long as the container (the data-access objects),
    // one for each type.
    template <class T>
    void setComponent(std::shared_ptr<T> component)
    {
        std::lock_guard<std::mutex> lock(m_componentMutex);
        m_components[std::type_index(typeid(T))] = std::move(component);
    }
    template <class T>
    std::shared_ptr<T> component() const
    {
        std::lock_guard<std::mutex> lock(m_componentMutex);
        const auto found = m_components.find(std::type_index(typeid(T)));
        return found == m_components.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

private:
    std::shared_ptr<DatabaseConnection> openConnection();
    // A writable handle on a file whose write-ahead log does not open with
    // it would move that log into it as it closes: such a pair is refused
    // (DatabaseException, logged) before one is opened, and stays as it is.
    // A rollback journal beside the pair is let through when the three open
    // together (the engine rolls it back and reads the log); a folder that
    // cannot be written is named as the cause (ValidationException).
    void refuseALogThatDoesNotOpenWithTheFile() const;
    // Whether a copy of the file, its journal and its log, opened as the
    // program opens the file, holds the schema. The files stay as they are.
    bool openTogetherInACopy() const;

    const quint64 m_serial;
    const QString m_databasePath;
    const QByteArray m_databaseKey;
    const SqlCipherDriver::Options m_options;

    std::mutex m_initializationMutex;
    std::atomic<bool> m_initialized{false};
    std::atomic<int> m_generation{0};

    // Every connection handed out, to close them all with the container.
    std::mutex m_connectionMutex;
    std::vector<std::weak_ptr<DatabaseConnection>> m_connections;

    // Declared last: destroyed first, while the connections are still open.
    mutable std::mutex m_componentMutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_components;
};
