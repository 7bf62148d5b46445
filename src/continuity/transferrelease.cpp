/*
 * Closes this computer's stream when the service moves the seat to another computer, and reports
 * whether that worked. The first command with a given id is entered in m_entries, stops the engine
 * through the host and sends the acknowledgement; a confirmed release drops the session, an
 * unconfirmed one resumes it. A repeat of the same id waits for that first outcome and then
 * acknowledges again. The object can be destroyed during any wait, so members are touched after a
 * co_await only once a QPointer has shown it is still there.
 */
#include "continuity/transferrelease.h"

#include "common/timings.h"
#include "continuity/releaseack.h"
#include "continuity/transferreleasehost.h"
#include "ledger/logsessionevent.h"

#include <QPointer>

namespace kavnir {

namespace {

const QString transferCategory = u"SESSION_TRANSFER"_qs;

QString lowerSessionKey(const ServiceSession &session)
{
    return session.sessionKey.value_or(QString()).toLower();
}

} // namespace

TransferRelease::TransferRelease(TransferReleaseHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{}

// The release counts as running for as long as this guard lives, so each early co_return lowers
// the count too.
TransferRelease::RunningRelease::RunningRelease(TransferRelease *release)
    : m_release(release)
{
    ++m_release->m_releasesRunning;
}

TransferRelease::RunningRelease::~RunningRelease()
{
    // The guard sits in a coroutine frame that can outlast the TransferRelease, hence the test
    // before the count is touched.
    if (m_release)
        --m_release->m_releasesRunning;
}

bool TransferRelease::mayActOn(const ServiceSession &session,
                               const TransferReleaseCommand &command) const
{
    // The generations must be equal: a command for generation 4 is ignored once the session is at
    // 5.
    return m_host.isCurrentSession(session) && !m_host.hasSessionEnded(session) &&
           !m_host.engineStopExpected() && command.ownerGeneration == session.ownerGeneration;
}

QCoro::Task<> TransferRelease::handleTransferRelease(std::shared_ptr<ServiceSession> session,
                                                     TransferReleaseCommand command)
{
    // Known ids are looked up before mayActOn, because the first run itself sets the stop flag or
    // drops the session. mayActOn would then turn the repeat away and leave the service without
    // its answer.
    if (m_entries.contains(command.commandId)) {
        QCoro::Task<> repeat = handleRepeat(session, command);
        co_await std::move(repeat);
        co_return;
    }
    // A command for another owner generation, a session that is gone or one already
    // being stopped is not ours to act on; the service gets no answer and no trace
    // is left, as for any foreign command.
    if (!mayActOn(*session, command))
        co_return;

    // Remembered before the first wait, so a repeat arriving meanwhile waits for this
    // outcome rather than stopping the engine again.
    m_entries.insert(
        command.commandId,
        TransferReleaseEntry{
            lowerSessionKey(*session), command.handoffId, command.ownerGeneration, {}, false});
    // A QCoro task starts running at the call, so the release is already under way when its shared
    // result is stored in the entry.
    QCoro::Task<TransferReleaseOutcome> release = releaseStreamForTransfer(session, command);
    m_entries[command.commandId].outcome =
        SharedResult<TransferReleaseOutcome>::start(std::move(release));
    // The wait uses a copy of the shared result, since the map and its entry may be gone before
    // the outcome arrives.
    const SharedResult<TransferReleaseOutcome> pending = m_entries[command.commandId].outcome;

    QPointer<TransferRelease> self(this);
    const TransferReleaseOutcome outcome = co_await pending.result();
    if (!self)
        co_return;
    // The flag is only ever raised, so a late unconfirmed outcome cannot undo what a repeat has
    // had confirmed.
    if (outcome.acknowledged)
        m_entries[command.commandId].everAcknowledged = true;
}

QCoro::Task<> TransferRelease::handleRepeat(std::shared_ptr<ServiceSession> session,
                                            TransferReleaseCommand command)
{
    // A matching command id is not enough: the session and the command must also fit what was
    // remembered, or no answer is sent.
    if (!matchesTransferRecord(m_entries.value(command.commandId), *session, command)) {
        logSessionEvent(transferCategory, u"장치 이전 재전송 명령 불일치 차단"_qs,
                        u"같은 command_id의 세션·요청·소유세대가 일치하지 않음"_qs, std::nullopt,
                        SessionEventLevel::error);
        co_return;
    }
    QPointer<TransferRelease> self(this);
    const SharedResult<TransferReleaseOutcome> pending = m_entries[command.commandId].outcome;
    const TransferReleaseOutcome outcome = co_await pending.result();
    if (!self)
        co_return;
    // Taken before the new request, this tells whether an earlier answer was confirmed. If so, a
    // lost reply to this repeat must not bring the session back to life here.
    const bool acknowledgedBefore =
        outcome.acknowledged || m_entries[command.commandId].everAcknowledged;
    // A stream the member opened again since the first release is not closed any
    // more; saying "applied" now would let the seat move under a running picture.
    const bool applied = outcome.streamClosed && !m_host.isEngineRunning();
    // Counted only from here, because the first release holds its own guard while this repeat
    // waits for it.
    const RunningRelease running(this);
    const bool confirmed = co_await sendReleaseAck(session, command.commandId, command.handoffId,
                                                   command.ownerGeneration, applied);
    if (!self)
        co_return;
    if (confirmed) {
        m_entries[command.commandId].everAcknowledged = true;
        // A confirmed "failed" settles the command but keeps the session; only a confirmed
        // "applied" gives it up.
        if (applied)
            co_await finishReleasedSession(session);
        co_return;
    }
    // The notice is left to the first attempt, so a series of repeats does not show the same
    // message again and again.
    if (!acknowledgedBefore && applied)
        restoreAfterUnackedRelease(session, false);
}

QCoro::Task<TransferReleaseOutcome>
TransferRelease::releaseStreamForTransfer(std::shared_ptr<ServiceSession> session,
                                          TransferReleaseCommand command)
{
    const RunningRelease running(this);
    logSessionEvent(transferCategory, u"다른 컴퓨터 이어하기 해제 요청 수신"_qs,
                    u"서버 종료 없이 이 컴퓨터의 원격 화면만 닫습니다."_qs, std::nullopt,
                    SessionEventLevel::warning);
    m_host.cancelWatchdogAndHeartbeatTimers();
    // Set before the stop begins, so the exit counts as intended; it also makes mayActOn refuse a
    // second command with another id meanwhile.
    m_host.setEngineStopExpected(true);

    QPointer<TransferRelease> self(this);
    // "applied" is only ever said for a connector that has really exited.
    const bool stopped = co_await m_host.stopEngineProcess();
    if (!self)
        co_return TransferReleaseOutcome{stopped, false};

    // The engine may have been started again or the session replaced during the wait. Either case
    // is reported as "failed", even though the stop itself succeeded.
    if (stopped && !m_host.isEngineRunning() && m_host.isCurrentSession(*session)) {
        const bool confirmed = co_await sendReleaseAck(
            session, command.commandId, command.handoffId, command.ownerGeneration, true);
        if (!self)
            co_return TransferReleaseOutcome{true, confirmed};
        if (confirmed)
            co_await finishReleasedSession(session);
        else
            restoreAfterUnackedRelease(session, true);
        co_return TransferReleaseOutcome{true, confirmed};
    }

    // Cleared before the next wait, since no stop is in progress any more and mayActOn refuses new
    // commands while it is set.
    m_host.setEngineStopExpected(false);
    const bool confirmed = co_await sendReleaseAck(session, command.commandId, command.handoffId,
                                                   command.ownerGeneration, false);
    if (!self)
        co_return TransferReleaseOutcome{false, confirmed};
    // Resumes the heartbeat cancelled above, but not for a session that was replaced or ended
    // while the answer was on its way.
    if (m_host.isCurrentSession(*session) && !m_host.hasSessionEnded(*session))
        m_host.startHeartbeatAndControlSocket(session);
    m_host.showToast(u"다른 컴퓨터로 이전하기 위해 원격 화면을 닫지 못했습니다."_qs,
                     timings().handoffStoppedToast);
    co_return TransferReleaseOutcome{false, confirmed};
}

QCoro::Task<> TransferRelease::finishReleasedSession(std::shared_ptr<ServiceSession> session)
{
    // A confirmation that arrives late must not close a newer session that has taken this one's
    // place.
    if (!m_host.isCurrentSession(*session))
        co_return;
    // The member may have reopened the picture while the acknowledgement was in flight.
    if (m_host.isEngineRunning()) {
        // The seat is the other computer's from now on: no picture of it stays here.
        m_host.cancelWatchdogAndHeartbeatTimers();
        m_host.setEngineStopExpected(true);
        QPointer<TransferRelease> self(this);
        co_await m_host.stopEngineProcess();
        // Stopping the engine is another wait, so the session is checked again before the current
        // one is dropped.
        if (!self || !m_host.isCurrentSession(*session))
            co_return;
    }
    // Nothing is sent to end the seat session and no recovery record is touched: the
    // session goes on, on the other computer.
    m_host.closeControlSocket();
    m_host.dropCurrentSession();
    // Lowered only after the session is dropped; left set, it would make mayActOn refuse commands
    // for the next session.
    m_host.setEngineStopExpected(false);
    m_host.setRemoteScreenClosed(false);
    m_host.resetRemainingTimeClock();
    if (m_host.isMounted() && !m_host.isExiting()) {
        m_host.showLobbyInFront();
        m_host.showToast(u"원격 접속을 다른 컴퓨터로 안전하게 이전했습니다."_qs,
                         timings().handoffReleasedToast);
    }
    logSessionEvent(transferCategory, u"이 컴퓨터의 스트림 해제 완료"_qs,
                    u"서버 세션·원격 게임은 유지하고 B 컴퓨터 재연결을 허용"_qs, std::nullopt,
                    SessionEventLevel::success);
}

void TransferRelease::restoreAfterUnackedRelease(const std::shared_ptr<ServiceSession> &session,
                                                 bool showNotice)
{
    // A session that has ended or been replaced gets no heartbeat back.
    if (!m_host.isCurrentSession(*session) || m_host.hasSessionEnded(*session))
        return;
    m_host.setEngineStopExpected(false);
    // The engine has stopped but the seat is still treated as this computer's, so the screen is
    // marked closed while heartbeat and control socket start again.
    m_host.setRemoteScreenClosed(true);
    m_host.startHeartbeatAndControlSocket(session);
    if (showNotice && m_host.isMounted()) {
        m_host.reportSessionEndFailure(
            u"다른 컴퓨터 이어하기 확인 지연"_qs,
            u"원격 화면은 닫혔지만 서버가 이전 완료를 확인하지 못했습니다.\n"
            u"이 컴퓨터에서 다시 열거나 잠시 후 다시 시도해 주세요."_qs);
    }
}

} // namespace kavnir
