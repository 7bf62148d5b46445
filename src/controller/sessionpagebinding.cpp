/*
 * Turns the seat session's state into the view QML draws. Each screenChanged signal, and each
 * newly set source, builds a whole view and compares it with the stored one, and changed() goes
 * out only on a difference. The free functions at the end collect the view's inputs from the seat;
 * the error part and the remote-closed part are filled in only when the screen state calls for
 * them. The controls act on the seat session and leave m_view alone.
 */
#include "controller/sessionpagebinding.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "seat/connectflow.h"
#include "system/windowstimesync.h"
#include "ui/connectionpane.h"
#include "ui/lobbytexts.h"

#include <QPointer>

namespace kavnir {

// No source is set yet, so the first view takes the busy lock as free and parking as not offered.
SessionPageBinding::SessionPageBinding(SeatSession &seat, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_view(connectionScreenViewOf(seat))
{
    connect(&m_seat, &SeatSession::screenChanged, this, &SessionPageBinding::refresh);
}

void SessionPageBinding::setBusyLockSource(std::function<bool()> source)
{
    // The source is asked again on each refresh, but nothing here watches it: when its answer
    // changes without a screenChanged from the seat, someone has to call refresh().
    m_busyLockHeld = std::move(source);
    refresh();
}

void SessionPageBinding::setParkOfferedSource(std::function<bool()> source)
{
    m_parkOffered = std::move(source);
    refresh();
}

void SessionPageBinding::refresh()
{
    // Calling an empty std::function throws, so a source not yet set is tested first and counts as
    // false.
    ConnectionScreenView view = connectionScreenViewOf(
        m_seat, m_busyLockHeld && m_busyLockHeld(), m_parkOffered && m_parkOffered());
    if (view == m_view)
        return;
    m_view = std::move(view);
    Q_EMIT changed();
}

void SessionPageBinding::backToLobby()
{
    // A live seat keeps its screen, except a failed attempt whose end the service has not
    // confirmed: the member goes back to press connect, which repeats that end.
    const CurrentSessionState &session = m_seat.currentSession();
    // A running attempt blocks the way back even when failedAttemptEndUnconfirmed is set.
    if (session.connecting || (session.hasSession && !session.failedAttemptEndUnconfirmed))
        return;
    ConnectionScreenState &screen = m_seat.connectionScreen();
    // connectionScreenViewOf takes a nonzero code as a failure to describe, so one left here would
    // carry the old failure into later views.
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.errorDetail.clear();
    m_seat.setViewIndex(LauncherView::Lobby);
    m_seat.rebuild();
}

void SessionPageBinding::resyncClock()
{
    // The resync runs detached and may outlast the seat session, so the toast callback holds it
    // weakly and stays silent once it is gone.
    QPointer<SeatSession> seat(&m_seat);
    ClockResyncActions actions =
        defaultClockResyncActions([seat](const QString &text, std::chrono::milliseconds duration) {
            if (seat)
                seat->showToast(text, duration);
        });
    runDetached(resyncWindowsClock(QPointer<QObject>(this), std::move(actions)), lcSeat,
                "clock resync");
}

void SessionPageBinding::checkServerTime(bool elapsedMode)
{
    m_seat.checkServerTime(elapsedMode);
}

ConnectionScreenView connectionScreenViewOf(const SeatSession &seat, bool busyLockHeld,
                                           bool parkOffered)
{
    const ConnectionScreenState &screen = seat.connectionScreen();
    ConnectionScreenInputs inputs;
    // Borrowed, not copied: the inputs must not outlive the seat's screen state, and here they end
    // with this call.
    inputs.screen = &screen;
    if (screen.errorCode != 0) {
        inputs.supportCode = seat.supportCodeForLegacyCode(
            screen.errorCode, failureClassificationText(screen.errorMessage, screen.errorDetail));
        inputs.shortLabel = seat.engineFailureShortLabel(screen.errorCode);
    }
    if (screen.remoteClosedNotice)
        inputs.remoteClosed = remoteClosedInputsOf(seat, busyLockHeld, parkOffered);
    return buildConnectionScreenView(inputs);
}

RemoteClosedInputs remoteClosedInputsOf(const SeatSession &seat, bool busyLockHeld,
                                        bool parkOffered)
{
    const CurrentSessionState &current = seat.currentSession();
    const ConnectionScreenState &screen = seat.connectionScreen();
    const ServiceSession *session = current.session.get();
    RemoteClosedInputs inputs;
    // A session with programExit1Pending set is reported as absent, yet its health, billing and
    // canReopen are still passed on: such a session can give hasSession false and billing true.
    inputs.hasSession = session && !session->programExit1Pending;
    if (session)
        inputs.seatHealth = session->seatHealth;
    inputs.billing = session && session->billing;
    inputs.canReopen = session && session->canReopen;
    inputs.launchOptionsKnown = current.launchOptions.has_value();
    inputs.serverEnded = current.serverEnded;
    inputs.busyLockHeld = busyLockHeld;
    inputs.parkAllowed = parkOffered;
    // A QDateTime that was never set is invalid and goes on as nullopt, so the formatter can tell
    // "no time" from a real one.
    inputs.closeTimeText = formatLocalDateTime(
        screen.remoteClosedTime.isValid() ? std::optional(screen.remoteClosedTime) : std::nullopt);
    inputs.closeCount = screen.remoteClosedCount;
    inputs.screenStateText = screen.remoteClosedText;
    inputs.statusCode = screen.remoteClosedCode;
    return inputs;
}

bool isRemoteClosedNoticeShown(const ConnectionScreenState &screen)
{
    // The remoteClosedNotice flag alone does not decide: chooseConnectionPane weighs it with the
    // server-ended notice and the reassignment text.
    return chooseConnectionPane({screen.serverEndedNotice, screen.remoteClosedNotice,
                                 screen.reassignmentText}) == ConnectionPane::RemoteScreenClosed;
}

} // namespace kavnir
