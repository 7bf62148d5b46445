/*
 * Sends a GET with a query or a JSON POST to the service and returns either a decoded reply or a
 * transport failure. Both entry points build a request with TLS settings for its host, start it on
 * the shared network manager and hand the reply to one coroutine. That coroutine owns the reply,
 * waits for it and sorts the outcome.
 */
#include "service/servicefilerequest.h"

#include "service/replywait.h"
#include "service/serviceendpoint.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace kavnir {

namespace {

struct ReplyDeleter
{
    // Deletion is put off to the event loop because the coroutine may be resumed from the reply's
    // own signal, where deleting it at once is not allowed.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Waits for the whole reply; on a time-out the request is aborted, so a late reply is
// never read.
QCoro::Task<ServiceFormResult> finish(ReplyPointer reply, std::chrono::milliseconds timeout,
                                      QString timedOutText)
{
    const bool finished = co_await waitForReplyFinished(reply.get(), timeout);
    if (!finished) {
        reply->abort();
        co_return TransportFailure{TransportFailureKind::timeout, timedOutText};
    }
    // The HTTP status decides before Qt's error code does. A 404 sets an error in Qt but still
    // becomes a ServiceFormReply with 404, a 200 cut off midway is a network failure, and a
    // refused connection has no status at all.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status, or a success status whose body did not arrive whole: the client failed.
    const bool clientFailed =
        !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299 &&
                              reply->error() != QNetworkReply::NoError);
    if (clientFailed)
        co_return TransportFailure{TransportFailureKind::network, reply->errorString(), 0,
                                   reply->error()};
    co_return ServiceFormReply{
        status.toInt(),
        decodeReplyBody(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                        reply->readAll())};
}

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(serviceSslConfiguration(url));
    return request;
}

} // namespace

// The parameters are taken by value because the coroutine outlives the call expression; references
// to a caller's temporaries could dangle after the first suspension.
QCoro::Task<ServiceFormResult> getServiceFile(QString fileName, QUrlQuery query,
                                              std::chrono::milliseconds timeout,
                                              QString timedOutText)
{
    QUrl url = serviceFileUrl(fileName);
    url.setQuery(query);
    QNetworkRequest request = requestFor(url);
    // Asks caches on the way to check with the service before they answer with a stored copy.
    request.setRawHeader("Cache-Control", "no-cache");
    ReplyPointer reply(serviceNetworkAccess()->get(request));
    co_return co_await finish(std::move(reply), timeout, std::move(timedOutText));
}

QCoro::Task<ServiceFormResult> postServiceJson(QString fileName, QByteArray json,
                                               std::chrono::milliseconds timeout,
                                               QString timedOutText)
{
    QNetworkRequest request = requestFor(serviceFileUrl(fileName));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ReplyPointer reply(serviceNetworkAccess()->post(request, json));
    co_return co_await finish(std::move(reply), timeout, std::move(timedOutText));
}

} // namespace kavnir
