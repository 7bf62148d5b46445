#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <optional>

namespace kavnir {

// An HTTP Date value in any of its three forms (IMF-fixdate, the obsolete RFC 850
// form and asctime), as a UTC instant; none when it does not parse.
std::optional<QDateTime> parseHttpDate(const QByteArray &text);

// Server time minus local time from a reply's Date header and the local send and
// receive times (milliseconds since the epoch). None for a missing or unreadable
// date, an implausible round trip or an offset beyond 30 days.
std::optional<std::chrono::milliseconds> readClockOffset(const std::optional<QByteArray> &date,
                                                         qint64 sendMs, qint64 receiveMs);

} // namespace kavnir
