#pragma once

#include "engine/enginesupervisor.h"
#include "seat/seatsession.h"
#include "seat/seatshellport.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace kavnir::test {

// The shell around a real seat session for the seat-session flows: plain member state,
// a supervisor on a folder of the test's choosing, and a record of what the flows
// asked it to show.
class FakeSeatShell : public SeatShellPort
{
public:
    explicit FakeSeatShell(const QString &connectorFolder);

    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
    bool isLoggedIn() const override { return loggedIn; }
    const MemberState &member() const override { return memberState; }
    void setRemainingMinutes(qint64 minutes) override { memberState.remainingMinutes = minutes; }
    void setGameMode(int mode) override { memberState.gameMode = mode; }
    void sessionChanged() override { ++rebuilds; }
    void setViewIndex(LauncherView::Page page) override { viewIndex = page; }
    void showToast(const QString &text, std::chrono::milliseconds, const QString &) override
    {
        toasts << text;
    }
    void showTimedMessage(const QString &text, std::chrono::milliseconds, const QString &) override
    {
        messages << text;
    }
    void bringWindowToFront() override { ++broughtToFront; }
    void exitProgramFully(const QString &, const QString &, int) override { ++fullExits; }

    bool mounted = true;
    bool exiting = false;
    bool loggedIn = true;
    MemberState memberState;
    std::unique_ptr<EngineSupervisor> engine;
    int rebuilds = 0;
    int viewIndex = 1;
    int broughtToFront = 0;
    int fullExits = 0;
    QStringList toasts;
    QStringList messages;
    // Last, so that it goes first: its flows reach into the shell.
    SeatSession seat;
};

} // namespace kavnir::test
