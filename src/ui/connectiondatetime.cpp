/*
 * Writes a moment as short Korean text in local time, padding the hour and minute to two digits
 * but not the month or day.
 */
#include "ui/connectiondatetime.h"

namespace kavnir {

QString formatShortDateTime(const QDateTime &dateTime, bool withYear)
{
    const QDateTime local = dateTime.toLocalTime();
    QString text = QString::number(local.date().month()) + u"월 "_qs +
                   QString::number(local.date().day()) + u"일 "_qs +
                   local.time().toString(u"HH:mm"_qs);
    if (withYear)
        text = QString::number(local.date().year()) + u"년 "_qs + text;
    return text;
}

} // namespace kavnir
