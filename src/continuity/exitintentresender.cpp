/*
 * Sends a program-exit end again and again until the service confirms it, with one single-shot
 * timer per session. Saving marks the session and stores its record, starting the loop arms the
 * timer, and each timeout runs one resend that either clears the record or arms the timer again.
 * Loops are keyed by session address and hold the session, so the address stays valid while the
 * entry exists. A generation number tells a restarted loop from the one it replaced.
 */
#include "continuity/exitintentresender.h"

#include "common/clock.h"
#include "common/logcategories.h"
#include "continuity/exitintentmode.h"
#include "continuity/exitintentrecord.h"
#include "continuity/exitintentretrydelay.h"
#include "ledger/logsessionevent.h"
#include "seat/sessionendrequest.h"

namespace kavnir {

namespace {

const QString endCategory = u"SESSION_END"_qs;

} // namespace

ExitIntentResender::ExitIntentResender(StoreOpener openStore, std::function<void()> refresh,
                                       QObject *parent)
    : QObject(parent)
    , m_openStore(std::move(openStore))
    , m_refresh(std::move(refresh))
{}

ExitIntentResender::~ExitIntentResender() = default;

void ExitIntentResender::saveExitIntentRecord(const std::shared_ptr<ServiceSession> &session,
                                              const QString &detail, const QString &kind,
                                              int exitCode)
{
    // Marking comes first because the record copies the key and time it sets. If it throws for a
    // kind that is not accepted, nothing below has changed yet.
    enterExitIntentMode(*session, detail, exitCode, kind);
    // Set before the write, so it stays true when storing fails. That failure is only logged, as
    // the marked session in memory can still be resent.
    m_state.recordPending = true;
    try {
        storeExitIntent(m_openStore(), exitIntentToJson(*session));
    } catch (const std::exception &) {
        logSessionEvent(endCategory, u"종료① 재전달 보안기록 저장 실패"_qs,
                        u"현재 앱에서 종료 재시도는 계속합니다. 앱을 강제 종료하면 재전달 기록이 "
                        u"남지 않을 수 있습니다."_qs,
                        std::nullopt, SessionEventLevel::error);
    }
    m_refresh();
}

void ExitIntentResender::startExitIntentRetryLoop(std::shared_ptr<ServiceSession> session)
{
    const OrderedJsonObject record = exitIntentToJson(*session);
    Loop loop;
    // The counter is shared by all sessions and only rises. If a loop of generation 4 is replaced
    // by 5, a resend still waiting under 4 no longer finds its loop.
    loop.generation = ++m_lastGeneration;
    // A time that cannot be parsed is replaced by now, so the delay counts from the start of the
    // loop.
    loop.intentTime = parseExitIntentTime(record.value(u"intent_at"_qs).toString())
                          .value_or(wallClockNow().toUTC());
    loop.eventKey = record.value(u"event_key"_qs).toString();
    loop.session = std::move(session);
    // Taken from the loop because the parameter was moved from and is now null, and taken before
    // the loop itself is moved into the map.
    const ServiceSession *key = loop.session.get();
    // Replacing the entry drops the old loop's timer with it.
    m_loops.insert_or_assign(key, std::move(loop));
    m_state.recordPending = true;
    schedule(key, m_loops.at(key).generation);
}

void ExitIntentResender::clearExitIntentRecord(const std::shared_ptr<ServiceSession> &session)
{
    // Reading or deleting may throw. Both happen before the loop is erased, so after a failure the
    // loop still exists and can be scheduled again.
    const RecoveryStore &store = m_openStore();
    const std::optional<QJsonObject> stored = readExitIntentArtifact(store);
    const bool ownRecord = stored && isRecordOfIntent(*stored, *session);
    if (ownRecord)
        deleteExitIntentArtifact(store, *session->sessionKey, *session->exitEventKey);
    // A record of another intent was never this session's to delete; it stays and
    // keeps new seats blocked until its own end is confirmed.
    m_loops.erase(session.get());
    // Stays true while another session has a loop or a record of another intent is stored. With
    // only this session's loop and its own record, both parts are false.
    m_state.recordPending = !m_loops.empty() || (stored && !ownRecord);
    m_refresh();
}

bool ExitIntentResender::isResending(const ServiceSession &session) const
{
    return m_loops.count(&session) > 0;
}

void ExitIntentResender::noteStoredRecord()
{
    m_state.recordPending = true;
}

void ExitIntentResender::finishStartCheck()
{
    m_state.checkRunning = false;
    m_refresh();
}

void ExitIntentResender::stopAll()
{
    // Destroys the timers but leaves the stored record and recordPending alone. A resend already
    // waiting for its answer finds no loop afterwards and stops.
    m_loops.clear();
}

// The pointer leads into the map entry, so look it up again after a co_await: the loop may have
// been replaced or erased meanwhile.
ExitIntentResender::Loop *ExitIntentResender::currentLoop(const ServiceSession *session,
                                                          quint64 generation)
{
    const auto found = m_loops.find(session);
    if (found == m_loops.end() || found->second.generation != generation)
        return nullptr;
    return &found->second;
}

void ExitIntentResender::schedule(const ServiceSession *session, quint64 generation)
{
    Loop *loop = currentLoop(session, generation);
    if (!loop)
        return;
    loop->timer.reset(new QTimer);
    loop->timer->setSingleShot(true);
    // The timeout looks the loop up again by address and generation. Passing its shared session on
    // keeps the session alive through the resend even if the entry is erased.
    connect(loop->timer.get(), &QTimer::timeout, this, [this, session, generation] {
        if (Loop *due = currentLoop(session, generation))
            resendStep(QPointer<ExitIntentResender>(this), due->session, generation);
    });
    // Worked out anew from the age of the intent each time, so the delay follows that age and not
    // the number of attempts.
    loop->timer->start(exitIntentRetryDelay(loop->intentTime, wallClockNow()).delay);
}

// Remembered by event key outside the loop, so restarting a loop for the same end does not log it
// twice.
void ExitIntentResender::logOverdueOnce(const Loop &loop)
{
    if (!exitIntentRetryDelay(loop.intentTime, wallClockNow()).overdue ||
        m_state.overdueLoggedEventKeys.contains(loop.eventKey))
        return;
    m_state.overdueLoggedEventKeys.insert(loop.eventKey);
    logSessionEvent(endCategory, u"종료① 서버 확인 10분 초과"_qs,
                    u"긴급 확인이 필요합니다. 종료 요청을 포기하지 않고 30초 간격으로 재전달하며 "
                    u"완료로 표시하지 않습니다."_qs,
                    std::nullopt, SessionEventLevel::error);
}

// Started by the loop's timer with no one awaiting it: every failure ends here, and
// the loop goes on with the next delay.
QCoro::Task<> ExitIntentResender::resendStep(QPointer<ExitIntentResender> self,
                                             std::shared_ptr<ServiceSession> session,
                                             quint64 generation)
{
    // The resender may be destroyed while this coroutine is suspended, so it is reached through a
    // QPointer and not through this.
    const Loop *loop = self ? self->currentLoop(session.get(), generation) : nullptr;
    if (!loop)
        co_return;
    self->logOverdueOnce(*loop);

    // Remains false when sending throws, so a failure is rescheduled just like an answer that does
    // not confirm.
    bool confirmed = false;
    try {
        QCoro::Task<bool> sending = sendExitIntentEnd(session);
        confirmed = co_await std::move(sending);
    } catch (const std::exception &failure) {
        qCWarning(lcContinuity) << "program-exit resend failed:" << failure.what();
    }
    // Even a confirmed answer is dropped here if the loop was restarted during the wait; the newer
    // generation carries on alone.
    if (!self || !self->currentLoop(session.get(), generation))
        co_return;

    if (confirmed) {
        try {
            // If clearing throws, control falls through to the schedule call, so the end is sent
            // again and clearing is retried on the next confirmation. Success is logged only once
            // the record is cleared.
            self->clearExitIntentRecord(session);
            logSessionEvent(endCategory, u"종료① 서버 응답 확인"_qs,
                            u"동일 종료 요청키의 서버 응답을 확인했습니다. PC 전원 완료는 "
                            u"감독관이 별도로 검증합니다."_qs,
                            std::nullopt, SessionEventLevel::success);
            co_return;
        } catch (const std::exception &failure) {
            qCWarning(lcContinuity)
                << "program-exit record not cleared after confirmation:" << failure.what();
        }
    }
    self->schedule(session.get(), generation);
}

} // namespace kavnir
