/*
 * Turns one clock reading into whole minutes used and left, and that view into the card texts.
 * computeRemainingTime does the arithmetic, while the text functions only read the view.
 */
#include "ui/remainingtimeview.h"

#include <algorithm>

namespace kavnir {

namespace {

constexpr qint64 microsecondsPerMinute = 60'000'000;
constexpr qint64 staleAfterMicroseconds = 10 * microsecondsPerMinute;
constexpr int attentionMinutes = 10;

} // namespace

// parkedSeatRunning is not set here and stays false; a caller that knows of a kept seat has to set
// it on the result.
RemainingTimeView computeRemainingTime(const BilledClockReading &clock)
{
    RemainingTimeView view;
    view.clockRunning = clock.running;
    // A running clock counts down from its last start, a stopped one from its last reset. The
    // floor of 0 also keeps the clamp below valid, as its upper bound must not be less than 0.
    const int base =
        std::max(0, clock.running ? clock.minutesAtLastStart : clock.minutesAtLastReset);
    const qint64 elapsed = clock.running ? std::max<qint64>(0, clock.elapsedMicroseconds) : 0;
    view.clockStale = clock.running && elapsed >= staleAfterMicroseconds;
    // Division drops the started minute: 150 seconds from a base of 60 give 2 used and 58 left.
    view.elapsedMinutes = clock.running ? static_cast<int>(elapsed / microsecondsPerMinute) : 0;
    view.remainingMinutes = std::clamp(base - view.elapsedMinutes, 0, base);
    return view;
}

QString accountElapsedText(const RemainingTimeView &view)
{
    if (!view.clockRunning)
        return view.parkedSeatRunning ? u"보존 중"_qs : u"0분"_qs;
    if (view.clockStale)
        return u"??"_qs;
    if (view.elapsedMinutes > 0)
        return QString::number(view.elapsedMinutes) + u"분"_qs;
    return u"약 1분 미만"_qs;
}

QString accountClockNote(const RemainingTimeView &view)
{
    return view.parkedSeatRunning ? u"보존 중인 원격 PC에서 이용시간이 계속 차감되고 있습니다."_qs
                                  : u"아직 접속 전입니다."_qs;
}

QString accountRemainingText(const RemainingTimeView &view)
{
    if (view.clockStale)
        return u"??"_qs;
    return QString::number(view.remainingMinutes) + u"분"_qs;
}

bool remainingTimeNeedsAttention(const RemainingTimeView &view)
{
    return view.clockStale || view.remainingMinutes <= attentionMinutes;
}

QString lobbyTimeLeftText(const RemainingTimeView &view)
{
    if (view.clockStale)
        return u"??"_qs;
    return QString::number(view.remainingMinutes) + u" MIN"_qs;
}

} // namespace kavnir
