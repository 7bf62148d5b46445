/*
 * Carries an end the member asks for from the button to the exit of the process. exitProgramFlow
 * asks through confirmExit, endAndExit then sends the end with retries, settles the parked ticket
 * and hands over to flushAndExit; a failed end or clean-up goes to reportEndFailure and the
 * launcher stays open. Logout shares endWithRetry but not the exit. The flows that wait on the
 * member or the service are static and hold a QPointer, because this object can be destroyed while
 * they are suspended.
 */
#include "seat/sessionendbinding.h"

#include "common/exitquestionport.h"
#include "common/logcategories.h"
#include "common/programexit.h"
#include "common/shellport.h"
#include "continuity/continuity.h"
#include "continuity/exitintentstartresend.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "seat/exitfailuretexts.h"
#include "seat/seatsession.h"


namespace kavnir {

namespace {

using namespace std::chrono_literals;

// How long an exit waits for the ledger's daily file before it goes anyway.
constexpr std::chrono::milliseconds ledgerFlushLimit = 3000ms;

// A flow started from a button has nobody awaiting it: its failure is logged here.
QCoro::Task<> logFailureOf(QCoro::Task<> task, const char *what)
{
    // The await sits inside the try, so an exception thrown after the task was suspended is caught
    // too, not just one from its first stretch.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcController) << what << "failed:" << error.what();
    }
}

} // namespace

// The resender gets the store through a callback, so construction opens nothing. m_store is
// declared before m_resender and is therefore destroyed after it.
SessionEndBinding::SessionEndBinding(Ports ports, QObject *parent)
    : QObject(parent)
    , m_seat(ports.seat)
    , m_continuity(ports.continuity)
    , m_shell(ports.shell)
    , m_questions(ports.questions)
    , m_cleanUpParkedBeforeConnect(std::move(ports.cleanUpParkedBeforeConnect))
    , m_forgetWaitQueue(std::move(ports.forgetWaitQueue))
    , m_resender([this]() -> RecoveryStore & { return store(); }, [this] { m_shell.refresh(); })
    , m_processExit([](int code) { requestProgramExit(code); })
{
    // The seat only borrows this pointer to a member, so the destructor has to take it back.
    m_seat.setExitIntentResender(&m_resender);
}

SessionEndBinding::~SessionEndBinding()
{
    // The loops stop while m_store and m_shell can still be used by the resender's callbacks.
    m_resender.stopAll();
    m_seat.setExitIntentResender(nullptr);
}

