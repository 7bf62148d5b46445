#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace kavnir {

class WatchViewportController;

// Revokes the watch right on the service: true when the service confirmed it, or when
// the session never had a session key. Failures answer false; never retried.
QCoro::Task<bool> revokeWatchGrant(std::shared_ptr<ServiceSession> session);

// What leaving the spectating page needs from the shell that shows it.
struct WatchPageHost
{
    // Sets or clears "watch close in progress" and rebuilds the screens.
    std::function<void(bool)> setCloseInProgress;
    // True once the window is gone.
    std::function<bool()> isScreenGone;
    // Back to the main page: page index 0, no viewport controller, no watch session, close
    // in progress cleared, screens rebuilt.
    std::function<void()> showMainPage;
};

// The "관전 닫기" button: close the viewer, revoke the right (waiting at most 3 s),
// record the close, and return to the main page. The seat session and its billing go on.
QCoro::Task<> closeWatchSpectating(QPointer<WatchViewportController> viewport,
                                   std::shared_ptr<ServiceSession> session, WatchPageHost host);

// The "스트리밍 화면 열기" button: refused while a close runs or a frame request is in
// flight; otherwise close the viewer, revoke the right (waiting at most 3 s), return to
// the main page and reopen the remote screen. Writes no ledger entry. False when refused.
QCoro::Task<bool> leaveWatchForStream(QPointer<WatchViewportController> viewport,
                                      std::shared_ptr<ServiceSession> session, WatchPageHost host,
                                      bool closeInProgress,
                                      std::function<QCoro::Task<>()> reopenRemoteScreen);

// Closes a viewer without revoking (the service ended the session, program exit 1 was
// recorded, logout).
void closeWatchViewer(QPointer<WatchViewportController> viewport, const WatchPageHost &host);

} // namespace kavnir
