#include "watch/watchleave.h"

#include "common/boundedwait.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "service/servicetransport.h"
#include "watch/watchviewportcontroller.h"

#include <QTimer>

namespace kavnir {

namespace {

// The viewer goes after the frame that takes the page down, so the page never draws
// from a released controller.
void disposeAfterNextFrame(QPointer<WatchViewportController> viewport)
{
    if (!viewport)
        return;
    QTimer::singleShot(0, viewport.data(), [viewport] {
        if (viewport)
            viewport->disposeWatchViewport();
    });
}

// Waits for the revoke at most its limit; its answer and any failure are ignored.
QCoro::Task<> revokeWithin(std::shared_ptr<ServiceSession> session)
{
    try {
        auto bounded = awaitWithin(revokeWatchGrant(session), timings().watchRevokeWait);
        co_await std::move(bounded);
    } catch (...) {
    }
}

// The close and leave paths share everything but the ledger entry and the reopen: false
// when the window went away meanwhile and the viewer was released at once.
QCoro::Task<bool> closeAndRevoke(QPointer<WatchViewportController> viewport,
                                 std::shared_ptr<ServiceSession> session, WatchPageHost host,
                                 bool writeLedgerEntry)
{
    host.setCloseInProgress(true);
    if (viewport)
        viewport->closeWatchViewport();
    if (session)
        co_await revokeWithin(session);
    if (writeLedgerEntry) {
        logSessionEvent(u"WATCH"_qs, u"저트래픽 관전 닫힘"_qs,
                        u"사진 요청 중단 · 원격 사용 세션과 과금은 그대로 유지"_qs, std::nullopt,
                        SessionEventLevel::system);
    }
    if (host.isScreenGone()) {
        if (viewport)
            viewport->disposeWatchViewport();
        co_return false;
    }
    host.showMainPage();
    disposeAfterNextFrame(viewport);
    co_return true;
}

} // namespace

QCoro::Task<bool> revokeWatchGrant(std::shared_ptr<ServiceSession> session)
{
    session->watchGrantId.clear();
    if (!session->sessionKey || session->sessionKey->isEmpty())
        co_return true;
    const FormFields fields{{u"op"_qs, u"watch_revoke"_qs},
                            {u"session_key"_qs, *session->sessionKey}};
    try {
        const TransportResult result =
            co_await postSessionOp(session, fields, timings().watchRevokeOp);
        co_return result.isOk();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> closeWatchSpectating(QPointer<WatchViewportController> viewport,
                                   std::shared_ptr<ServiceSession> session, WatchPageHost host)
{
    co_await closeAndRevoke(viewport, session, host, true);
}

QCoro::Task<bool> leaveWatchForStream(QPointer<WatchViewportController> viewport,
                                      std::shared_ptr<ServiceSession> session, WatchPageHost host,
                                      bool closeInProgress,
                                      std::function<QCoro::Task<>()> reopenRemoteScreen)
{
    if (closeInProgress || !viewport || viewport->isRequestInFlight())
        co_return false;
    const bool pageRemains = co_await closeAndRevoke(viewport, session, host, false);
    if (pageRemains && reopenRemoteScreen) {
        QCoro::Task<> reopening = reopenRemoteScreen();
        co_await std::move(reopening);
    }
    co_return true;
}

void closeWatchViewer(QPointer<WatchViewportController> viewport, const WatchPageHost &host)
{
    if (viewport)
        viewport->closeWatchViewport();
    host.showMainPage();
    disposeAfterNextFrame(viewport);
}

} // namespace kavnir
