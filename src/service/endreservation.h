#pragma once

#include <QDateTime>
#include <QString>

namespace kavnir {

// The time at which the service will switch the seat off and disconnect, as it last
// reported it; the service owns it.
struct EndReservation
{
    int reservationNo = 0;
    QDateTime scheduledAt; // local time
    bool cancelable = false;
    QString shopCode;
    QString seatAddress;

    friend bool operator==(const EndReservation &, const EndReservation &) = default;
};

} // namespace kavnir
