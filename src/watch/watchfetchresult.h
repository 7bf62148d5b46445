#pragma once

#include "watch/watchsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

enum class WatchFrameResultKind
{
    frame,
    accessPending,
    rateLimited,
    accessDenied,
    sessionEnded,
    // The failure kinds; the viewport handles them alike.
    serverError,
    invalidResponse,
    networkError,
};

// One decrypted picture as the viewer accepted it.
struct WatchFrame
{
    QByteArray jpeg;
    QDateTime capturedAt;
    QDateTime receivedAt;
};

// The outcome of one frame request, good or bad; never an exception.
struct WatchFetchResult
{
    WatchFrameResultKind kind = WatchFrameResultKind::networkError;
    std::optional<WatchFrame> frame;
    QString message;
    std::optional<std::chrono::milliseconds> retryAfter;
    std::optional<int> httpStatus;

    static WatchFetchResult failure(WatchFrameResultKind kind, const QString &message,
                                    std::optional<int> httpStatus = std::nullopt)
    {
        WatchFetchResult result;
        result.kind = kind;
        result.message = message;
        result.httpStatus = httpStatus;
        return result;
    }
};

// What the viewport asks for: the member's settings and whether it is a detail frame.
struct WatchFetchRequest
{
    WatchSettings settings;
    bool detail = false;
};

} // namespace kavnir
