#include "common/servertimestamp.h"

#include "common/isodatetime.h"
#include "common/launchererror.h"

#include <cmath>

namespace kavnir {

namespace {

constexpr double secondsLimit = 100'000'000'000.0;
constexpr double instantLimitMs = 8'640'000'000'000'000.0;

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QDateTime fromNumber(const QVariant &value)
{
    // Every instant in range is a whole number of milliseconds below 2^53, so a double
    // carries it exactly; a fraction is cut toward zero.
    const double whole = std::trunc(value.toDouble());
    if (!std::isfinite(whole))
        throw InvalidArgumentError(u"value"_qs);
    const double ms = whole < secondsLimit ? whole * 1000.0 : whole;
    if (ms < -instantLimitMs || ms > instantLimitMs)
        throw InvalidArgumentError(u"value"_qs);
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
    // An instant no record could write back is as unusable as one past the range.
    if (!isWritableIsoTime(time))
        throw InvalidArgumentError(u"value"_qs);
    return time;
}

} // namespace

std::optional<QDateTime> parseServerTimestamp(const QVariant &value)
{
    if (isNumber(value))
        return fromNumber(value);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return parseIsoDateTime(value.toString());
}

} // namespace kavnir
