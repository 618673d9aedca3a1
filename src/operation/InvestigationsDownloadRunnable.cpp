#include "operation/InvestigationsDownloadRunnable.h"

#include "bean/ApplicationState.h"
#include "database/dao/InvestigationDAO.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "utility/Logging.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/Payload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

// A name is tried with " (2)", " (3)" ... while a file of that name exists;
// past this many the file counts as not written.
constexpr int candidatesPerFile = 1000;

// The search for one investigation with its files.
InvestigationSearch singleInvestigationSearch(qint64 id)
{
    InvestigationSearch search;
    search.investigationId = id;
    search.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    return search;
}

// The downloads under way: a run() is listed from its start to its return,
// so a listed one is alive while the lock is held.
std::mutex& runningMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<InvestigationsDownloadRunnable*>& running()
{
    static std::set<InvestigationsDownloadRunnable*> downloads;
    return downloads;
}

// Set for good by stopAll(), under the mutex: a download that a worker took
// from the pool just before the end of the process cleared the queue is not
// yet listed when the listed ones are stopped, and reads this as it begins.
bool& endOfProcess()
{
    static bool ending = false;
    return ending;
}

class RunningDownload {
public:
    explicit RunningDownload(InvestigationsDownloadRunnable* download)
        : m_download(download)
    {
        const std::lock_guard<std::mutex> lock(runningMutex());
        running().insert(m_download);
        if (endOfProcess())
            m_download->terminated.store(true);
    }
    ~RunningDownload()
    {
        const std::lock_guard<std::mutex> lock(runningMutex());
        running().erase(m_download);
    }
    RunningDownload(const RunningDownload&) = delete;
    RunningDownload& operator=(const RunningDownload&) = delete;

private:
    InvestigationsDownloadRunnable* m_download;
};

} // namespace

void InvestigationsDownloadRunnable::stopAll()
{
    const std::lock_guard<std::mutex> lock(runningMutex());
    endOfProcess() = true;
    for (InvestigationsDownloadRunnable* download : running())
        download->terminated.store(true);
}

InvestigationsDownloadRunnable::Source InvestigationsDownloadRunnable::Source::forCurrentMode()
{
    Source source;
    if (ApplicationState::standaloneMode()) {
        // The container's object; the worker thread reads over its own
        // connection.
        source.ids = [](const InvestigationSearch& search) { return InvestigationDAO::instance()->ids(&search); };
        source.investigation = [](qint64 id) -> std::shared_ptr<Investigation> {
            InvestigationSearch search = singleInvestigationSearch(id);
            const auto found = InvestigationDAO::instance()->find(&search);
            return found.isEmpty() ? nullptr : found.first();
        };
    } else {
        source.ids = [](const InvestigationSearch& search) {
            Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
            payload.investigationSearch = std::make_shared<InvestigationSearch>(search);
            return ApplicationUtilities::serviceClient()->investigationIds(payload);
        };
        source.investigation = [](qint64 id) {
            Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
            payload.investigationSearch = std::make_shared<InvestigationSearch>(singleInvestigationSearch(id));
            return ApplicationUtilities::serviceClient()->investigation(payload);
        };
    }
    return source;
}

InvestigationsDownloadRunnable::InvestigationsDownloadRunnable(
    InvestigationSearch investigationSearch, QString location,
    std::shared_ptr<InvestigationsDownloadListener> listener, Source source)
    : m_investigationSearch(std::move(investigationSearch))
    , m_location(std::move(location))
    , m_listener(std::move(listener))
    , m_source(std::move(source))
{
}

void InvestigationsDownloadRunnable::run()
{
    const RunningDownload listed(this);
    if (terminated.load()) {
        m_listener->finished(true, 0, m_location);
        return;
    }
    try {
        const QList<qint64> ids = m_source.ids(m_investigationSearch);
        if (ids.isEmpty()) {
            m_listener->nothingFound();
            return;
        }
        QDir().mkpath(m_location);
        int handled = 0;
        for (const qint64 id : ids) {
            if (terminated.load())
                break;
            std::shared_ptr<Investigation> investigation = m_source.investigation(id);
            if (investigation)
                writeFiles(*investigation);
            // Held only while its files are written.
            investigation.reset();
            ++handled;
            // Whole numbers: 1 of 3 is 33, and only the last gives 100.
            m_listener->progress(static_cast<int>(static_cast<qint64>(handled) * 100 / ids.size()));
        }
        m_listener->finished(terminated.load(), m_failedFiles, m_location);
    } catch (...) {
        Logging::error(*logger(), QString(), std::current_exception());
        m_listener->failed(std::current_exception());
    }
}

bool InvestigationsDownloadRunnable::writeFiles(const Investigation& investigation)
{
    if (!investigation.investigationFiles)
        return true;
    const auto& files = *investigation.investigationFiles;
    const bool severalFiles = files.size() >= 2;
    int number = 1;
    for (const auto& file : files) {
        if (file && !writeFile(investigation, *file, number, severalFiles))
            return false; // the rest of this investigation is skipped
        ++number;
    }
    return true;
}

bool InvestigationsDownloadRunnable::writeFile(const Investigation& investigation, const InvestigationFile& file,
                                               int number, bool severalFiles)
{
    const QDir folder(m_location);
    const QString folderPath = QFileInfo(folder.absolutePath()).absoluteFilePath();
    for (int candidate = 1; candidate <= candidatesPerFile; ++candidate) {
        const QString name = InvestigationFileNames::name(investigation, file, number, severalFiles, candidate);
        const QString path = folder.absoluteFilePath(name);
        if (!InvestigationFileNames::isPlainName(name) || QFileInfo(path).absolutePath() != folderPath) {
            fileFailed(name, QStringLiteral("its path would leave the folder"));
            return false;
        }
        if (!m_names.take(name))
            continue;
        QFile output(path);
        // NewOnly: a file that exists, the user's own or another download's,
        // is never replaced.
        if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            fileFailed(name, output.errorString());
            return false;
        }
        const QByteArray content = file.file.value_or(QByteArray());
        qint64 written = 0;
        while (written < content.size()) {
            const qint64 count = output.write(content.constData() + written, content.size() - written);
            if (count <= 0)
                break;
            written += count;
        }
        const bool complete = written == content.size() && output.flush();
        const QString cause = output.errorString();
        output.close();
        if (!complete || output.error() != QFileDevice::NoError) {
            // A cut file would look like a good one.
            QFile::remove(path);
            fileFailed(name, cause);
            return false;
        }
        return true;
    }
    fileFailed(InvestigationFileNames::name(investigation, file, number, severalFiles),
               QStringLiteral("every candidate name is taken"));
    return false;
}

void InvestigationsDownloadRunnable::fileFailed(const QString& name, const QString& cause)
{
    Logging::error(*logger(), QStringLiteral("Could not write the investigation file %1: %2").arg(name, cause));
    if (m_failedFiles++ == 0)
        m_listener->firstFileFailed();
}
