/*
 * Ends the session with the service and, when the user is leaving, closes the program afterwards.
 * The exit buttons meet in exitProgramFlow, which confirms, ends the session, cleans up the parked
 * ticket and finishes in flushAndExit. Logout and the window's close button share the retrying end
 * request, endWithRetry, but not that flow. The controller's exiting flag is raised before the end
 * request and lowered again if the end stays unconfirmed or the clean-up fails. The flows hold a
 * QPointer and test it after each wait that they follow with further work on this object.
 */
#include "controller/sessionendbinding.h"

#include "common/logcategories.h"
#include "common/programexit.h"
#include "continuity/exitintentstartresend.h"
#include "continuity/parkedartifactcleanup.h"
#include "controller/exitfailuretexts.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowmanager.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"

#include <QWindow>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

// How long an exit waits for the ledger's daily file before it goes anyway.
constexpr std::chrono::milliseconds ledgerFlushLimit = 3000ms;

// A flow started from a button has nobody awaiting it: its failure is logged here.
QCoro::Task<> logFailureOf(QCoro::Task<> task, const char *what)
{
    // Callers drop the returned task; a QCoro task starts at once and runs on without its handle.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcController) << what << "failed:" << error.what();
    }
}

} // namespace

// The resender gets a function that returns the store, not the store itself, so constructing this
// object does not open it.
SessionEndBinding::SessionEndBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_resender([this]() -> RecoveryStore & { return store(); },
                 [this] { m_controller.rebuild(); })
    , m_processExit([](int code) { requestProgramExit(code); })
{
    // The seat only borrows this pointer; the destructor takes it back, so the seat must still
    // exist at that time.
    m_controller.m_seat.setExitIntentResender(&m_resender);
}

SessionEndBinding::~SessionEndBinding()
{
    // Resends stop first, while the store and the controller that their callbacks use are still
    // there.
    m_resender.stopAll();
    m_controller.m_seat.setExitIntentResender(nullptr);
}

// Opened at the first call and kept, so the resender and the resend at start work on the same
// store.
RecoveryStore &SessionEndBinding::store()
{
    if (!m_store)
        m_store.emplace(openRecoveryStore());
    return *m_store;
}

ConnectBlockers SessionEndBinding::connectBlockers() const
{
    ConnectBlockers blockers;
    blockers.exitRecordPendingOrChecking = m_resender.blocksNewSeats();
    return blockers;
}

// Returns without waiting for the resend. The resender goes along as a QPointer, so the flow can
// tell when it is gone.
void SessionEndBinding::resendStoredExitIntentOnStart()
{
    logFailureOf(
        kavnir::resendStoredExitIntentOnStart([this]() -> RecoveryStore & { return store(); },
                                              QPointer<ExitIntentResender>(&m_resender)),
        "program-exit resend at start");
}

EndRetryPort SessionEndBinding::retryPort()
{
    LauncherController *c = &m_controller;
    EndRetryPort port;
    // The callbacks below capture raw pointers and are valid only while this object lives, which
    // is why it is handed over as the port's lifetime.
    port.lifetime = this;
    port.screenExists = [c] {
        return c->m_mounted;
    };
    port.endInProgress = [c] {
        return c->m_programExit.sessionEndInProgress;
    };
    // This flag is shared: while it is set, exitProgramFlow drops new exits and the window's close
    // action sees a session end running.
    port.setEndInProgress = [c](bool running) {
        c->m_programExit.sessionEndInProgress = running;
    };
    port.refresh = [c] {
        c->rebuild();
    };
    port.minimiseWindow = [c] {
        if (c->m_window)
            c->m_window->showMinimized();
    };
    port.bringWindowToFront = [c] {
        c->bringWindowToFront();
    };
    port.exitRecordExists = [this] {
        return m_resender.state().recordPending;
    };
    port.askRetry = [this](EndRetryQuestion question) {
        return askRetry(QPointer<SessionEndBinding>(this), std::move(question));
    };
    return port;
}

