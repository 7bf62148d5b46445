#pragma once

#include "engine/engineevent.h"
#include "seat/enginefailureport.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace kavnir {

// What an engine failure comes to before anything is awaited.
struct EngineFailurePlan
{
    // The legacy code after the owner-conflict remap (4499 for a bare engine number).
    int legacyCode = 0;
    // "source · message": the ledger's detail and the text the classification reads.
    QString description;
    int supportCode = 0;
    // The customer message.
    QString message;
    // An owner conflict before the first frame: after a confirmed end the member is sent
    // to another seat instead of being shown the failure.
    bool seatSwitch = false;
    QString endKind;
    // "source: message", the detail of the end request and of the failure report.
    QString endDetail;
    // "black_screen" or "display_capture"; empty when no failure report is due.
    QString failureReportType;
};

EngineFailurePlan planEngineFailure(const EngineEvent &event, const ServiceSession &session,
                                    const EngineFailureAttempt &attempt);

// The failure keeps the seat session: the picture was confirmed and the attempt can be
// reopened.
bool failureKeepsSession(const ServiceSession &session, const EngineFailureAttempt &attempt);

// The seat session's outcome of an engine failure: the ledger and both reports, then
// either the engine stopped with the session kept, or the failed session ended on the
// service and the failure (or the move to another seat) shown. Started and left to run;
// it checks its guard after every wait.
QCoro::Task<> handleEngineFailure(EngineFailurePort *port, std::shared_ptr<ServiceSession> session,
                                  EngineEvent event);

} // namespace kavnir
