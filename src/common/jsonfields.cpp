#include "common/jsonfields.h"

#include <QCborValue>
#include <QVariant>

#include <cmath>
#include <limits>

namespace kavnir {

namespace detail {

std::optional<qint64> jsonInt64(const QJsonValue &value, bool cutFraction)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps an integer it read exactly; only what it could not keep so is a double.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger()) {
        const qint64 integer = number.toInteger();
        if (integer == std::numeric_limits<qint64>::min())
            return std::nullopt;
        return integer;
    }
    double real = number.toDouble();
    if (!std::isfinite(real))
        return std::nullopt;
    if (cutFraction)
        real = std::trunc(real);
    else if (std::trunc(real) != real)
        return std::nullopt;
    // ±2^63 are exact doubles; within those bounds every whole double converts exactly.
    if (real <= -0x1p63 || real >= 0x1p63)
        return std::nullopt;
    return qint64(real);
}

} // namespace detail

QString shortJsonText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

QString exactJsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_qs : u"false"_qs;
    default:
        return {};
    }
}

} // namespace kavnir
