#pragma once

#include "watch/watchgrant.h"

#include <QString>
#include <QUrl>

namespace kavnir {

// One signed frame request, ready to send.
struct SignedWatchRequest
{
    QUrl uri;
    QString canonicalRequest;
    QString signature;
    QString nonce;
    qint64 requestTimeMs = 0;
};

// Signs a request with a fresh nonce at the seat's corrected time.
SignedWatchRequest buildSignedWatchRequest(const WatchGrant &grant, const WatchSettings &settings,
                                           bool detail, const WatchCredential &credential);

// The same with the time and nonce given, so that a known request can be checked.
SignedWatchRequest signWatchRequest(const WatchGrant &grant, const WatchSettings &settings,
                                    bool detail, const WatchCredential &credential,
                                    qint64 requestTimeMs, const QString &nonce);

} // namespace kavnir
