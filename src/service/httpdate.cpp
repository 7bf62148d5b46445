/*
 * Parses HTTP dates and derives from them how far the server's clock is from the local one.
 * parseHttpDate tries three patterns in turn and lets makeUtc check the captured numbers;
 * readClockOffset feeds it a Date header and corrects for the travel time. A step that fails ends
 * in an empty result.
 */
#include "service/httpdate.h"

#include "common/anchoredpattern.h"
#include "common/clock.h"

#include <QTimeZone>

namespace kavnir {

namespace {

constexpr qint64 maxRoundTripMs = 15000;
constexpr qint64 maxOffsetMs = 2592000000LL; // 30 days

int monthNumber(QStringView name)
{
    static const QStringList months{u"Jan"_qs, u"Feb"_qs, u"Mar"_qs, u"Apr"_qs,
                                    u"May"_qs, u"Jun"_qs, u"Jul"_qs, u"Aug"_qs,
                                    u"Sep"_qs, u"Oct"_qs, u"Nov"_qs, u"Dec"_qs};
    // indexOf gives -1 for an unknown name, so 0 means no such month.
    return int(months.indexOf(name)) + 1;
}

std::optional<QDateTime> makeUtc(int year, QStringView month, int day, int hour, int minute,
                                 int second)
{
    const QDate date(year, monthNumber(month), day);
    const QTime time(hour, minute, second);
    // Rejects numbers that fit the pattern but no calendar or clock, such as 31 Feb, hour 24 or
    // second 60.
    if (monthNumber(month) == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// A two-digit year that would lie more than 50 years ahead means the most recent past
// year with those digits.
int expandTwoDigitYear(int twoDigits)
{
    const int currentYear = wallClockNow().toUTC().date().year();
    // In 2025, 94 first becomes 2094, which is past 2075, and so ends as 1994, while 75 stays
    // 2075.
    int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50)
        year -= 100;
    return year;
}

} // namespace

std::optional<QDateTime> parseHttpDate(const QByteArray &text)
{
    // The weekday is matched as text only and not compared with the date.
    static const AnchoredPattern imfFixdate(
        u"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) ([A-Z][a-z]{2}) (\\d{4}) "
        "(\\d{2}):(\\d{2}):(\\d{2}) GMT"_qs);
    static const AnchoredPattern rfc850(
        u"(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\\d{2})-([A-Z][a-z]{2})-"
        "(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT"_qs);
    static const AnchoredPattern asctime(
        u"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ([ \\d]\\d) (\\d{2}):(\\d{2}):(\\d{2}) "
        "(\\d{4})"_qs);

    const QString value = QString::fromLatin1(text.trimmed());
    if (const auto m = imfFixdate.match(value); m.hasMatch()) {
        return makeUtc(m.captured(4).toInt(), m.capturedView(3), m.captured(2).toInt(),
                       m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    }
    if (const auto m = rfc850.match(value); m.hasMatch()) {
        return makeUtc(expandTwoDigitYear(m.captured(4).toInt()), m.capturedView(3),
                       m.captured(2).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                       m.captured(7).toInt());
    }
    if (const auto m = asctime.match(value); m.hasMatch()) {
        // The day may be padded with a space: " 6" is trimmed to 6.
        return makeUtc(m.captured(7).toInt(), m.capturedView(2), m.captured(3).trimmed().toInt(),
                       m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> readClockOffset(const std::optional<QByteArray> &date,
                                                         qint64 sendMs, qint64 receiveMs)
{
    if (!date || date->trimmed().isEmpty())
        return std::nullopt;
    const qint64 roundTrip = receiveMs - sendMs;
    // A negative trip arises when the local clock is set back between sending and receiving.
    if (roundTrip < 0 || roundTrip > maxRoundTripMs)
        return std::nullopt;
    const auto serverTime = parseHttpDate(*date);
    if (!serverTime)
        return std::nullopt;
    // Takes the server's stamp as made halfway through the trip: sent at 1000, received at 1400
    // and stamped 5000 gives 5000 - 1000 - 200 = 3800. The limit of 15 seconds on the trip keeps
    // the error of this halfway guess within 7.5 seconds.
    const qint64 offset = serverTime->toMSecsSinceEpoch() - sendMs - roundTrip / 2;
    if (offset > maxOffsetMs || offset < -maxOffsetMs)
        return std::nullopt;
    return std::chrono::milliseconds(offset);
}

} // namespace kavnir
