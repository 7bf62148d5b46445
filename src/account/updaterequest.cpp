/*
 * Builds uncached GET requests for the updater and sends them, following redirects by hand so that
 * each target is checked before it is contacted. buildNoCacheRequest turns redirects off in the
 * network stack; sendUpdateRequest then sends, waits for the headers, looks for a target and goes
 * round again. One timer spans all hops, so they share a single limit.
 */
#include "account/updaterequest.h"

#include "account/updatelogging.h"
#include "common/clock.h"
#include "common/signalwait.h"
#include "service/serviceendpoint.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>

namespace kavnir {

namespace {

using std::chrono::milliseconds;

// A missing status would convert to 0, so it is answered as none instead.
std::optional<int> statusOf(const QNetworkReply &reply)
{
    const QVariant value = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
}

// Waits for the status line and headers until `deadline` on `elapsed`.
QCoro::Task<std::optional<int>> awaitStatus(QNetworkReply *reply, QElapsedTimer elapsed,
                                            milliseconds deadline)
{
    while (!statusOf(*reply) && !reply->isFinished()) {
        // The timer is a copy but keeps its start, so earlier hops count: with a limit of 10000 ms
        // and 4000 ms used, this hop waits at most 6000 ms.
        const milliseconds left = deadline - milliseconds(elapsed.elapsed());
        if (left <= milliseconds::zero())
            co_return std::nullopt;
        co_await waitForAnySignal(reply, left, &QNetworkReply::metaDataChanged,
                                  &QNetworkReply::finished);
    }
    // A reply that finished without a status, as after a failed connection, gives none here.
    co_return statusOf(*reply);
}

// Where a redirect points, resolved against the address that answered with it.
std::optional<QUrl> redirectTarget(const QNetworkReply &reply, std::optional<int> status)
{
    // Any other status, 304 included, is a final answer for the caller.
    static constexpr int redirects[] = {301, 302, 303, 307, 308};
    if (!status ||
        std::find(std::begin(redirects), std::end(redirects), *status) == std::end(redirects)) {
        return std::nullopt;
    }
    const QUrl location = reply.header(QNetworkRequest::LocationHeader).toUrl();
    if (!location.isValid() || location.isEmpty())
        return std::nullopt;
    // A relative location such as /b/v.txt keeps the scheme and host of the address that answered.
    return reply.url().resolved(location);
}

} // namespace

bool isSecureDownloadUrl(const QUrl &url)
{
    return url.isValid() && !url.isRelative() &&
           url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

QNetworkRequest buildNoCacheRequest(const QUrl &url, qint64 nowMicroseconds)
{
    QUrl address = url;
    QUrlQuery query(address);
    query.addQueryItem(u"_kavnir_nocache"_qs, QString::number(nowMicroseconds));
    address.setQuery(query);
    QNetworkRequest request(address);
    request.setRawHeader("Cache-Control", "no-cache, no-store, max-age=0, must-revalidate");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Expires", "0");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The attribute above stops reads from a local cache; this one stops the reply from being
    // stored in it.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Each hop is checked before it is taken (sendUpdateRequest).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(serviceSslConfiguration(address));
    return request;
}

bool isAllowedUpdateRedirect(const QUrl &origin, const QUrl &target)
{
    return isSecureDownloadUrl(target) &&
           (isLoopbackHost(target.host()) || !isLoopbackHost(origin.host()));
}

QCoro::Task<UpdateResponse> sendUpdateRequest(QNetworkRequest request,
                                              std::chrono::milliseconds headersLimit,
                                              qint64 readBufferSize)
{
    // Kept apart because setUrl below overwrites the address, while the loopback rule asks where
    // the chain began, not where the last hop was.
    const QUrl origin = request.url();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int hop = 0;; ++hop) {
        AbortingReplyPointer reply(serviceNetworkAccess()->get(request));
        // Set before the headers are awaited, so the body cannot pile up past the limit meanwhile.
        reply->setReadBufferSize(readBufferSize);
        QCoro::Task<std::optional<int>> answering = awaitStatus(reply.get(), elapsed, headersLimit);
        const std::optional<int> status = co_await std::move(answering);
        const std::optional<QUrl> target = redirectTarget(*reply, status);
        if (!target)
            co_return UpdateResponse{std::move(reply), status};
        // With a limit of 5, hops 0 to 4 may follow a redirect, so at most six requests go out; a
        // redirect in the sixth answer is handed back.
        if (hop >= updateRedirectLimit || !isAllowedUpdateRedirect(origin, *target)) {
            qCWarning(lcUpdate) << "redirect not followed, scheme" << target->scheme() << "after"
                                << hop << "hops";
            co_return UpdateResponse{std::move(reply), status};
        }
        // Only the address changes: the headers and the TLS configuration chosen for the first
        // address go along to the next hop.
        request.setUrl(*target);
    }
}

qint64 noCacheStamp()
{
    // The clock counts milliseconds, so the last three digits are 0 and two calls within one
    // millisecond give the same stamp.
    return wallClockMsecsSinceEpoch() * 1000;
}

} // namespace kavnir
