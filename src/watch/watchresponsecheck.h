#pragma once

#include "watch/signedwatchrequest.h"
#include "watch/watchfetchresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <chrono>
#include <optional>

namespace kavnir {

// The largest body and decrypted picture of a frame kind.
qint64 watchFrameCap(bool detail);

// What a non-200 status means; none for 200. `smallBody` is the error body when it was
// read whole within its limits. Every result carries the status.
std::optional<WatchFetchResult> watchStatusResult(int status,
                                                  const std::optional<QByteArray> &smallBody,
                                                  const QByteArray &retryAfterHeader);

// The seat's reason for a 409 answer.
WatchFetchResult watchConflictResult(const QByteArray &body);

// Whole seconds of a retry-after header, 3 when missing or not a number, kept in 1..30 s.
std::chrono::milliseconds watchRetryAfter(const QByteArray &header);

// Content type and declared length of a 200 answer, before its body is read.
std::optional<WatchFetchResult> checkWatchEnvelope(const QByteArray &contentType,
                                                   std::optional<qint64> declaredLength,
                                                   bool detail);

// Trimmed, unpadded or padded base64url; none when it does not decode.
std::optional<QByteArray> decodeWatchBase64Url(const QByteArray &text);

// Everything a 200 answer brought, and what was asked for.
struct WatchFrameReply
{
    SignedWatchRequest request;
    WatchCredential credential;
    WatchSettings settings;
    bool detail = false;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    std::chrono::milliseconds clockOffset{0};
    QDateTime now;
};

// The header, digest, cipher, picture and capture-time checks of a 200 answer whose body
// was read within its cap: the frame, or the first check that failed.
WatchFetchResult openWatchFrameReply(const WatchFrameReply &reply);

// The associated data of a response: the canonical request, "\n" and the canonical
// response.
QByteArray watchAssociatedData(const QString &canonicalRequest, const QString &grantId,
                               const QString &nonce, qint64 capturedAtMs, int width, int height,
                               const QString &reportedBackend);

} // namespace kavnir
