#include "webservice/client/RestClient.h"

#include "webservice/client/UnrepeatableBody.h"
#include "webservice/client/WebServiceException.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace {

QNetworkAccessManager* newNetworkAccessManager(QObject* parent = nullptr)
{
    auto* manager = new QNetworkAccessManager(parent);
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

// The application's thread keeps its manager as a child of the application
// object, so it goes before the application does; every other thread keeps
// its own until the thread ends.
QNetworkAccessManager& threadNetworkAccessManager()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() == QThread::currentThread()) {
        static QPointer<QNetworkAccessManager> applicationManager;
        if (!applicationManager)
            applicationManager = newNetworkAccessManager(application);
        return *applicationManager;
    }
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(newNetworkAccessManager());
    return *managers.localData();
}

QString operationText(const RestClient::Request& request)
{
    return QString::fromLatin1(request.verb) + QLatin1Char(' ') + request.path;
}

} // namespace

RestClient::RestClient(QString baseAddress, int timeoutInMilliseconds)
    : m_baseAddress(std::move(baseAddress)), m_timeoutInMilliseconds(timeoutInMilliseconds)
{
}

QUrl RestClient::url(const QString& path) const
{
    return QUrl(m_baseAddress + path);
}

namespace {

struct Outcome {
    std::optional<int> httpStatus;
    HttpHeaderList headers;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QByteArray body;
};

Outcome send(const RestClient& client, const RestClient::Request& request)
{
    QNetworkRequest networkRequest(client.url(request.path));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setRawHeader("Accept", request.accept);
    if (request.body)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    // Declared before the reply, which uses them until it goes.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    std::optional<UnrepeatableBody> once;
    std::unique_ptr<QNetworkReply> reply;
    if (request.effect == RestClient::Effect::ChangesData) {
        // A manager keeps the connections it made: a new one has none to
        // offer, so the request goes on a connection of its own, which the
        // main computer closes after its answer.
        ownManager.reset(newNetworkAccessManager());
        networkRequest.setRawHeader("Connection", "close");
        once.emplace(request.body.value_or(QByteArray()));
        once->prepare(networkRequest);
        reply.reset(ownManager->sendCustomRequest(networkRequest, request.verb, &*once));
    } else if (request.body) {
        reply.reset(threadNetworkAccessManager().sendCustomRequest(networkRequest, request.verb, *request.body));
    } else {
        reply.reset(threadNetworkAccessManager().sendCustomRequest(networkRequest, request.verb));
    }

    bool timedOut = false;
    QTimer inactivity;
    inactivity.setSingleShot(true);
    inactivity.setInterval(client.timeoutInMilliseconds());
    QNetworkReply* inFlight = reply.get();
    QObject::connect(&inactivity, &QTimer::timeout, inFlight, [inFlight, &timedOut] {
        timedOut = true;
        inFlight->abort();
    });
    // Every sign of life starts the wait anew: the time-out bounds the
    // connecting and each wait for more, not the whole exchange.
    const auto restart = [&inactivity] { inactivity.start(); };
    QObject::connect(inFlight, &QNetworkReply::uploadProgress, &inactivity, restart);
    QObject::connect(inFlight, &QNetworkReply::downloadProgress, &inactivity, restart);
    QObject::connect(inFlight, &QNetworkReply::metaDataChanged, &inactivity, restart);

    // The body is taken out of the reply as it arrives, into one buffer of
    // the announced size, so that a long answer is held once, not once in
    // the reply's pieces and again in the text made from them.
    Outcome outcome;
    bool sized = false;
    QObject::connect(inFlight, &QNetworkReply::readyRead, inFlight, [inFlight, &outcome, &sized] {
        if (!sized) {
            sized = true;
            // An announced size is a hint only, and a bounded one: a wrong
            // header must not make the client set aside memory it lacks.
            constexpr qint64 largestReservation = qint64(256) * 1024 * 1024;
            const qint64 announced = inFlight->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (announced > 0)
                outcome.body.reserve(std::min(announced, largestReservation));
        }
        outcome.body.append(inFlight->readAll());
    });

    QEventLoop loop;
    QObject::connect(inFlight, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        inactivity.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    inactivity.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        outcome.httpStatus = status.toInt();
    outcome.networkError = timedOut ? QNetworkReply::TimeoutError : reply->error();
    outcome.headers = reply->rawHeaderPairs();
    outcome.body.append(reply->readAll());
    return outcome;
}

} // namespace

HttpAnswer RestClient::exchange(const Request& request) const
{
    Outcome outcome = send(*this, request);
    const ServiceFailure failure = classifyServiceAnswer(outcome.httpStatus, outcome.headers, outcome.networkError);
    if (failure.kind == ServiceFailureKind::ConnectionFailure) {
        throw WebServiceException(operationText(request), outcome.httpStatus, std::move(outcome.headers),
                                  outcome.networkError, std::move(outcome.body));
    }
    HttpAnswer answer;
    answer.status = outcome.httpStatus.value_or(0);
    answer.headers = std::move(outcome.headers);
    answer.body = std::move(outcome.body);
    return answer;
}

HttpAnswer RestClient::call(const Request& request) const
{
    Outcome outcome = send(*this, request);
    const ServiceFailure failure = classifyServiceAnswer(outcome.httpStatus, outcome.headers, outcome.networkError);
    if (failure.kind != ServiceFailureKind::None) {
        throw WebServiceException(operationText(request), outcome.httpStatus, std::move(outcome.headers),
                                  outcome.networkError, std::move(outcome.body));
    }
    HttpAnswer answer;
    answer.status = *outcome.httpStatus;
    answer.headers = std::move(outcome.headers);
    answer.body = std::move(outcome.body);
    return answer;
}
