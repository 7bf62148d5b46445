/*
 * Holds the one open watch viewer and leads the spectating page through opening, closing and
 * leaving for the stream. The closing flows are coroutines that reach back through the callbacks
 * of pageHost: one marks the close as in progress, one asks whether the shell is gone, and one
 * returns to the main page and drops the viewer. While a close is in progress, opening a viewer
 * and starting another way out are refused. State is updated before changed() is emitted, so that
 * QML reads the new values.
 */
#include "watch/watchbinding.h"

#include "common/logcategories.h"
#include "common/shellport.h"
#include "seat/seatsession.h"

namespace kavnir {

namespace {

// The page's buttons have nobody awaiting their flow: a failure is logged here rather
// than lost.
QCoro::Task<> logFailureOf(QCoro::Task<> flow, const char *what)
{
    // flow is a by-value parameter, so the coroutine frame owns it across the suspension.
    try {
        co_await std::move(flow);
    } catch (const std::exception &error) {
        qCWarning(lcWatch) << what << "failed:" << error.what();
    }
}

// Drops the bool, so that the flow has the result type logFailureOf takes.
QCoro::Task<> leaveIgnoringRefusal(QCoro::Task<bool> leaving)
{
    co_await std::move(leaving);
}

} // namespace

WatchBinding::WatchBinding(SeatSession &seat, ShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_shell(shell)
{}

WatchBinding::~WatchBinding()
{
    // The viewer is a child of parent(), not of this binding, so it is not destroyed along with it
    // and has to be disposed here. The QPointer is null if the viewer went first.
    if (m_viewport)
        m_viewport->disposeWatchViewport();
}

bool WatchBinding::isReopenAllowed() const
{
    // The seat's current session decides, not m_session: reopening concerns the live session,
    // whichever one the viewer was opened for.
    const std::shared_ptr<ServiceSession> &live = m_seat.currentSession().session;
    return !m_closeInProgress && m_reopen && live && !live->programExit1Pending && live->canReopen;
}

WatchViewportController *WatchBinding::openWatchViewer(WatchGrantProvider provider,
                                                       const QString &seatHost, int seatPort,
                                                       std::shared_ptr<ServiceSession> session,
                                                       WatchSettings settings,
                                                       WatchViewportListener listener)
{
    if (m_viewport || m_closeInProgress)
        return nullptr;
    auto client = std::make_shared<WatchFrameClient>(std::move(provider), seatHost, seatPort);
    m_viewport = new WatchViewportController(client, settings, std::move(listener), parent());
    // Viewer, session and spectating flag are all set before changed(), so that a listener never
    // sees the page without its viewer. Frames start last.
    m_session = std::move(session);
    m_spectating = true;
    Q_EMIT changed();
    m_shell.refresh();
    m_viewport->startWatchViewport();
    return m_viewport;
}

void WatchBinding::closeSpectating()
{
    if (!m_viewport || !isCloseAllowed())
        return;
    QCoro::Task<> closing = closeWatchSpectating(m_viewport, sessionForRevoke(), pageHost());
    // QCoro runs a coroutine at once up to its first suspension and lets it finish after its task
    // object is dropped, so the flow outlives this scope.
    [[maybe_unused]] auto owned = logFailureOf(std::move(closing), "closing the spectating page");
}

void WatchBinding::leaveForStream()
{
    if (!m_viewport || !isReopenAllowed())
        return;
    QCoro::Task<bool> leaving = leaveWatchForStream(m_viewport, sessionForRevoke(), pageHost(),
                                                    m_closeInProgress, m_reopen);
    QCoro::Task<> flow = leaveIgnoringRefusal(std::move(leaving));
    [[maybe_unused]] auto owned = logFailureOf(std::move(flow), "leaving for the stream");
}

void WatchBinding::closeWatchViewer()
{
    // showMainPage, reachable through the page host, clears m_viewport; the copy keeps the viewer
    // at hand for the check below.
    const QPointer<WatchViewportController> viewport = m_viewport;
    // The qualifier is needed: unqualified, the name would find this member, which takes no
    // arguments.
    kavnir::closeWatchViewer(viewport, pageHost());
    // Going away, there is no next frame to wait for.
    if (viewport && !m_shell.isMounted())
        viewport->disposeWatchViewport();
}

void WatchBinding::setReopenRemoteScreen(ReopenRemoteScreen reopen)
{
    m_reopen = std::move(reopen);
    Q_EMIT changed();
}

std::shared_ptr<ServiceSession> WatchBinding::sessionForRevoke() const
{
    // The session given on opening wins; the live one stands in when none was given. The result
    // can still be null.
    return m_session ? m_session : m_seat.currentSession().session;
}

bool WatchBinding::viewerSessionHasExitPending() const
{
    const std::shared_ptr<ServiceSession> session = sessionForRevoke();
    return session && session->programExit1Pending;
}

void WatchBinding::shellChanged()
{
    // Whichever flow records program exit 1, the viewer closes with it: the seat's picture
    // is no longer the member's to watch.
    if (m_viewport && !m_closeInProgress && viewerSessionHasExitPending()) {
        // changed() is not emitted on this path directly; the page host's callbacks emit it when
        // they run.
        closeWatchViewer();
        return;
    }
    Q_EMIT changed();
}

void WatchBinding::setCloseInProgress(bool inProgress)
{
    m_closeInProgress = inProgress;
    Q_EMIT changed();
    if (m_shell.isMounted())
        m_shell.refresh();
}

void WatchBinding::showMainPage()
{
    // Copied before the member is cleared, for the deletion at the end.
    const QPointer<WatchViewportController> viewport = m_viewport;
    m_spectating = false;
    m_viewport.clear();
    m_session.reset();
    // Set directly and not through setCloseInProgress, so that the whole reset is announced by a
    // single changed().
    m_closeInProgress = false;
    Q_EMIT changed();
    if (m_shell.isMounted())
        m_shell.refresh();
    // Released once the page that drew from it is gone; its destructor disposes it.
    if (viewport)
        viewport->deleteLater();
}

WatchPageHost WatchBinding::pageHost()
{
    // The flows call back after their awaits: by then the binding may be gone.
    const QPointer<WatchBinding> self(this);
    // Each callback checks self first. A binding that is gone counts as an unmounted shell, and
    // the other two callbacks then do nothing.
    return WatchPageHost{[self](bool inProgress) {
                             if (self)
                                 self->setCloseInProgress(inProgress);
                         },
                         [self] { return !self || !self->m_shell.isMounted(); },
                         [self] {
                             if (self)
                                 self->showMainPage();
                         }};
}

} // namespace kavnir
