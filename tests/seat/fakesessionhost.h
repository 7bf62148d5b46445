/*
 * Implements the host interface over public fields. The state accessors return references to those
 * fields, so a test and the flows it drives read and write the same objects. Requests to show
 * something are counted or appended to lists, which a test can read afterwards.
 */
#pragma once

#include "engine/enginesupervisor.h"
#include "seat/sessionhost.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace kavnir::test {

// A controller stand-in for the seat-session flows: plain state, a supervisor on a
// folder of the test's choosing, and a record of what the flows asked it to show.
class FakeSessionHost : public QObject, public SessionHost
{
public:
    explicit FakeSessionHost(const QString &connectorFolder);

    // The host is itself the QObject, so work tied to this object ends with the host.
    QObject *lifetimeObject() override { return this; }
    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
    // Fixed, unlike mounted and exiting, which a test can switch through their fields.
    bool isLoggedIn() const override { return true; }
    CurrentSessionState &currentSession() override { return sessionState; }
    ConnectionScreenState &connectionScreen() override { return screen; }
    HeartbeatState &heartbeat() override { return heartbeatState; }
    BilledTimeState &billedTime() override { return clock; }
    MemberState &member() override { return memberState; }
    BusyState &busy() override { return busyState; }
    const MemberProfile &memberProfile() const override { return profile; }
    int streamingPreset() const override { return 7; }
    // Dereferences without a check, so engine must stay set while a flow may still ask for it.
    EngineSupervisor &supervisor() override { return *engine; }
    void rebuild() override { ++rebuilds; }
    void setViewIndex(int index) override { viewIndex = index; }
    // The duration is dropped. Texts stay in call order and repeats are kept.
    void showToast(const QString &text, std::chrono::milliseconds) override { toasts << text; }
    void showTimedMessage(const QString &text, std::chrono::milliseconds, const QString &) override
    {
        messages << text;
    }
    void bringWindowToFront() override { ++broughtToFront; }
    ConnectBlockers connectBlockers() const override { return blockers; }

    bool mounted = true;
    bool exiting = false;
    CurrentSessionState sessionState;
    ConnectionScreenState screen;
    HeartbeatState heartbeatState;
    BilledTimeState clock;
    MemberState memberState;
    BusyState busyState;
    MemberProfile profile;
    ConnectBlockers blockers;
    std::unique_ptr<EngineSupervisor> engine;
    int rebuilds = 0;
    int viewIndex = 1;
    int broughtToFront = 0;
    QStringList toasts;
    QStringList messages;
};

} // namespace kavnir::test
