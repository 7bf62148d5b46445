#pragma once

#include "continuity/handoffoperations.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/pendinghandoffrecord.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

class HandoffHost;
class HandoffResumeTarget;

// Takes over, on this computer, a seat session that runs on another computer: the
// member confirms, types the code the service sent by text message, the other
// computer closes its stream, and the seat comes here as a parked seat that is resumed
// at once. Every step is saved in the pending hand-over record before it is sent; an
// outcome that is not certain keeps the record and blocks new seats.
class DeviceHandoff : public QObject
{
    Q_OBJECT

public:
    DeviceHandoff(HandoffHost &host, HandoffResumeTarget &resumeTarget, QObject *parent = nullptr);

    // True stops the routing after login (a hand-over ran, waits or blocks).
    QCoro::Task<bool> checkHandoffAfterLogin(QString memberId);
    QCoro::Task<bool> runHandoff(PendingHandoffRecord record, QString maskedPhone = {});
    // Removes the record a completed hand-over left when it matches `ticket`.
    void cleanUpCompletedHandoff(const ParkedSessionTicket &ticket);

    const std::optional<PendingHandoffRecord> &handoffRecord() const { return m_record; }
    bool isCheckRunning() const { return m_checkRunning; }

    // The confirmation dialog's text for a probe.
    static QString confirmationText(const HandoffProbeResult &probe);

private:
    QCoro::Task<bool> checkHandoff(QString memberId);
    QCoro::Task<bool> runHandoffSteps(PendingHandoffRecord record, QString maskedPhone);
    QCoro::Task<std::optional<HandoffStatusResult>>
    waitForReleaseAck(std::shared_ptr<ServiceSession> session, HandoffStatusResult status,
                      PendingHandoffRecord record);
    bool completeHandoff(std::shared_ptr<ServiceSession> session, PendingHandoffRecord record,
                         HandoffStatusResult status);
    bool finishHandoffTerminal(bool allowsNewSeat, const QString &code, const QString &message);
    std::optional<PendingHandoffRecord> startNewHandoff(const QString &memberId);
    bool blockWithToast(const QString &text, std::chrono::milliseconds duration);
    bool stillFor(const QString &memberId) const;

    HandoffHost &m_host;
    HandoffResumeTarget &m_resumeTarget;
    std::optional<PendingHandoffRecord> m_record;
    bool m_checkRunning = false;
};

} // namespace kavnir
