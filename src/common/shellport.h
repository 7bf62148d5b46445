#pragma once

#include "common/launcherview.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace kavnir {

// The one way a flow reaches the shell around it: whether the window still stands, what
// else the shell is running, and the few things only the shell can show or do. The flows
// never see the controller itself.
class ShellPort
{
public:
    virtual ~ShellPort() = default;

    // --- The window -------------------------------------------------------------------
    // Still showing its window; a flow that finds it unmounted drops its result.
    virtual bool isMounted() const = 0;
    // The views derived from the shell's state redraw.
    virtual void refresh() = 0;
    virtual LauncherView::Page currentPage() const = 0;
    virtual void setViewIndex(LauncherView::Page page) = 0;
    // Restores, shows and focuses the window; failures are ignored.
    virtual void bringWindowToFront() = 0;
    virtual void minimiseWindow() = 0;
    virtual void hideWindow() = 0;
    // The close is no longer a question: the main window goes.
    virtual void closeWindow() = 0;

    // --- Messages ("|" separates their lines) ------------------------------------------
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;
    // Completes once the message has closed; nobody has to wait for it.
    virtual QCoro::Task<> showTimedMessage(QString text, std::chrono::milliseconds duration,
                                           QString title) = 0;

    // --- The program's exit -----------------------------------------------------------
    virtual bool isExiting() const = 0;
    // Set while an exit is on its way; cleared by a flow whose exit did not happen.
    virtual void setExiting(bool exiting) = 0;
    // Hides the window, waits a bounded time for the ledger's writes and ends the process.
    virtual void exitProgram() = 0;

    // --- What else the shell runs -----------------------------------------------------
    // An action holds the busy lock.
    virtual bool isBusy() const = 0;
    virtual bool isLogoutRunning() const = 0;
    virtual bool isLoginInFlight() const = 0;
    // The spectating page fills the window.
    virtual bool isSpectating() const = 0;
    // The spectating viewer is being closed with its right revoked.
    virtual bool isWatchClosing() const = 0;
    // An end of the member's session is on its way (a logout's, a close's or an exit's).
    virtual bool isEndingSession() const = 0;

    // --- Actions under the busy lock --------------------------------------------------
    // Runs `action` only while mounted and while no other action holds the lock; a
    // second action meanwhile is dropped, an error releases the lock and is passed on.
    virtual QCoro::Task<> runUnderBusyLock(std::function<QCoro::Task<>()> action) = 0;
    // The same, started for the member: its failure is shown as a toast.
    virtual void startUnderBusyLock(std::function<QCoro::Task<>()> action) = 0;
    // The lobby's connect.
    virtual void requestConnect() = 0;
};

} // namespace kavnir
