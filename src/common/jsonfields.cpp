#include "common/jsonfields.h"

#include <QVariant>

#include <cmath>

namespace kavnir {

std::optional<qint64> jsonWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

QString shortJsonText(const QJsonValue &value)
{
    return value.toVariant().toString();
}

} // namespace kavnir