QCoro::Task<bool> SessionEndBinding::askRetry(QPointer<SessionEndBinding> self,
                                              EndRetryQuestion question)
{
    // The same modal question every exit asks, so that it never stands beside another.
    ExitQuestion asked;
    asked.title = question.title;
    asked.question = question.message;
    asked.summary = question.subText;
    asked.yesLabel = question.yesText;
    self->m_retryQuestionOpen = true;
    Q_EMIT self->changed();
    QCoro::Task<bool> asking = self->m_controller.m_exitConfirmation.showExitConfirmation(asked);
    const bool yes = co_await std::move(asking);
    // If the binding vanished during the question, the answer counts as no, so no retry is asked
    // for on its behalf.
    if (!self)
        co_return false;
    self->m_retryQuestionOpen = false;
    Q_EMIT self->changed();
    co_return yes;
}

QCoro::Task<bool> SessionEndBinding::endWithRetry(QString label, QString detail, QString endKind,
                                                  int exitCode, bool exitIntent)
{
    SeatSession *seat = &m_controller.m_seat;
    // The arguments are captured by value, so each attempt sends the same end request, with the
    // same kind, code and exit intent.
    auto action = [seat, detail, endKind, exitCode, exitIntent]() {
        return seat->end(detail, endKind, exitCode, exitIntent);
    };
    QCoro::Task<bool> run = runEndRequestWithRetry(retryPort(), action, label);
    co_return co_await std::move(run);
}

// For buttons, which cannot wait. A caller that must hold something until the exit is done, such
// as the busy lock, awaits exitProgram instead.
void SessionEndBinding::exitProgramFully(const QString &reason, const QString &endKind,
                                         int legacyCode, bool skipConfirmation)
{
    logFailureOf(exitProgram(reason, endKind, legacyCode, skipConfirmation), "program exit");
}

// Hands over to a static coroutine with owned strings and a QPointer, so the flow can outlive this
// object without reading a dangling this.
QCoro::Task<> SessionEndBinding::exitProgram(QString reason, QString endKind, int legacyCode,
                                             bool skipConfirmation)
{
    return exitProgramFlow(QPointer<SessionEndBinding>(this), std::move(reason), std::move(endKind),
                           legacyCode, skipConfirmation);
}

void SessionEndBinding::exitConnectedProgram()
{
    exitProgramFully(u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, u"normal"_qs, 0);
}

void SessionEndBinding::exitFromReassignment()
{
    // An empty text means that there is no reassignment notice to leave from, so the call does
    // nothing.
    if (m_controller.m_seat.connectionScreen().reassignmentText.isEmpty())
        return;
    exitProgramFully(u"다른 좌석 재배정 안내 화면에서 프로그램 종료"_qs, u"window_close"_qs, 0);
}

QCoro::Task<> SessionEndBinding::exitProgramFlow(QPointer<SessionEndBinding> self, QString reason,
                                                 QString endKind, int legacyCode,
                                                 bool skipConfirmation)
{
    const LauncherController &c = self->m_controller;
    // A request that arrives at a bad moment is dropped, not queued: while spectating, while a
    // confirmation is open, or while an end or exit already runs.
    if (c.m_views.spectatingPageIndex != LauncherView::Workspace ||
        self->m_exitConfirmationRunning || c.m_programExit.sessionEndInProgress || c.m_exit.exiting)
        co_return;
    QCoro::Task<bool> asking = confirmExit(self, skipConfirmation);
    const bool yes = co_await std::move(asking);
    // The window's close button may have started an exit during the question, so exiting is tested
    // once more.
    if (!self || !yes || self->m_controller.m_exit.exiting)
        co_return;
    co_await endAndExit(self, std::move(reason), std::move(endKind), legacyCode);
}

