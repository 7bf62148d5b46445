#pragma once

#include "service/abortingreply.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>

namespace kavnir {

// How many redirects a version check or an installer download follows at most.
inline constexpr int updateRedirectLimit = 5;

// An address the launcher downloads from: https in any case, a host, no user information.
bool isSecureDownloadUrl(const QUrl &url);

// A GET that no cache on the way may answer: `_kavnir_nocache` (the time in microseconds
// since the epoch) joins the address's query, and the no-cache headers are set. Redirects
// are not followed by the network stack (sendUpdateRequest follows them); TLS is the
// service client's.
QNetworkRequest buildNoCacheRequest(const QUrl &url, qint64 nowMicroseconds);

// Whether a request that started at `origin` may follow a redirect to `target`: only to
// another secure download address, and from a loopback origin (whose test CA the request
// carries) only to another loopback host.
bool isAllowedUpdateRedirect(const QUrl &origin, const QUrl &target);

// The reply to one GET once its status line and headers are in.
struct UpdateResponse
{
    AbortingReplyPointer reply;
    // None when no status came within the limit (the reply may have failed or still wait).
    std::optional<int> status;
};

// GETs `request` (built above) and follows the redirects that isAllowedUpdateRedirect
// allows, up to updateRedirectLimit of them, each hop with the same headers. Answers the
// first reply that is no redirect to follow, once its headers are in, or when the headers
// of all hops together took longer than `headersLimit`. A redirect that is not followed is
// answered as it came, so that its status tells the caller. Each reply reads at most
// `readBufferSize` bytes ahead (0: no limit).
QCoro::Task<UpdateResponse> sendUpdateRequest(QNetworkRequest request,
                                              std::chrono::milliseconds headersLimit,
                                              qint64 readBufferSize = 0);

// Now, in microseconds since the epoch, on the launcher's clock.
qint64 noCacheStamp();

} // namespace kavnir
