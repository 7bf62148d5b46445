/*
 * Builds the addresses of the two notice pages and fetches a page as HTML. A load stamps the
 * address with a fresh query value, sends the request with caching turned off, waits up to the
 * deadline and turns status, content type and body into the text to show. An unreachable server or
 * a bad status comes back as one of two fixed HTML lines.
 */
#include "account/noticepage.h"

#include "common/clock.h"
#include "service/abortingreply.h"
#include "service/replywait.h"
#include "service/serviceendpoint.h"
#include "service/servicetransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>

namespace kavnir {

namespace {

using ReplyPointer = AbortingReplyPointer;

QUrl clientFile(const QUrl &serviceHost, const QString &fileName)
{
    QUrl url = serviceHost;
    url.setPath(u"/client/"_qs + fileName);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QNetworkRequest noticeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache, no-store, max-age=0");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setSslConfiguration(serviceSslConfiguration(url));
    return request;
}

std::optional<int> statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply that ended before an HTTP status arrived lacks this attribute; a 0 in its place
    // would read as a bad status, not as an unreachable server.
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace

QUrl noticesPageUrl(const QUrl &serviceHost)
{
    return clientFile(serviceHost, u"notice111.html"_qs);
}

QUrl featuresPageUrl(const QUrl &serviceHost)
{
    return clientFile(serviceHost, u"notice222.html"_qs);
}

QUrl noticePageAddress(const QUrl &page, qint64 microsSinceEpoch)
{
    QUrl address = page;
    QUrlQuery query(page);
    // Removing the old stamp first keeps an address that is stamped again from collecting a second
    // one.
    query.removeAllQueryItems(QString::fromUtf16(noticeQueryKey));
    query.addQueryItem(QString::fromUtf16(noticeQueryKey), QString::number(microsSinceEpoch));
    address.setQuery(query);
    return address;
}

QUrl noticePageAddress(const QUrl &page)
{
    // Two loads within one millisecond would share a millisecond clock reading; the
    // counter keeps every address of this run apart all the same.
    static qint64 lastMicros = 0;
    // Two calls at clock reading 5 ms give 5000 and then 5001; after the clock is set back, values
    // also go on from the last one plus one.
    const qint64 micros = std::max(wallClockMsecsSinceEpoch() * 1000, lastMicros + 1);
    lastMicros = micros;
    return noticePageAddress(page, micros);
}

QString noticeHtmlForReply(std::optional<int> httpStatus, const QByteArray &contentType,
                           const QByteArray &body)
{
    if (!httpStatus)
        return QString::fromUtf8(noticeUnreachableHtml);
    if (*httpStatus != 200)
        return QString::fromUtf8(noticeNotLoadedHtml);
    return decodeReplyBody(contentType, body);
}

QCoro::Task<QString> loadNoticeHtml(QUrl page, std::chrono::milliseconds deadline)
{
    const QUrl url = noticePageAddress(page);
    if (!url.isValid())
        co_return QString::fromUtf8(noticeUnreachableHtml);
    ReplyPointer reply(serviceNetworkAccess()->get(noticeRequest(url)));
    const bool finished = co_await waitForReplyFinished(reply.get(), deadline);
    if (!finished)
        co_return QString::fromUtf8(noticeUnreachableHtml);
    const std::optional<int> status = statusOf(*reply);
    // A 200 whose transfer broke off may hold only part of the page. Other statuses skip this
    // test, because Qt also reports an error for a 404 or 500, and those have their own line.
    if (status == 200 && reply->error() != QNetworkReply::NoError)
        co_return QString::fromUtf8(noticeUnreachableHtml);
    co_return noticeHtmlForReply(
        status, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll());
}

} // namespace kavnir
