#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// An ISO 8601 date-time as the service and the recovery records write it, in UTC;
// none for a text that is not one. A text without an offset is taken as local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// UTC with milliseconds and a final "Z": 2026-12-17T09:00:00.000Z.
QString formatIsoUtcMillis(const QDateTime &time);

} // namespace kavnir
