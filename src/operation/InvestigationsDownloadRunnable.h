#pragma once

#include "database/search/InvestigationSearch.h"
#include "operation/InvestigationFileNames.h"

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

struct Investigation;

// What a download reports while it runs. Every call comes from the worker
// thread that runs the download, in this order: nothingFound alone, or
// progress once an investigation (the last with 100) and then finished; or,
// when the download ends early, failed once; or, stopped before it began,
// finished alone. An implementation that shows
// something posts it to the window thread and never touches a widget here.
class InvestigationsDownloadListener {
public:
    virtual ~InvestigationsDownloadListener() = default;

    // The search matched no investigation; nothing was written.
    virtual void nothingFound() = 0;
    // The whole-number share of the investigations handled so far, 0 to 100.
    virtual void progress(int percent) = 0;
    // The first file of this download that could not be written (a later
    // one is logged only, so that a bad folder gives one message, not one a
    // file).
    virtual void firstFileFailed() = 0;
    // The ids or an investigation could not be read (the main computer
    // cannot be reached, the database failed): the download ended there.
    virtual void failed(std::exception_ptr failure) = 0;
    // The loop has ended: stopped tells a stop request from the end of the
    // ids; failedFiles counts the files that were not written.
    virtual void finished(bool stopped, int failedFiles, const QString& location) = 0;
};

// The task that writes the files of every investigation that a search
// matches into a folder, one investigation at a time: it asks for the ids
// first and then reads one investigation with its files, writes them and
// lets them go before the next, so at most one investigation's files are
// held. On the main computer it reads through InvestigationDAO on the
// worker thread's own connection; on a client computer through the shared
// web-service client.
//
// No file that exists is ever replaced and no file is written outside the
// folder (InvestigationFileNames). run() catches every failure: nothing
// leaves the worker thread.
class InvestigationsDownloadRunnable {
public:
    // Where the investigations come from; forCurrentMode() picks the road.
    struct Source {
        std::function<QList<qint64>(const InvestigationSearch&)> ids;
        // The investigation with its files; none when it is gone.
        std::function<std::shared_ptr<Investigation>(qint64)> investigation;

        static Source forCurrentMode();
    };

    InvestigationsDownloadRunnable(InvestigationSearch investigationSearch, QString location,
                                   std::shared_ptr<InvestigationsDownloadListener> listener,
                                   Source source = Source::forCurrentMode());

    // The stop request: set on the window thread, read before the download
    // begins and before each investigation; the one under way is finished
    // first.
    std::atomic<bool> terminated{false};

    // Runs the download on the calling thread (a worker of the pool).
    void run();

    // Sets the stop request of every download whose run() has begun and not
    // returned, and of every one that begins later, for the end of the
    // process. Any thread.
    static void stopAll();

private:
    // Writes the files of one investigation; false after a failed write.
    bool writeFiles(const Investigation& investigation);
    // Writes the content under the first free name of the candidates;
    // false when it could not be written.
    bool writeFile(const Investigation& investigation, const struct InvestigationFile& file, int number,
                   bool severalFiles);
    void fileFailed(const QString& name, const QString& cause);

    InvestigationSearch m_investigationSearch;
    QString m_location;
    std::shared_ptr<InvestigationsDownloadListener> m_listener;
    Source m_source;
    InvestigationFileNames m_names;
    int m_failedFiles = 0;
};
