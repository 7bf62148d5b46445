#include "common/isodatetime.h"

#include "common/anchoredpattern.h"

namespace kavnir {

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Qt's reader also takes a bare date, an hour alone and 24:00; the shape keeps the
    // forms a date-time is written in.
    static const AnchoredPattern shape(
        u"[0-9]{4}-[0-9]{2}-[0-9]{2}[T ]([01][0-9]|2[0-3]):[0-5][0-9]"
        "(:[0-5][0-9]([.,][0-9]+)?)?(Z|[+-][0-9]{2}(:?[0-9]{2})?)?"_qs);
    if (!shape.matches(text))
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!isWritableIsoTime(parsed))
        return std::nullopt;
    return parsed.toUTC();
}

bool isWritableIsoTime(const QDateTime &time)
{
    if (!time.isValid())
        return false;
    const int year = time.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString formatIsoUtcMillis(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace kavnir
