#include "controller/sessionendbinding.h"

#include "common/logcategories.h"
#include "common/signalwait.h"
#include "continuity/exitintentstartresend.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowmanager.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"

#include <QCoreApplication>
#include <QWindow>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

// How long an exit waits for the ledger's daily file before it goes anyway.
constexpr std::chrono::milliseconds ledgerFlushLimit = 3000ms;
// The retry question waits for the member in short steps, each with its deadline.
constexpr std::chrono::milliseconds answerPollStep = 500ms;

const QString unconfirmedExitMessage = u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 "
                                       u"과금이 계속될 수 있습니다.\n잠시 후 다시 "
                                       u"종료를 시도해 주세요."_qs;

// A flow started from a button has nobody awaiting it: its failure is logged here.
QCoro::Task<> logFailureOf(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcController) << what << "failed:" << error.what();
    }
}

} // namespace

SessionEndBinding::SessionEndBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_resender([this]() -> RecoveryStore & { return store(); },
                 [this] { m_controller.rebuild(); })
    , m_processExit([](int code) { QCoreApplication::exit(code); })
{
    m_controller.m_seat.setExitIntentResender(&m_resender);
}

SessionEndBinding::~SessionEndBinding()
{
    m_resender.stopAll();
    m_controller.m_seat.setExitIntentResender(nullptr);
}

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
    port.lifetime = this;
    port.screenExists = [c] {
        return c->m_mounted;
    };
    port.endInProgress = [c] {
        return c->m_programExit.sessionEndInProgress;
    };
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

QCoro::Task<bool> SessionEndBinding::askRetry(QPointer<SessionEndBinding> self, EndRetryQuestion)
{
    self->m_retryAnswer.reset();
    self->m_retryQuestionOpen = true;
    Q_EMIT self->changed();
    while (self && !self->m_retryAnswer && self->m_controller.m_mounted)
        co_await waitForAnySignal(self.data(), answerPollStep, &SessionEndBinding::retryAnswered);
    if (!self)
        co_return false;
    self->m_retryQuestionOpen = false;
    Q_EMIT self->changed();
    co_return self->m_retryAnswer.value_or(false);
}

void SessionEndBinding::answerRetryQuestion(bool yes)
{
    if (!m_retryQuestionOpen)
        return;
    m_retryAnswer = yes;
    Q_EMIT retryAnswered();
}

QCoro::Task<bool> SessionEndBinding::endWithRetry(QString label, QString detail, QString endKind,
                                                  int exitCode, bool exitIntent)
{
    SeatSession *seat = &m_controller.m_seat;
    auto action = [seat, detail, endKind, exitCode, exitIntent]() {
        return seat->end(detail, endKind, exitCode, exitIntent);
    };
    QCoro::Task<bool> run = runEndRequestWithRetry(retryPort(), action, label);
    co_return co_await std::move(run);
}

void SessionEndBinding::exitProgramFully(const QString &reason, const QString &endKind,
                                         int legacyCode, bool programExit1)
{
    logFailureOf(exitProgramFlow(QPointer<SessionEndBinding>(this), reason, endKind, legacyCode,
                                 programExit1),
                 "program exit");
}

void SessionEndBinding::exitConnectedProgram()
{
    exitProgramFully(u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, u"normal"_qs, 0, true);
}

QCoro::Task<> SessionEndBinding::exitProgramFlow(QPointer<SessionEndBinding> self, QString reason,
                                                 QString endKind, int legacyCode, bool programExit1)
{
    LauncherController &c = self->m_controller;
    if (c.m_views.spectatingPageIndex != 0 || self->m_exitConfirmationRunning ||
        c.m_programExit.sessionEndInProgress || c.m_exit.exiting)
        co_return;
    c.m_exit.exiting = true;
    std::optional<int> code;
    if (legacyCode != 0)
        code = c.m_seat.supportCodeForLegacyCode(legacyCode, reason);
    logSessionEvent(u"APP_EXIT"_qs, u"고객이 접속기 완전 종료를 확인함"_qs, reason, code,
                    SessionEventLevel::system);
    c.rebuild();

    QCoro::Task<bool> ending =
        self->endWithRetry(reason, reason, endKind, legacyCode, programExit1);
    const bool confirmed = co_await std::move(ending);
    if (!self)
        co_return;
    if (!confirmed) {
        self->m_controller.m_exit.exiting = false;
        self->m_controller.m_seat.reportSessionEndFailure(u"접속 종료 중 서버 응답 미확인"_qs,
                                                          unconfirmedExitMessage);
        self->m_controller.rebuild();
        co_return;
    }
    logSessionEvent(u"APP_EXIT"_qs, u"서버 세션과 원격 엔진 정리 완료"_qs, QString(), std::nullopt,
                    SessionEventLevel::success);
    self->hideFlushAndExit();
}

void SessionEndBinding::reconnectAfterServerEnd()
{
    LauncherController &c = m_controller;
    if (!c.m_seat.connectionScreen().serverEndedNotice || c.m_busy.lockHeld)
        return;
    // A kept seat's ticket is settled before a new seat is asked for.
    if (c.m_continuity.hasParkedTicket() || c.m_continuity.recoveryCleanUpOutstanding) {
        c.m_parking.cleanUpBeforeNewConnect();
        return;
    }
    logSessionEvent(u"SESSION"_qs, u"서버 종료 후 새 접속 요청"_qs,
                    u"새 좌석 배정 흐름으로 전환"_qs, std::nullopt, SessionEventLevel::system);
    ConnectionScreenState &screen = c.m_seat.connectionScreen();
    screen.serverEndedNotice = false;
    c.m_seat.currentSession().serverEnded = false;
    c.m_seat.currentSession().lastEndedSessionKey.reset();
    c.setViewIndex(1);
    c.requestConnect();
}

void SessionEndBinding::exitAfterServerEnd()
{
    const ConnectionScreenState &screen = m_controller.m_seat.connectionScreen();
    if (!screen.serverEndedNotice)
        return;
    exitProgramFully(u"서버 종료 안내 화면에서 고객이 프로그램 종료를 선택함"_qs,
                     u"server_ended_exit"_qs, screen.serverEndedCode, false);
}

void SessionEndBinding::hideFlushAndExit()
{
    logFailureOf(flushAndExit(QPointer<SessionEndBinding>(this)), "exit");
}

QCoro::Task<> SessionEndBinding::flushAndExit(QPointer<SessionEndBinding> self)
{
    LauncherController &c = self->m_controller;
    c.m_exit.exiting = true;
    if (c.m_window)
        c.m_window->hide();
    QCoro::Task<bool> flushing = waitForLedgerWrites(ledgerFlushLimit);
    if (!co_await std::move(flushing))
        qCWarning(lcController) << "ledger writes not finished before the exit";
    if (self)
        self->m_processExit(0);
}

} // namespace kavnir
