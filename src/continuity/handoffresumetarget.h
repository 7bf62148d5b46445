#pragma once

#include "continuity/parkedsessionticket.h"
#include "service/servicesession.h"

namespace kavnir {

// Where a completed take-over goes: the parked-seat keeping of this computer, which
// resumes the seat as it resumes any parked seat.
class HandoffResumeTarget
{
public:
    virtual ~HandoffResumeTarget() = default;

    // Gives `session` the owner proof the ticket carries (its owner token and
    // generation) and saves `ticket` as this computer's parked ticket. Throws on a proof
    // of the wrong shape or a failed save; nothing is held then.
    virtual void saveHandedOverTicket(ServiceSession &session,
                                      const ParkedSessionTicket &ticket) = 0;
    // Holds the saved ticket as the parked seat (the parked lobby with the ticket's
    // expiry and `statusText`) and starts its resume at once.
    virtual void resumeHandedOverSeat(const ParkedSessionTicket &ticket,
                                      const QString &statusText) = 0;
};

} // namespace kavnir