QCoro::Task<bool> SessionEndBinding::confirmExit(QPointer<SessionEndBinding> self,
                                                 bool skipConfirmation)
{
    if (skipConfirmation)
        co_return true;
    self->m_exitConfirmationRunning = true;
    bool yes = false;
    // The exception waits until the running flag is cleared; otherwise exitProgramFlow would
    // refuse every later exit.
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> asking = self->m_controller.m_exitConfirmation.confirmFullExit();
        yes = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->m_exitConfirmationRunning = false;
    if (failure)
        std::rethrow_exception(failure);
    // A yes counts only if the binding is still there to act on it.
    co_return yes &&self;
}

QCoro::Task<> SessionEndBinding::endAndExit(QPointer<SessionEndBinding> self, QString reason,
                                            QString endKind, int legacyCode)
{
    LauncherController &c = self->m_controller;
    const ServiceSession *session = c.m_seat.currentSession().session.get();
    const std::optional<QString> sessionKey = session ? session->sessionKey : std::nullopt;
    c.m_exit.exiting = true;
    std::optional<int> code;
    // Zero means no code: exitConnectedProgram passes 0 and its ledger entry has none. Other
    // values are mapped to a support code for the ledger, while the end request below gets the
    // legacy code unchanged.
    if (legacyCode != 0)
        code = c.m_seat.supportCodeForLegacyCode(legacyCode, reason);
    logSessionEvent(u"APP_EXIT"_qs, u"고객이 접속기 완전 종료를 확인함"_qs, reason, code,
                    SessionEventLevel::system);
    c.rebuild();

    // The reason serves as both the retry label and the detail. The final true marks the end as an
    // exit intent.
    QCoro::Task<bool> ending = self->endWithRetry(reason, reason, endKind, legacyCode, true);
    const bool confirmed = co_await std::move(ending);
    if (!self)
        co_return;
    if (!confirmed) {
        self->reportEndFailure(u"접속 종료 중 서버 응답 미확인"_qs, unconfirmedExitMessage());
        co_return;
    }
    LauncherController &after = self->m_controller;
    CurrentSessionState &current = after.m_seat.currentSession();
    // Without a key from the session, the last ended key is used. If sessionKey is empty and the
    // last ended key is "A", the clean-up below runs for "A". The last key is read after the wait,
    // so a value set during the end is seen.
    const std::optional<QString> endedKey = sessionKey ? sessionKey : current.lastEndedSessionKey;
    current.lastEndedSessionKey = endedKey;
    // A failed clean-up stops the exit even though the service has confirmed the end, so the
    // success entry below is written only when both steps went through.
    if (!cleanUpParkedArtifactAfterEnd(after.m_continuity, endedKey,
                                       [&after] { after.rebuild(); })) {
        self->reportEndFailure(u"접속 종료 후 복구 정보 정리 필요"_qs,
                               parkedCleanUpFailedMessage());
        co_return;
    }
    logSessionEvent(u"APP_EXIT"_qs, u"서버 세션과 원격 엔진 정리 완료"_qs, QString(), std::nullopt,
                    SessionEventLevel::success);
    self->hideFlushAndExit();
}

// Exiting is lowered before the rebuild; left set, it would make exitProgramFlow and the window's
// close button ignore the user's next try.
void SessionEndBinding::reportEndFailure(const QString &title, const QString &message)
{
    m_controller.m_exit.exiting = false;
    m_controller.m_seat.reportSessionEndFailure(title, message);
    m_controller.rebuild();
}

std::shared_ptr<ServiceSession> SessionEndBinding::liveSession() const
{
    return m_controller.m_seat.currentSession().session;
}

// Compares the objects, not their keys. Two null pointers match, so a call with no session on
// either side still goes through endWithRetry.
QCoro::Task<bool> SessionEndBinding::endForLogout(std::shared_ptr<ServiceSession> session,
                                                  QString label, QString reason, QString endKind)
{
    // A session that is no longer the live one was ended by whoever replaced it.
    if (m_controller.m_seat.currentSession().session != session)
        return []() -> QCoro::Task<bool> {
            // This function is no coroutine itself, so a small one supplies the finished task;
            // true stands for a confirmed end.
            co_return true;
        }();
    return endWithRetry(std::move(label), std::move(reason), std::move(endKind));
}

