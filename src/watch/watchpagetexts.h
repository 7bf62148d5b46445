#pragma once

#include "watch/watchsettings.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kavnir {

// The traffic line under the picture. Without a frame only the interval counts.
struct WatchTrafficInputs
{
    std::optional<qint64> frameBytes;
    int intervalSeconds = 10;
    bool lastFrameWasDetail = false;
    int detailFramesLeft = 0;
};
QString watchTrafficLine(const WatchTrafficInputs &inputs);

// The chip over a frame: capture time, size and whether it is old.
QString watchFrameChipText(const QDateTime &capturedAt, qint64 frameBytes, bool stale);

// Seconds until a new burst may start, counting the first second past the end as 1.
int watchDetailCooldownSeconds(const std::optional<QDateTime> &cooldownEnd, const QDateTime &now);

QString watchDetailButtonText(bool burstRunning, int detailFramesReceived, int cooldownSeconds);

// Whether a frame of this age is old for the interval: above three intervals, kept
// within 20..45 s.
bool isWatchFrameStale(qint64 frameAgeMs, int intervalSeconds);

// The drop-downs of the option bar: maps with "value" and "label", and the index each
// shows for a settings value.
QVariantList watchCaptureItems();
QVariantList watchSizeItems(WatchAspectRatioMode aspect);
QVariantList watchQualityItems();
QVariantList watchIntervalItems();
QVariantList watchAspectItems();
int watchSizeIndex(const WatchSettings &settings);
int watchQualityIndex(const WatchSettings &settings);
int watchIntervalIndex(const WatchSettings &settings);

QString watchCaptureNote(WatchCaptureBackend backend);

} // namespace kavnir
