#pragma once

#include "watch/watchframeclient.h"

#include <QSslCertificate>

namespace kavnir {

// One frame for the viewport: the grant in force, each of its keys in turn, and one more
// try with a fresh grant when the seat refused an expired one.
QCoro::Task<WatchFetchResult> fetchWithWatchGrant(std::shared_ptr<WatchFrameClient> client,
                                                  WatchFetchRequest request);

// The first answer that is not a refusal, trying the grant's keys in order.
QCoro::Task<WatchFetchResult> tryWatchCredentials(std::shared_ptr<WatchFrameClient> client,
                                                  SharedWatchGrant grant,
                                                  WatchFetchRequest request);

// One HTTPS exchange with the seat, with its own client and deadlines.
QCoro::Task<WatchFetchResult> fetchWatchFrame(std::shared_ptr<WatchFrameClient> client,
                                              SharedWatchGrant grant, WatchCredential credential,
                                              WatchFetchRequest request);

// Asked only for a certificate the platform's trust store rejects: it must be the
// allowed seat's and match the grant's non-empty pin.
bool checkSeatCertificate(const QSslCertificate &certificate, const QString &host, int port,
                          const WatchGrant &grant, const QString &allowedHost, int allowedPort);

} // namespace kavnir
