#pragma once

#include "engine/enginesupervisor.h"
#include "seat/sessionhost.h"
#include "ui/connectionscreenview.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kavnir {

class LauncherController;

// The controller's face towards the connection screen and the seat-session flows: what
// the screen binds to and the SessionHost the connect, engine, billing and heartbeat
// flows run against. It lives inside the controller and reaches its state directly.
class SessionPageBinding : public QObject, public SessionHost
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(kavnir::ConnectionScreenView view READ view NOTIFY changed)

public:
    explicit SessionPageBinding(LauncherController &controller);

    ConnectionScreenView view() const;

    // The lobby's connect button.
    void startConnect();
    Q_INVOKABLE void backToLobby();

    // The connector is looked for beside the launcher unless another supervisor is
    // handed in (tests point it at a folder of their own); none returns to the
    // program's own.
    void useSupervisor(EngineSupervisor *supervisor) { m_supervisor = supervisor; }

    // SessionHost.
    QObject *lifetimeObject() override;
    bool isMounted() const override;
    bool isExiting() const override;
    bool isLoggedIn() const override;
    CurrentSessionState &currentSession() override;
    ConnectionScreenState &connectionScreen() override;
    HeartbeatState &heartbeat() override;
    BilledTimeState &billedTime() override;
    MemberState &member() override;
    BusyState &busy() override;
    const MemberProfile &memberProfile() const override;
    int streamingPreset() const override;
    EngineSupervisor &supervisor() override;
    void rebuild() override;
    void setViewIndex(int index) override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title) override;
    void showAccentToast(const QString &text, std::chrono::milliseconds duration,
                         const QString &accentColour) override;
    void bringWindowToFront() override;

Q_SIGNALS:
    void changed();

private:
    LauncherController &m_controller;
    QPointer<EngineSupervisor> m_supervisor;
};

} // namespace kavnir
