#pragma once

#include "seat/enginefailureport.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace kavnir {
class EngineSupervisor;
}

namespace kavnir::test {

// A seat session for the engine failure flow that records what the flow asked of it, in
// order. The attempt state is set by the test; `live` is the session it holds.
class FakeEngineFailurePort : public EngineFailurePort
{
public:
    FakeEngineFailurePort();

    QObject *lifetimeObject() override { return m_lifetime.get(); }
    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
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

    // Ends the lifetime object, as a closed window would.
    void vanish() { m_lifetime.reset(); }

    std::shared_ptr<ServiceSession> live;
    EngineFailureAttempt state;
    bool mounted = true;
    bool exiting = false;
    // When set, stopEngine stops this supervisor's connector.
    EngineSupervisor *supervisor = nullptr;

    QStringList calls;
    int shownCode = 0;
    QString shownMessage;
    QString shownDetail;
    QString keptViewText;
    int remoteClosedCode = 0;
    QString remoteClosedText;
    int remoteClosedCount = 0;
    QString alternateSeatKey;
    QString toastText;

private:
    std::unique_ptr<QObject> m_lifetime;
};

} // namespace kavnir::test
