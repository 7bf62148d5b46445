#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// An ISO 8601 date-time as the service and the recovery records write it, in UTC: a full
// date, "T", hours and minutes, optional seconds and fraction, an optional "Z" or offset.
// A text without an offset is taken as local time. None for anything else, a bare date
// and "T24:00" among them, and for a time that formatIsoUtcMillis could not write back
// (before year 1 or after year 9999 in UTC), so nothing read here is stored as "".
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// True for a valid time whose UTC year lies in 1..9999: the times an ISO 8601 text with a
// four-digit year can name, and so the only ones a record may hold.
bool isWritableIsoTime(const QDateTime &time);

// UTC with milliseconds and a final "Z": 2026-12-17T09:00:00.000Z.
QString formatIsoUtcMillis(const QDateTime &time);

} // namespace kavnir
