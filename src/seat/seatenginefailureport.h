#pragma once

#include "engine/engineevent.h"
#include "seat/enginefailureport.h"

#include <memory>

namespace kavnir {

class SeatSession;

// The seat session as the engine failure handling sees it, for one failure: the flow's
// questions and steps mapped onto the seat session's state, timers and screens. It lives
// in the frame of the failure's handling, so it never outlives the flow that uses it;
// the flow touches it only while the seat session stands.
class SeatEngineFailurePort : public EngineFailurePort
{
public:
    SeatEngineFailurePort(SeatSession &seat, std::shared_ptr<ServiceSession> session,
                          EngineEvent event);

    QObject *lifetimeObject() override;
    bool isMounted() const override;
    bool isExiting() const override;
    EngineFailureAttempt attempt(const std::shared_ptr<ServiceSession> &session) const override;

    void beginFailureHandling() override;
    void clearFailureLatch() override;
    void setEngineStopInProgress(bool inProgress) override;
    QCoro::Task<bool> stopEngine() override;
    void bringWindowToFront() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;

    void startDetachedRefresh(const std::shared_ptr<ServiceSession> &session) override;
    int raiseRemoteClosedNotice(int legacyCode, const QString &text) override;
    void showKeptSessionView(const QString &statusText) override;

    void stopWatchingSession(const std::shared_ptr<ServiceSession> &session) override;
    void forgetEndedSession(const std::shared_ptr<ServiceSession> &session) override;
    void keepWatchingUnconfirmedEnd(const std::shared_ptr<ServiceSession> &session) override;
    void showConnectFailure(int legacyCode, const QString &message, const QString &detail) override;
    void startAlternateSeatCountdown(const QString &failedSessionKey) override;

    // A failed session key the countdown cannot use: the owner conflict is shown as the
    // ordinary failure it is, and the member connects again by hand. The failed session
    // is already ended on the service.
    void showOwnerConflictWithoutSeatSwitch();

private:
    SeatSession &m_seat;
    std::shared_ptr<ServiceSession> m_session;
    EngineEvent m_event;
};

} // namespace kavnir
