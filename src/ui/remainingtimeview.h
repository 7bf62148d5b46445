#pragma once

#include "seat/billedclockreading.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

// The remaining-time card's view model, recomputed on every rebuild and never stored.
struct RemainingTimeView
{
    Q_GADGET
    QML_VALUE_TYPE(remainingTimeView)
    Q_PROPERTY(bool clockRunning MEMBER clockRunning)
    Q_PROPERTY(bool clockStale MEMBER clockStale)
    Q_PROPERTY(int elapsedMinutes MEMBER elapsedMinutes)
    Q_PROPERTY(int remainingMinutes MEMBER remainingMinutes)
    Q_PROPERTY(bool parkedSeatRunning MEMBER parkedSeatRunning)

public:
    bool clockRunning = false;
    bool clockStale = false;
    int elapsedMinutes = 0;
    int remainingMinutes = 0;
    // A kept seat runs elsewhere while this computer has none: its time is being used
    // though no clock runs here, and the minutes are the kept seat's as last checked.
    bool parkedSeatRunning = false;

    friend bool operator==(const RemainingTimeView &, const RemainingTimeView &) = default;
};

RemainingTimeView computeRemainingTime(const BilledClockReading &clock);

// The account card's rows.
QString accountElapsedText(const RemainingTimeView &view);
// The line under the elapsed row while the clock does not run.
QString accountClockNote(const RemainingTimeView &view);
QString accountRemainingText(const RemainingTimeView &view);
// The remaining time turns amber when it can no longer be trusted or is nearly used up.
bool remainingTimeNeedsAttention(const RemainingTimeView &view);

// The lobby's "TIME LEFT" card.
QString lobbyTimeLeftText(const RemainingTimeView &view);

} // namespace kavnir