RecoveryStore &SessionEndBinding::store()
{
    // Opened on first use and kept. If opening throws, m_store stays empty and the next call tries
    // again.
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

void SessionEndBinding::resendStoredExitIntentOnStart()
{
    logFailureOf(
        kavnir::resendStoredExitIntentOnStart([this]() -> RecoveryStore & { return store(); },
                                              QPointer<ExitIntentResender>(&m_resender)),
        "program-exit resend at start");
}

EndRetryPort SessionEndBinding::retryPort()
{
    ShellPort *shell = &m_shell;
    EndRetryPort port;
    // Several callbacks below capture `this` and must not be called once this object is gone;
    // lifetime names the object they depend on.
    port.lifetime = this;
    port.screenExists = [shell] {
        return shell->isMounted();
    };
    port.endInProgress = [this] {
        return m_endInProgress;
    };
    port.setEndInProgress = [this](bool running) {
        m_endInProgress = running;
    };
    port.refresh = [shell] {
        shell->refresh();
    };
    port.minimiseWindow = [shell] {
        shell->minimiseWindow();
    };
    port.bringWindowToFront = [shell] {
        shell->bringWindowToFront();
    };
    // Read at the time of the call, not when the port is built, so a record saved by the running
    // end is seen.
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
    self->m_retryQuestionOpen = true;
    // Sent before the wait, so that a bound view learns of the question while it is open.
    Q_EMIT self->changed();
    QCoro::Task<bool> asking = self->m_questions.askExitQuestion(
        question.title, question.message, question.subText, question.yesText);
    const bool yes = co_await std::move(asking);
    // With the binding gone the answer counts as no, whatever the member chose, and the flag and
    // signal are skipped.
    if (!self)
        co_return false;
    self->m_retryQuestionOpen = false;
    Q_EMIT self->changed();
    co_return yes;
}

QCoro::Task<bool> SessionEndBinding::endWithRetry(QString label, QString detail, QString endKind,
                                                  int exitCode, bool exitIntent)
{
    SeatSession *seat = &m_seat;
    // A callable rather than a started task: a task runs once, while every new attempt needs its
    // own seat->end call with the same arguments. They are captured by value because the action is
    // called again later.
    auto action = [seat, detail, endKind, exitCode, exitIntent]() {
        return seat->end(detail, endKind, exitCode, exitIntent);
    };
    QCoro::Task<bool> run = runEndRequestWithRetry(retryPort(), action, label);
    co_return co_await std::move(run);
}

void SessionEndBinding::exitProgramFully(const QString &reason, const QString &endKind,
                                         int legacyCode, bool skipConfirmation)
{
    logFailureOf(exitProgram(reason, endKind, legacyCode, skipConfirmation), "program exit");
}

QCoro::Task<> SessionEndBinding::exitProgram(QString reason, QString endKind, int legacyCode,
                                             bool skipConfirmation)
{
    // The static flow owns copies of its arguments, so a caller's strings need not outlive the
    // first wait.
    return exitProgramFlow(QPointer<SessionEndBinding>(this), std::move(reason), std::move(endKind),
                           legacyCode, skipConfirmation);
}

void SessionEndBinding::exitConnectedProgram()
{
    exitProgramFully(u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, u"normal"_qs, 0);
}

void SessionEndBinding::exitFromReassignment()
{
    // An empty text means there is no reassignment to exit from, so the call does nothing.
    if (m_seat.connectionScreen().reassignmentText.isEmpty())
        return;
    exitProgramFully(u"다른 좌석 재배정 안내 화면에서 프로그램 종료"_qs, u"window_close"_qs, 0);
}

QCoro::Task<> SessionEndBinding::exitProgramFlow(QPointer<SessionEndBinding> self, QString reason,
                                                 QString endKind, int legacyCode,
                                                 bool skipConfirmation)
{
    // Keeps two exits from running side by side. On a double click the second call returns here,
    // because confirmExit sets its flag before the first wait. A spectating launcher has no exit
    // by this path.
    if (self->m_shell.isSpectating() || self->m_exitConfirmationRunning || self->m_endInProgress ||
        self->m_shell.isExiting())
        co_return;
    QCoro::Task<bool> asking = confirmExit(self, skipConfirmation);
    const bool yes = co_await std::move(asking);
    // The question can stay open for long, so the state is tested again: another path may have
    // begun the exit in the meantime.
    if (!self || !yes || self->m_shell.isExiting())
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
    // The exception is held until the flag is reset. Leaving at once would keep
    // m_exitConfirmationRunning set, and exitProgramFlow would refuse every later exit.
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> asking = self->m_questions.confirmFullExit();
        yes = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->m_exitConfirmationRunning = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return yes &&self;
}

QCoro::Task<> SessionEndBinding::endAndExit(QPointer<SessionEndBinding> self, QString reason,
                                            QString endKind, int legacyCode)
{
    SeatSession &seat = self->m_seat;
    const ServiceSession *session = seat.currentSession().session.get();
    // Copied before the end goes out, because a confirmed end takes the live session away. The raw
    // session pointer is not used after the first wait.
    const std::optional<QString> sessionKey = session ? session->sessionKey : std::nullopt;
    self->m_shell.setExiting(true);
    std::optional<int> code;
    // Zero stands for no legacy code; the entry is then written without a support code.
    if (legacyCode != 0)
        code = seat.supportCodeForLegacyCode(legacyCode, reason);
    logSessionEvent(u"APP_EXIT"_qs, u"고객이 접속기 완전 종료를 확인함"_qs, reason, code,
                    SessionEventLevel::system);
    self->m_shell.refresh();

    // The reason serves as both label and detail. The closing true asks for a program-exit intent
    // instead of a plain end.
    QCoro::Task<bool> ending = self->endWithRetry(reason, reason, endKind, legacyCode, true);
    const bool confirmed = co_await std::move(ending);
    if (!self)
        co_return;
    if (!confirmed) {
        self->reportEndFailure(u"접속 종료 중 서버 응답 미확인"_qs, unconfirmedExitMessage());
        co_return;
    }
    CurrentSessionState &current = self->m_seat.currentSession();
    // Without a live session the last ended key stands in, which makes a repeated exit work. Say
    // K1 is confirmed but its clean-up fails: on the next try there is no session and sessionKey
    // is empty, so K1 comes from lastEndedSessionKey and its ticket is cleaned up again.
    const std::optional<QString> endedKey = sessionKey ? sessionKey : current.lastEndedSessionKey;
    current.lastEndedSessionKey = endedKey;
    ShellPort *shell = &self->m_shell;
    // A confirmed end alone does not close the launcher: as long as the clean-up fails, the member
    // gets the message and can try again.
    if (!self->m_continuity.cleanUpAfterEnd(endedKey, [shell] { shell->refresh(); })) {
        self->reportEndFailure(u"접속 종료 후 복구 정보 정리 필요"_qs,
                               parkedCleanUpFailedMessage());
        co_return;
    }
    logSessionEvent(u"APP_EXIT"_qs, u"서버 세션과 원격 엔진 정리 완료"_qs, QString(), std::nullopt,
                    SessionEventLevel::success);
    self->hideFlushAndExit();
}

void SessionEndBinding::reportEndFailure(const QString &title, const QString &message)
{
    // exitProgramFlow returns early while the shell is exiting, so this mark must go or the member
    // could not repeat the exit.
    m_shell.setExiting(false);
    m_seat.reportSessionEndFailure(title, message);
    m_shell.refresh();
}

std::shared_ptr<ServiceSession> SessionEndBinding::liveSession() const
{
    return m_seat.currentSession().session;
}

// Compares the session objects, not their keys. When they differ, the caller gets a task that is
// already finished with true, and nothing is sent for the newer session.
QCoro::Task<bool> SessionEndBinding::endForLogout(std::shared_ptr<ServiceSession> session,
                                                  QString label, QString reason, QString endKind)
{
    // A session that is no longer the live one was ended by whoever replaced it.
    if (m_seat.currentSession().session != session)
        return []() -> QCoro::Task<bool> {
            co_return true;
        }();
    return endWithRetry(std::move(label), std::move(reason), std::move(endKind));
}

void SessionEndBinding::reportLogoutFailure(const QString &title, const QString &text)
{
    m_seat.reportSessionEndFailure(title, text);
}

void SessionEndBinding::rememberEndedSession(const std::optional<QString> &sessionKey)
{
    // An empty optional is stored as well and so forgets the previous key.
    m_seat.currentSession().lastEndedSessionKey = sessionKey;
}

bool SessionEndBinding::cleanUpParkedTicketAfterEnd(const std::optional<QString> &sessionKey)
{
    ShellPort *shell = &m_shell;
    return m_continuity.cleanUpAfterEnd(sessionKey, [shell] { shell->refresh(); });
}

void SessionEndBinding::forgetSessionViews()
{
    m_seat.forgetViewsForLogout();
    // The port may leave this callback unset, and calling an empty std::function throws.
    if (m_forgetWaitQueue)
        m_forgetWaitQueue();
}

void SessionEndBinding::reconnectAfterServerEnd()
{
    if (!m_seat.connectionScreen().serverEndedNotice || m_shell.isBusy())
        return;
    // A kept seat's ticket is settled before a new seat is asked for.
    if (m_continuity.hasParkedTicket() || m_continuity.state().recoveryCleanUpOutstanding) {
        // This path leaves the notice and the ended marks as they are and requests no connection
        // itself.
        if (m_cleanUpParkedBeforeConnect)
            m_cleanUpParkedBeforeConnect();
        return;
    }
    logSessionEvent(u"SESSION"_qs, u"서버 종료 후 새 접속 요청"_qs,
                    u"새 좌석 배정 흐름으로 전환"_qs, std::nullopt, SessionEventLevel::system);
    ConnectionScreenState &screen = m_seat.connectionScreen();
    // These marks describe the old session. They go before requestConnect, so that the new
    // connection does not start out as one that has ended.
    screen.serverEndedNotice = false;
    m_seat.currentSession().serverEnded = false;
    m_seat.currentSession().lastEndedSessionKey.reset();
    m_shell.setViewIndex(LauncherView::Lobby);
    m_shell.requestConnect();
}

void SessionEndBinding::exitAfterServerEnd()
{
    const ConnectionScreenState &screen = m_seat.connectionScreen();
    if (!screen.serverEndedNotice)
        return;
    // The notice's code goes along as the legacy code, so the exit entry gets a support code
    // unless it is 0.
    exitProgramFully(u"서버 종료 안내 화면에서 고객이 프로그램 종료를 선택함"_qs,
                     u"server_ended_exit"_qs, screen.serverEndedCode);
}

void SessionEndBinding::hideFlushAndExit()
{
    logFailureOf(flushAndExit(QPointer<SessionEndBinding>(this)), "exit");
}

QCoro::Task<> SessionEndBinding::flushAndExit(QPointer<SessionEndBinding> self)
{
    // Set here too, because hideFlushAndExit can be called without going through endAndExit.
    self->m_shell.setExiting(true);
    self->m_shell.hideWindow();
    QCoro::Task<bool> flushing = waitForLedgerWrites(ledgerFlushLimit);
    // A missed limit is only logged; the exit goes ahead, so slow file writes cannot hold the
    // hidden process open.
    if (!co_await std::move(flushing))
        qCWarning(lcController) << "ledger writes not finished before the exit";
    if (self)
        self->m_processExit(0);
}

} // namespace kavnir
