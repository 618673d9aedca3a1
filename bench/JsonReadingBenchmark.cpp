// Measures what a client pays in memory to read a "search_patients" answer
// without a limit: the answer of a practice of the given size, written as
// the service writes it, read back
//   1. by the record reader from the body (JsonCodec::decodeList), and
//   2. through the real client (WebServiceClient over HTTP) from a local
//      server that sends the same body in pieces,
// each set beside the answer's size and the memory of the records it
// yields, and, with --compare-tree, the same body read into a full tree
// (JsonCodec::parse; some eleven times the answer's size). Figures are the
// growth of the process's peak resident memory over the operation.
//
//   cliniveron-bench-json --patients 1000000
//
// A result of an unexpected size ends the program with a failure, so that
// the smoke test catches a broken reader as well as a crash.

#include "PracticeGenerator.h"
#include "ProcessMemory.h"

#include "webservice/Payload.h"
#include "database/model/Patient.h"
#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"
#include "webservice/client/RestClient.h"
#include "webservice/client/WebServiceClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>

#include <httplib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

double megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// A patient as the patients page shows them: every text filled, the
// profile lists not asked for.
std::shared_ptr<Patient> practicePatient(const Practice::Facts& facts, qint64 index)
{
    auto patient = std::make_shared<Patient>();
    patient->patientId = facts.patientKey(index);
    patient->name = facts.patientName(index);
    patient->mobile = facts.patientMobile(index);
    patient->telephone = QStringLiteral("01-%1").arg(index % 1000000, 6, 10, QLatin1Char('0'));
    patient->identificationCard = QStringLiteral("ID-%1").arg(index, 9, 10, QLatin1Char('0'));
    patient->gender = index % 2 == 0 ? QStringLiteral("Male") : QStringLiteral("Female");
    patient->email = QStringLiteral("patient%1@example.com").arg(index);
    patient->cityPresetId = 1000 + index % 40;
    patient->address = QStringLiteral("Building %1, Street %2").arg(index % 97).arg(index % 311);
    patient->maritalStatus = QStringLiteral("Married");
    patient->notes = QStringLiteral("Seen since %1").arg(1990 + index % 30);
    patient->birthDate = QDateTime::fromMSecsSinceEpoch(-315619200000 + (index % 20000) * 86400000LL);
    patient->creationDate = QDateTime::fromMSecsSinceEpoch(1262304000000 + index * 60000LL);
    patient->lastUpdateDate = patient->creationDate;
    return patient;
}

// The answer, written a slice at a time so that the records of all
// patients are never held together.
QByteArray searchPatientsAnswer(const Practice::Facts& facts, qint64 patients)
{
    constexpr qint64 slice = 10000;
    QByteArray answer = "[";
    for (qint64 first = 0; first < patients; first += slice) {
        ReflectableList records;
        for (qint64 index = first; index < std::min(patients, first + slice); ++index)
            records.append(practicePatient(facts, index));
        QByteArray part = JsonCodec::encodeList(records);
        if (first > 0)
            answer.append(',');
        answer.append(part.constData() + 1, part.size() - 2);
    }
    answer.append(']');
    answer.squeeze();
    return answer;
}

struct Measure {
    // False where the system does not let a process reset its peak: the
    // records are still checked, the memory is not told.
    bool measured = false;
    qint64 peakGrowth = 0;     // the peak over the operation, above the start
    qint64 retainedGrowth = 0; // what is still held when it has returned
    qint64 milliseconds = 0;
};

// Runs operation, which returns what it yields; that is kept until the
// memory after it has been read.
template <class F>
Measure measure(F operation, qsizetype expected)
{
    Measure result;
    result.measured = ProcessMemory::resetPeak();
    const qint64 start = ProcessMemory::residentBytes();
    QElapsedTimer timer;
    timer.start();
    const auto yielded = operation();
    result.milliseconds = timer.elapsed();
    result.peakGrowth = ProcessMemory::peakBytes() - start;
    result.retainedGrowth = ProcessMemory::residentBytes(true) - start;
    if (yielded.size() != expected)
        throw std::runtime_error("The answer was read with a wrong number of records");
    return result;
}

