#pragma once

#include <QDateTime>
#include <QString>

namespace kavnir {

// "3월 7일 09:05" in local time; with the year "2026년 3월 7일 09:05".
QString formatShortDateTime(const QDateTime &dateTime, bool withYear = false);

} // namespace kavnir
