#include "controller/sessionpagebinding.h"

#include "common/launchererror.h"
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"
#include "seat/connectflow.h"
#include "service/memberprofile.h"

#include <QColor>

namespace kavnir {

SessionPageBinding::SessionPageBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{}

ConnectionScreenView SessionPageBinding::view() const
{
    const ConnectionScreenState &screen = m_controller.m_connection;
    ConnectionScreenInputs inputs;
    inputs.screen = &screen;
    if (screen.errorCode != 0) {
        inputs.supportCode = supportCodeForLegacyCode(screen.errorCode, screen.errorMessage);
        inputs.shortLabel = engineFailureShortLabel(screen.errorCode);
    }
    return buildConnectionScreenView(inputs);
}

void SessionPageBinding::startConnect()
{
    SessionHost *host = this;
    showFailureAsToast(QPointer<LauncherController>(&m_controller),
                       m_controller.runUnderBusyLock([host]() { return runConnectFlow(host); }));
}

void SessionPageBinding::backToLobby()
{
    // Only an attempt that no longer runs leaves its screen; a live seat keeps it.
    const CurrentSessionState &session = m_controller.m_session;
    if (session.connecting || session.hasSession)
        return;
    m_controller.setViewIndex(1);
}

QObject *SessionPageBinding::lifetimeObject()
{
    return this;
}

bool SessionPageBinding::isMounted() const
{
    return m_controller.isMounted();
}

bool SessionPageBinding::isExiting() const
{
    return m_controller.m_exit.exiting;
}

bool SessionPageBinding::isLoggedIn() const
{
    return m_controller.isLoggedIn();
}

CurrentSessionState &SessionPageBinding::currentSession()
{
    return m_controller.m_session;
}

ConnectionScreenState &SessionPageBinding::connectionScreen()
{
    return m_controller.m_connection;
}

HeartbeatState &SessionPageBinding::heartbeat()
{
    return m_controller.m_heartbeat;
}

BilledTimeState &SessionPageBinding::billedTime()
{
    return m_controller.m_billedTime;
}

MemberState &SessionPageBinding::member()
{
    return m_controller.m_member;
}

BusyState &SessionPageBinding::busy()
{
    return m_controller.m_busy;
}

const MemberProfile &SessionPageBinding::memberProfile() const
{
    return kavnir::memberProfile();
}

int SessionPageBinding::streamingPreset() const
{
    return m_controller.streamingPreset();
}

EngineSupervisor &SessionPageBinding::supervisor()
{
    return m_supervisor ? *m_supervisor : EngineSupervisor::instance();
}

void SessionPageBinding::rebuild()
{
    m_controller.rebuild();
}

void SessionPageBinding::setViewIndex(int index)
{
    m_controller.setViewIndex(index);
}

void SessionPageBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    m_controller.notifier()->showToast(text, duration);
}

void SessionPageBinding::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                          const QString &title)
{
    // Nobody waits for it to close.
    m_controller.notifier()->showTimedMessage(text, duration, title);
}

void SessionPageBinding::showAccentToast(const QString &text, std::chrono::milliseconds duration,
                                         const QString &accentColour)
{
    if (accentColour.isEmpty())
        m_controller.notifier()->showToast(text, duration);
    else
        m_controller.notifier()->showToast(text, duration, QColor::fromString(accentColour));
}

void SessionPageBinding::bringWindowToFront()
{
    m_controller.bringWindowToFront();
}

} // namespace kavnir