void SessionEndBinding::reportLogoutFailure(const QString &title, const QString &text)
{
    m_controller.m_seat.reportSessionEndFailure(title, text);
}

void SessionEndBinding::rememberEndedSession(const std::optional<QString> &sessionKey)
{
    m_controller.m_seat.currentSession().lastEndedSessionKey = sessionKey;
}

// False means that the clean-up failed and the caller has to deal with it; nothing is reported to
// the user here.
bool SessionEndBinding::cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey)
{
    LauncherController &c = m_controller;
    return cleanUpParkedArtifactAfterEnd(c.m_continuity, sessionKey, [&c] { c.rebuild(); });
}

void SessionEndBinding::forgetSessionViews()
{
    m_controller.m_seat.forgetViewsForLogout();
    m_controller.m_waitQueue.queue()->resetWaitQueue();
}

void SessionEndBinding::reconnectAfterServerEnd()
{
    LauncherController &c = m_controller;
    // Does nothing unless the server-ended notice is up, and also gives way to whichever flow
    // holds the busy lock.
    if (!c.m_seat.connectionScreen().serverEndedNotice || c.m_busy.lockHeld)
        return;
    // A kept seat's ticket is settled before a new seat is asked for.
    if (c.m_continuity.hasParkedTicket() || c.m_continuity.recoveryCleanUpOutstanding) {
        // Returns before the resets below, so this path neither clears the ended state nor asks
        // for a seat itself.
        c.m_parking.cleanUpBeforeNewConnect();
        return;
    }
    logSessionEvent(u"SESSION"_qs, u"서버 종료 후 새 접속 요청"_qs,
                    u"새 좌석 배정 흐름으로 전환"_qs, std::nullopt, SessionEventLevel::system);
    ConnectionScreenState &screen = c.m_seat.connectionScreen();
    // The traces of the ended session go before the new request: a leftover serverEnded would
    // still feed the close decision, and endAndExit could fall back on the old key.
    screen.serverEndedNotice = false;
    c.m_seat.currentSession().serverEnded = false;
    c.m_seat.currentSession().lastEndedSessionKey.reset();
    c.setViewIndex(LauncherView::Lobby);
    c.requestConnect();
}

void SessionEndBinding::exitAfterServerEnd()
{
    const ConnectionScreenState &screen = m_controller.m_seat.connectionScreen();
    // Guards against a late click: without the notice, serverEndedCode does not belong to a
    // current server end.
    if (!screen.serverEndedNotice)
        return;
    exitProgramFully(u"서버 종료 안내 화면에서 고객이 프로그램 종료를 선택함"_qs,
                     u"server_ended_exit"_qs, screen.serverEndedCode);
}

// Only starts the exit and may return while the ledger is still being written, so callers should
// do nothing more after it.
void SessionEndBinding::hideFlushAndExit()
{
    logFailureOf(flushAndExit(QPointer<SessionEndBinding>(this)), "exit");
}

QCoro::Task<> SessionEndBinding::flushAndExit(QPointer<SessionEndBinding> self)
{
    LauncherController &c = self->m_controller;
    // Set here as well, so that the wait below is covered whatever the caller did before.
    c.m_exit.exiting = true;
    if (c.m_window)
        c.m_window->hide();
    // The window is hidden first, so the user does not watch this wait. If the writes would need
    // 5000 ms, the wait gives up at 3000 ms, logs a warning and the program exits anyway.
    QCoro::Task<bool> flushing = waitForLedgerWrites(ledgerFlushLimit);
    if (!co_await std::move(flushing))
        qCWarning(lcController) << "ledger writes not finished before the exit";
    if (self)
        self->m_processExit(0);
}

} // namespace kavnir
