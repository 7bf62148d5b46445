#pragma once

#include "account/memberstate.h"
#include "common/launcherview.h"

#include <QString>

#include <chrono>

namespace kavnir {

// The one way the seat session reaches the shell around it: whether the window still
// stands, the member it serves, and the few things only the shell can show or do.
class SeatShellPort
{
public:
    virtual ~SeatShellPort() = default;

    // Still showing its window ("the screen exists").
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;
    virtual bool isLoggedIn() const = 0;

    virtual const MemberState &member() const = 0;
    // Negative counts arrive as 0.
    virtual void setRemainingMinutes(qint64 minutes) = 0;
    virtual void setGameMode(int mode) = 0;

    // Tells the shell's own views that something they derive from the session changed.
    virtual void sessionChanged() = 0;
    virtual void setViewIndex(LauncherView::Page page) = 0;
    // "|" separates the lines of both. An empty accent is the toast's default look.
    virtual void showToast(const QString &text, std::chrono::milliseconds duration,
                           const QString &accentColour = {}) = 0;
    virtual void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                  const QString &title) = 0;
    // Restores, shows and focuses the window; failures are ignored.
    virtual void bringWindowToFront() = 0;
    // Program exit of the first kind, without asking.
    virtual void exitProgramFully(const QString &detail, const QString &endKind, int exitCode) = 0;
    // Closes the spectating viewer without revoking its right; a shell without one has
    // nothing to close.
    virtual void closeWatchViewer() {}
};

} // namespace kavnir
