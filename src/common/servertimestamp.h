#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace kavnir {

// Reads a time the service sent: a number below 100,000,000,000 is seconds since the
// epoch, a larger one milliseconds; anything else is ISO 8601 text. The result is
// UTC; unparsable text gives none. A number outside ±8,640,000,000,000,000 ms, or one
// whose instant lies outside the years 1..9999 that a record can write back, throws
// InvalidArgumentError, so a reply reader treats it as a malformed reply.
std::optional<QDateTime> parseServerTimestamp(const QVariant &value);

} // namespace kavnir
