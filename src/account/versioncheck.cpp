/*
 * Fetches the published version file and parses it, answering none after a time-out, a failed
 * request, a status other than 200 or a body over the limit. sendUpdateRequest brings the headers,
 * then readLimitedBody collects the body in what is left of the same time. Only a complete body is
 * decoded and parsed.
 */
#include "account/versioncheck.h"

#include "account/updatelogging.h"
#include "account/updaterequest.h"
#include "account/versionfile.h"
#include "common/signalwait.h"
#include "common/timings.h"
#include "service/abortingreply.h"
#include "service/serviceendpoint.h"
#include "service/servicetransport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace kavnir {

namespace {

// Without a length header this is false, and the count of bytes read is the limit that holds.
bool statesTooLarge(const QNetworkReply &reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > versionFileLimit;
}

// The body as it arrives, given up on as soon as it passes the limit, so a huge or endless
// answer is never held in memory. None on any failure or time-out.
QCoro::Task<std::optional<QByteArray>> readLimitedBody(QNetworkReply *reply,
                                                       std::chrono::milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray body;
    for (;;) {
        // Reads at most one byte past the limit: with a limit of 100 and 40 bytes held it asks for
        // 61, and a total of 101 proves the body too large.
        body += reply->read(versionFileLimit + 1 - body.size());
        if (body.size() > versionFileLimit || statesTooLarge(*reply))
            co_return std::nullopt;
        // A finished reply may still have bytes in its buffer, so both tests are needed or the end
        // of the body would be lost.
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        const auto left = timeout - std::chrono::milliseconds(elapsed.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            co_return std::nullopt;
        co_await waitForAnySignal(reply, left, &QNetworkReply::readyRead, &QNetworkReply::finished);
    }
    // Looked at only now, because an error can still come until the reply has finished.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    co_return body;
}

} // namespace

QCoro::Task<std::optional<VersionInfo>> fetchVersionInfo(QUrl versionUrl,
                                                         std::chrono::milliseconds timeout)
{
    QNetworkRequest request = buildNoCacheRequest(versionUrl, noCacheStamp());
    // The service's connection is not kept for later: each check stands alone.
    request.setRawHeader("Connection", "close");
    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::Task<UpdateResponse> sending = sendUpdateRequest(request, timeout, versionFileLimit + 1);
    const UpdateResponse response = co_await std::move(sending);
    const auto left = timeout - std::chrono::milliseconds(elapsed.elapsed());
    std::optional<QByteArray> body;
    // The time left may be zero or less here. readLimitedBody still accepts a body that has
    // arrived in full, since it tests for the end before the time.
    if (response.status) {
        QCoro::Task<std::optional<QByteArray>> reading =
            readLimitedBody(response.reply.get(), left);
        body = co_await std::move(reading);
    }
    if (!body) {
        qCInfo(lcUpdate) << "no usable version file";
        co_return std::nullopt;
    }
    // The response still owns the reply, so its headers can be read after the body.
    const QString contentType =
        response.reply->header(QNetworkRequest::ContentTypeHeader).toString();
    co_return parseVersionFile(decodeReplyBody(contentType.toLatin1(), *body));
}

QCoro::Task<std::optional<VersionInfo>> fetchVersionInfo()
{
    return fetchVersionInfo(serviceFileUrl(u"version.txt"_qs), timings().versionFetch);
}

} // namespace kavnir
