/*
 * Joins the release logic to the running seat: TransferRelease decides the order of the steps, and
 * this class carries them out as its TransferReleaseHost. It both owns the release object and
 * serves as its host, so the two live and end together. The control socket holds a plain pointer
 * to the release between construction and destruction of the binding.
 */
#pragma once

#include "continuity/transferrelease.h"
#include "continuity/transferreleasehost.h"

#include <QObject>

namespace kavnir {

class SeatSession;
class ControlSocketBinding;

// Lets the push control socket hand this computer's stream over to another computer:
// the release runs over the live seat session, its engine and its window.
class TransferReleaseBinding : public QObject, public TransferReleaseHost
{
    Q_OBJECT

public:
    TransferReleaseBinding(SeatSession &seat, ControlSocketBinding &socket,
                           QObject *parent = nullptr);
    ~TransferReleaseBinding() override;

    TransferRelease &release() { return m_release; }

    // TransferReleaseHost.
    bool isCurrentSession(const ServiceSession &session) const override;
    bool hasSessionEnded(const ServiceSession &session) const override;
    bool engineStopExpected() const override;
    void setEngineStopExpected(bool expected) override;
    bool isEngineRunning() const override;
    bool isMounted() const override;
    bool isExiting() const override;
    void cancelWatchdogAndHeartbeatTimers() override;
    QCoro::Task<bool> stopEngineProcess() override;
    void startHeartbeatAndControlSocket(std::shared_ptr<ServiceSession> session) override;
    void closeControlSocket() override;
    void dropCurrentSession() override;
    void setRemoteScreenClosed(bool closed) override;
    void resetRemainingTimeClock() override;
    void showLobbyInFront() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    void reportSessionEndFailure(const QString &title, const QString &message) override;

private:
    // Not owned; the host methods go through this reference for the whole life of the binding.
    SeatSession &m_seat;
    ControlSocketBinding &m_socket;
    // A value member that also has this object as QObject parent: it is destroyed before the
    // QObject base and leaves the child list by itself, so it is not deleted twice.
    TransferRelease m_release;
};

} // namespace kavnir
