#include "account/updaterequest.h"

#include "common/clock.h"
#include "service/serviceendpoint.h"

#include <QUrlQuery>

namespace kavnir {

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
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Only the address asked for may answer: a redirect is a status other than 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(serviceSslConfiguration(address));
    return request;
}

qint64 noCacheStamp()
{
    return wallClockMsecsSinceEpoch() * 1000;
}

} // namespace kavnir