// Sends the answer to "rest/search_patients" in pieces straight from the
// one copy, as a server streams its answer, so that the server adds
// nothing to the memory measured.
class AnswerServer {
public:
    explicit AnswerServer(const QByteArray& answer)
        : m_answer(answer)
    {
        m_server.Post("/rest/search_patients", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(static_cast<size_t>(m_answer.size()), "application/json",
                                          [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                              const size_t piece = std::min<size_t>(length, 1 << 20);
                                              return sink.write(m_answer.constData() + offset, piece);
                                          });
        });
        // Bound before the thread starts: a request made at once waits in
        // the queue of the listening socket.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~AnswerServer()
    {
        m_server.stop();
        m_thread.join();
    }
    AnswerServer(const AnswerServer&) = delete;
    AnswerServer& operator=(const AnswerServer&) = delete;

    QString baseAddress() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    const QByteArray& m_answer;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

void report(QTextStream& out, const char* what, const Measure& measured, qint64 answerSize, bool yieldsRecords,
            qint64 recordsSize)
{
    if (!measured.measured) {
        out << what << ": " << measured.milliseconds << " ms (this system does not tell the peak memory)\n";
        out.flush();
        return;
    }
    out << QStringLiteral("%1: peak +%2 MB, %3 ms").arg(QLatin1String(what)).arg(megabytes(measured.peakGrowth), 0, 'f', 1)
               .arg(measured.milliseconds);
    if (yieldsRecords) {
        const qint64 beyondRecords = measured.peakGrowth - recordsSize;
        out << QStringLiteral(", beyond the records +%1 MB = %2 x the answer")
                   .arg(megabytes(beyondRecords), 0, 'f', 1)
                   .arg(static_cast<double>(beyondRecords) / static_cast<double>(answerSize), 0, 'f', 2);
    } else {
        out << QStringLiteral(" = %1 x the answer")
                   .arg(static_cast<double>(measured.peakGrowth) / static_cast<double>(answerSize), 0, 'f', 2);
    }
    out << "\n";
    out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Memory of reading a search_patients answer"));
    parser.addHelpOption();
    const QCommandLineOption patientsOption(QStringLiteral("patients"), QStringLiteral("Patients in the answer."),
                                            QStringLiteral("count"), QStringLiteral("1000000"));
    const QCommandLineOption treeOption(QStringLiteral("compare-tree"),
                                        QStringLiteral("Also read the answer into a full tree."));
    parser.addOptions({patientsOption, treeOption});
    parser.process(application);

    QTextStream out(stdout);
    try {
        const qint64 patients = parser.value(patientsOption).toLongLong();
        if (patients < 1)
            throw std::invalid_argument("The answer needs at least one patient");
        Practice::Size size;
        size.patients = patients;
        const Practice::Facts facts(size);
        const QByteArray answer = searchPatientsAnswer(facts, patients);
        out << QStringLiteral("search_patients answer of %1 patients: %2 MB\n")
                   .arg(patients)
                   .arg(megabytes(answer.size()), 0, 'f', 1);
        out.flush();

        const Measure records = measure([&] { return JsonCodec::decodeList<Patient>(answer); }, patients);
        if (records.measured)
            out << QStringLiteral("The records read: %1 MB held\n").arg(megabytes(records.retainedGrowth), 0, 'f', 1);
        report(out, "Record reader, from the body", records, answer.size(), true, records.retainedGrowth);

        {
            const AnswerServer server(answer);
            WebServiceClient client(std::make_shared<const RestClient>(server.baseAddress(), 600000));
            const Measure overHttp = measure([&] { return client.searchPatients(Payload()); }, patients);
            report(out, "Client over HTTP, body and records", overHttp, answer.size(), true, records.retainedGrowth);
        }

        if (parser.isSet(treeOption)) {
            const Measure tree = measure(
                [&] {
                    const JsonCodec::JsonNode document = JsonCodec::parse(answer);
                    return document.elements;
                },
                patients);
            report(out, "Full tree of the body, for comparison", tree, answer.size(), false, 0);
        }
    } catch (const std::exception& failure) {
        out << "The benchmark failed: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
