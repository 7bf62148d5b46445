#pragma once

#include "seat/waitqueueoperations.h"

#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

class RecoveryStore;

// What the wait queue needs of the shell around it. The queue keeps its own state; it
// reads the few facts it does not own and asks for the few things only the shell can
// do through here.
class WaitQueuePort
{
public:
    virtual ~WaitQueuePort() = default;

    // The launcher's window is still up.
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;
    // The logged-in member's identity; none while nobody is logged in.
    virtual std::optional<QueueCredentials> credentials() const = 0;
    // A seat session is live (connecting or connected): no status requests meanwhile.
    virtual bool hasLiveSession() const = 0;
    // A kept seat outranks any reservation found after login.
    virtual bool hasParkedTicket() const = 0;
    // Made on first use; throws when this computer offers no place for it.
    virtual const RecoveryStore &recoveryStore() = 0;

    // Shows the lobby (view 1) and forgets the live session and the connecting flag.
    virtual void showLobby() = 0;
    // "|" separates the lines.
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;
    // The screens redraw from the state.
    virtual void rebuild() = 0;
    // Marks the program as exiting and clears the connecting flag.
    virtual void beginProgramExit() = 0;
    // Destroys the main window, which ends the program.
    virtual void destroyMainWindow() = 0;
};

} // namespace kavnir
