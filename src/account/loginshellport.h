#pragma once

#include "account/memberstate.h"
#include "common/launcherview.h"

#include <QString>

#include <chrono>

namespace kavnir {

// The one way the member's login reaches the shell around it: whether the window still
// stands, the member it fills and empties, and the few things only the shell can show or
// decide.
class LoginShellPort
{
public:
    virtual ~LoginShellPort() = default;

    // Still showing its window; a flow that finds it unmounted drops its result.
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;

    virtual const MemberState &member() const = 0;
    virtual void setMember(MemberState member) = 0;
    // Tells the shell's own views that something they derive from the login changed.
    virtual void loginChanged() = 0;
    virtual void setViewIndex(LauncherView::Page page) = 0;
    // "|" separates the lines of both. An empty accent is the toast's default look.
    virtual void showToast(const QString &text, std::chrono::milliseconds duration,
                           const QString &accentColour = {}) = 0;
    virtual void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                  const QString &title) = 0;
    // Starts the routing after a successful login with its own lifetime plan.
    virtual void startRoutingAfterLogin() = 0;

    // True when nothing that a logout would cut short is running (spectating page,
    // logout, post-login routing, parked check, resume, parked-lobby end, park
    // preparation, wait-queue cancel, connect) and the program is not exiting.
    virtual bool isIdleForLogout() const = 0;
    // Closes the spectating viewer if one is open and raises the resume generation, so a
    // late resume completion is dropped.
    virtual void closeViewerAndDropResume() = 0;
    virtual void setLogoutInProgress(bool inProgress) = 0;
};

} // namespace kavnir
