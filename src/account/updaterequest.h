#pragma once

#include <QNetworkRequest>
#include <QUrl>

namespace kavnir {

// An address the launcher downloads from: https in any case, a host, no user information.
bool isSecureDownloadUrl(const QUrl &url);

// A GET that no cache on the way may answer: `_kavnir_nocache` (the time in microseconds
// since the epoch) joins the address's query, and the no-cache headers are set. Redirects
// are not followed; TLS is the service client's.
QNetworkRequest buildNoCacheRequest(const QUrl &url, qint64 nowMicroseconds);

// Now, in microseconds since the epoch, on the launcher's clock.
qint64 noCacheStamp();

} // namespace kavnir
