#pragma once

#include "service/servicesession.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kavnir {

// What a `ready` or `heartbeat` reply means for the flow that sent it.
struct HeartbeatAnswer
{
    bool ended = false;
    QString reason;
    std::optional<int> remainingMinutes;

    friend bool operator==(const HeartbeatAnswer &, const HeartbeatAnswer &) = default;
};

// Every session field one reply changes, computed before anything is written, so a
// reply that turns out malformed changes nothing.
struct HeartbeatReplyEffect
{
    enum class EndReservationUpdate
    {
        keep,  // the reply says nothing about it
        clear, // the session ended locally
        parse, // read `endReservationValue`; a malformed one keeps the previous
    };

    bool billing = false;
    bool billingSeen = false;
    bool billingJustStarted = false;
    int paidParkSchema = 0;
    bool parkCleared = false;
    QString viewerState;
    QString seatHealth;
    bool canReopen = false;
    std::optional<int> resultCode;
    QString detailCode;
    // The local end of a session the reply ended: the watch grant is dropped too.
    bool endedLocally = false;
    EndReservationUpdate endReservation = EndReservationUpdate::keep;
    QJsonValue endReservationValue;

    HeartbeatAnswer answer;
};

// Reads one reply against the session as it is. Throws ServiceFormatError when a
// field other than `end_reservation` is malformed; the caller counts that reply as a
// failed request.
HeartbeatReplyEffect readHeartbeatReply(const ServiceSession &session, const QJsonObject &reply);

// Writes an effect into the session (the end reservation stays with the caller, which
// holds the reservation type).
void applyHeartbeatEffect(ServiceSession &session, const HeartbeatReplyEffect &effect);

// Both at once: the one way every `ready` reply and every heartbeat reply reaches the
// session.
HeartbeatReplyEffect applyHeartbeatReply(ServiceSession &session, const QJsonObject &reply);

// The reply's word on the end reservation; a malformed one keeps the reservation as it was.
void applyEndReservationUpdate(ServiceSession &session, const HeartbeatReplyEffect &effect);

} // namespace kavnir
