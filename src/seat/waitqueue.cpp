/*
 * Keeps one seat reservation current from the moment the service reports it until it ends. An
 * entry comes in through enterWaitQueue, a timer asks the service for its status, and
 * applyQueuePoll decides whether a reply is stale, ends the reservation, or replaces the entry and
 * arms the next poll. Claims and cancels suspend that loop by raising m_generation and setting
 * m_operationRunning, and the flag has to be cleared before polling can be scheduled again. A
 * reply arrives after a co_await, when the queue may be gone or hold another entry, so each
 * coroutine that sends a request rechecks its guarded pointer and the generation before it touches
 * state.
 */
#include "seat/waitqueue.h"

#include "common/launchererror.h"
#include "common/timings.h"
#include "continuity/recoverystore.h"
#include "ledger/logsessionevent.h"
#include "seat/waitqueueoperations.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>

namespace kavnir {

namespace {

Q_LOGGING_CATEGORY(lcWaitQueue, "kavnir.seat.queue")

using namespace std::chrono_literals;

const QString queueCategory = u"WAIT_QUEUE"_qs;

// The queue's own tasks have no caller that awaits them; their failures end here.
QCoro::Task<> ownedTask(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &failure) {
        qCWarning(lcWaitQueue) << what << "failed:" << failure.what();
    }
}

// Dropping the returned task is fine here: a QCoro task starts at once and runs on without its
// handle. ownedTask catches the exception that would otherwise be lost with it.
void startOwned(QCoro::Task<> task, const char *what)
{
    ownedTask(std::move(task), what);
}

// Statuses without a text of their own share the default, which asks the member to check the
// account's conditions.
QString endedText(WaitQueueStatus status)
{
    switch (status) {
    case WaitQueueStatus::claimed:
        return u"접속 예약이 이미 사용되었습니다."_qs;
    case WaitQueueStatus::expired:
        return u"접속 가능 시간이 만료되어 예약이 해제되었습니다."_qs;
    case WaitQueueStatus::cancelled:
        return u"접속 알림 예약을 취소했습니다."_qs;
    case WaitQueueStatus::cancelledSystemOff:
        return u"접속 대기 운영이 종료되어 예약이 해제되었습니다."_qs;
    case WaitQueueStatus::seatLost:
        return u"준비하던 좌석의 상태가 변경되어 예약이 해제되었습니다."_qs;
    default:
        return u"현재 계정 조건을 다시 확인해 주세요."_qs;
    }
}

// With a position of 3 this gives the label followed by " 3번"; an entry without a position gets a
// text that names no number.
QString joinedDetail(const WaitQueueEntry &entry)
{
    if (!entry.position)
        return queueLabel(entry) + u" 좌석 알림 대기 중"_qs;
    return queueLabel(entry) + u' ' + QString::number(*entry.position) + u'번';
}

QString joinedToast(const WaitQueueEntry &entry)
{
    if (!entry.position)
        return queueLabel(entry) + u" 알림 예약이 접수되었습니다."_qs;
    return queueLabel(entry) + u' ' + QString::number(*entry.position) +
           u"번으로 접수되었습니다."_qs;
}

} // namespace

WaitQueue::WaitQueue(WaitQueuePort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    // Single shot, because the next delay comes from the reply: each poll that finishes arms the
    // timer anew. The offer timer below keeps its repeating default and ticks until it is stopped.
    m_pollTimer.setSingleShot(true);
    // The lambda reads m_pollGeneration when the timer fires, so a poll armed under an earlier
    // generation is recognised and dropped.
    connect(&m_pollTimer, &QTimer::timeout, this,
            [this] { pollWaitQueueStatus(m_pollGeneration); });
    connect(&m_offerTimer, &QTimer::timeout, this, &WaitQueue::onOfferTick);
}

WaitQueue::~WaitQueue() = default;

QString WaitQueue::statusName() const
{
    return queueStatusName(m_entry ? m_entry->status : WaitQueueStatus::waiting);
}

QString WaitQueue::label() const
{
    return m_entry ? queueLabel(*m_entry) : queueLabel(WaitQueueEntry{});
}

int WaitQueue::position() const
{
    return m_entry ? m_entry->position.value_or(0) : 0;
}

qint64 WaitQueue::offerRemainingMs() const
{
    const auto remaining = offerTimeRemaining();
    return remaining ? remaining->count() : -1;
}

std::optional<std::chrono::milliseconds> WaitQueue::offerTimeRemaining() const
{
    // Time passed since the service's clock was last noted, measured by QElapsedTimer instead of
    // by comparing with this computer's own date and time.
    const std::chrono::milliseconds elapsed(
        m_serverClockWatch.isValid() ? m_serverClockWatch.elapsed() : 0);
    // The namespace has to be spelled out, since the member of the same name hides the free
    // function.
    return kavnir::offerTimeRemaining(m_entry.get(), m_serverClock, elapsed);
}

void WaitQueue::setClaimSession(std::shared_ptr<ServiceSession> session)
{
    // Setting a session stops a poll that is already armed. Setting null does not start polling
    // again; finishClaimAttempt and applyQueuePoll do that through scheduleQueuePoll.
    m_claimSession = std::move(session);
    if (m_claimSession)
        m_pollTimer.stop();
    rebuild();
}

void WaitQueue::rebuild()
{
    Q_EMIT changed();
    m_port.rebuild();
}

void WaitQueue::setServerClock(const QDateTime &serverTime)
{
    // The two values belong together: the stamp is only meaningful with a watch started at the
    // same moment.
    m_serverClock = serverTime;
    m_serverClockWatch.start();
}

void WaitQueue::enterWaitQueue(const WaitQueueEntry &entry, bool restored)
{
    // Raised first, so that replies still under way for the entry before find a generation that no
    // longer matches. The claim session and the running flag must be cleared before
    // scheduleQueuePoll below, which arms nothing while either is set.
    ++m_generation;
    m_claimSession.reset();
    m_entry = std::make_shared<const WaitQueueEntry>(entry);
    m_operationRunning = false;
    // A status request of the entry before belongs to a generation now past.
    m_statusRequestInFlight = false;
    m_revisionPolledAtExpiry.reset();
    setServerClock(entry.serverTime);
    if (m_port.isMounted())
        m_port.showLobby();
    logSessionEvent(queueCategory, restored ? u"접속 대기 복구"_qs : u"접속 대기 접수"_qs,
                    joinedDetail(entry), std::nullopt, SessionEventLevel::system);
    startOfferCountdown();
    scheduleQueuePoll(m_generation, entry.pollDelaySeconds);
    rebuild();
}

std::optional<QString> WaitQueue::enterAfterNoFreeSeat(const QJsonObject &refusedStartReply)
{
    std::optional<WaitQueueEntry> entry;
    try {
        // No fallback token is given, because nothing is held yet that could supply one: the reply
        // must carry its own. A reply that cannot be read counts as no entry, and the caller goes
        // on with its refusal.
        entry = parseWaitQueueEntry(refusedStartReply, {});
    } catch (const LauncherError &) {
        return std::nullopt;
    }
    if (!entry->isLive())
        return std::nullopt;
    enterWaitQueue(*entry);
    return joinedToast(*entry);
}

void WaitQueue::scheduleQueuePoll(quint64 generation, int pollDelaySeconds)
{
    // The old timer stops even when the checks below refuse a new one, so a call made during a
    // claim or a cancel also silences polling.
    m_pollTimer.stop();
    if (!m_entry || !m_entry->isLive() || generation != m_generation || m_operationRunning ||
        m_claimSession) {
        return;
    }
    // The spread keeps a room of launchers that joined together from asking together.
    const int seconds =
        std::clamp(pollDelaySeconds, 1, 300) + QRandomGenerator::global()->bounded(3);
    m_pollGeneration = generation;
    m_pollTimer.start(timings().waitQueuePollSecond * seconds);
}

void WaitQueue::pollWaitQueueStatus(quint64 generation)
{
    // Credentials are read at each poll, so a logout between two polls stops the requests. A poll
    // refused here does not rearm the timer; code that ends a claim or a cancel schedules the next
    // one itself.
    const std::optional<QueueCredentials> credentials = m_port.credentials();
    if (!m_entry || !m_entry->isLive() || generation != m_generation || m_statusRequestInFlight ||
        m_operationRunning || m_claimSession || !credentials || m_port.hasLiveSession()) {
        return;
    }
    // The offer countdown can call this while the timer is still armed; stopping it avoids a
    // second request soon after this one.
    m_pollTimer.stop();
    m_statusRequestInFlight = true;
    startOwned(runStatusPoll(this, generation, m_entry, *credentials), "status poll");
}

// Static, with everything passed by value, so the coroutine's frame owns what it needs even if the
// queue is destroyed during the wait.
QCoro::Task<> WaitQueue::runStatusPoll(QPointer<WaitQueue> self, quint64 generation,
                                       std::shared_ptr<const WaitQueueEntry> entry,
                                       QueueCredentials credentials)
{
    const WaitQueueReply reply = co_await sendQueueStatus(credentials, entry->token);
    if (!self)
        co_return;
    // Cleared before the other early returns, or no later poll of this generation could start.
    // When the generation has moved on, the flag belongs to newer work and is left alone.
    if (generation == self->m_generation)
        self->m_statusRequestInFlight = false;
    // The entry is compared by pointer: applyQueuePoll replaces it without raising the generation,
    // so the generation alone would not reveal that the reply answers for an older entry.
    if (!self->m_port.isMounted() || generation != self->m_generation || self->m_entry != entry)
        co_return;
    // Without a readable entry the held one stays current and is asked about again after its own
    // delay.
    if (!reply.entry) {
        self->scheduleQueuePoll(generation, entry->pollDelaySeconds);
        co_return;
    }
    self->applyQueuePoll(*reply.entry, generation);
}

void WaitQueue::applyQueuePoll(const WaitQueueEntry &entry, quint64 generation)
{
    if (!m_entry || generation != m_generation)
        return;
    // Revisions order the replies. With revision 7 held, a reply of revision 6 is dropped even if
    // it reports an end, while another 7 is taken, which also refreshes the clock and the poll
    // delay.
    if (entry.revision < m_entry->revision) {
        scheduleQueuePoll(generation, m_entry->pollDelaySeconds);
        return;
    }
    if (!entry.isLive()) {
        endWaitQueue(entry);
        return;
    }
    // Worked out before m_entry is replaced, since it compares the old state with the new; this
    // keeps the log line below to the step into an offer.
    const bool newlyOffered = !m_entry->isOffered() && entry.isOffered();
    // The same revision again is no news: an offer that ran out here was asked about
    // once for it, and is not asked about again until the service changes it.
    if (entry.revision != m_entry->revision)
        m_revisionPolledAtExpiry.reset();
    m_entry = std::make_shared<const WaitQueueEntry>(entry);
    // A claim session belongs to an offer. Letting it go when the offer is withdrawn also allows
    // the poll below to be scheduled.
    if (!entry.isOffered())
        m_claimSession.reset();
    rebuild();
    setServerClock(entry.serverTime);
    startOfferCountdown();
    scheduleQueuePoll(generation, entry.pollDelaySeconds);
    if (newlyOffered) {
        logSessionEvent(queueCategory, u"접속 가능 알림 확인"_qs,
                        u"고객이 지금 접속하기를 눌러야 세션을 시작합니다."_qs, std::nullopt,
                        SessionEventLevel::success);
    }
}

void WaitQueue::endWaitQueue(const WaitQueueEntry &entry)
{
    const QString text = endedText(entry.status);
    clearSettledClaimRecord(entry);
    resetWaitQueue();
    logSessionEvent(queueCategory, u"접속 대기 종료"_qs, text, std::nullopt,
                    SessionEventLevel::system);
    if (m_port.isMounted())
        m_port.showToast(text, timings().failureToast);
}

// The service ended the reservation without granting it a seat: a claim of it that
// this computer still holds can no longer have made one, so its record is settled. A
// `claimed` entry may be this computer's own lost claim and keeps its record.
void WaitQueue::clearSettledClaimRecord(const WaitQueueEntry &entry)
{
    if (!m_claims.record || m_claims.record->queueToken != entry.token ||
        entry.status == WaitQueueStatus::claimed) {
        return;
    }
    try {
        // The file goes first and the record in memory after it. If deletion fails, the record
        // stays, and runCancel keeps refusing for as long as it does.
        m_port.recoveryStore().deleteQueueClaimArtifact();
    } catch (const std::exception &failure) {
        logSessionEvent(queueCategory, u"접속 전환 보안표 정리 실패"_qs, failureTypeName(failure),
                        std::nullopt, SessionEventLevel::error);
        return;
    }
    m_claims.record.reset();
    m_claims.recordUnreadable = false;
}

// Leaves m_claims untouched: a claim whose outcome is unknown outlives the reservation shown here.
void WaitQueue::resetWaitQueue()
{
    ++m_generation;
    m_pollTimer.stop();
    m_offerTimer.stop();
    m_countdownEntry.reset();
    m_statusRequestInFlight = false;
    m_operationRunning = false;
    m_cancelQuestionOpen = false;
    m_entry.reset();
    m_claimSession.reset();
    m_revisionPolledAtExpiry.reset();
    m_serverClock.reset();
    m_serverClockWatch.invalidate();
    // Without a mounted shell only the properties are announced, and the port is not asked to
    // rebuild.
    if (m_port.isMounted())
        rebuild();
    else
        Q_EMIT changed();
}

void WaitQueue::startOfferCountdown()
{
    // Stops first, so a call for an entry that is no longer offered ends the countdown, and one
    // for a new offer restarts it on that entry.
    m_offerTimer.stop();
    m_countdownEntry.reset();
    if (!m_entry || !m_entry->isOffered())
        return;
    m_countdownEntry = m_entry;
    m_offerTimer.start(timings().countdownTick);
}

void WaitQueue::onOfferTick()
{
    if (!m_port.isMounted() || !m_entry || !m_countdownEntry)
        return;
    // Each tick refreshes the panel, because the remaining time is computed when read and not
    // stored.
    rebuild();
    // Asked once per revision when the offer ran out here; whether it expired is the
    // service's to say.
    const auto remaining = offerTimeRemaining();
    // An empty m_revisionPolledAtExpiry differs from every revision, so the first tick at zero
    // asks. With 7 noted, later ticks at zero stay quiet until a reply with another revision
    // clears the note. An unknown remaining time never asks.
    if (remaining && remaining->count() == 0 &&
        m_revisionPolledAtExpiry != m_countdownEntry->revision) {
        m_revisionPolledAtExpiry = m_countdownEntry->revision;
        pollWaitQueueStatus(m_generation);
    }
}

QCoro::Task<> WaitQueue::probeWaitQueueAfterLogin(QString memberId)
{
    return runProbe(this, std::move(memberId));
}

QCoro::Task<> WaitQueue::runProbe(QPointer<WaitQueue> self, QString memberId)
{
    const std::optional<QueueCredentials> credentials = self->m_port.credentials();
    if (!credentials || credentials->memberId != memberId || credentials->password.isEmpty() ||
        self->m_entry) {
        co_return;
    }
    // Noted before the wait: if the member joins or resets a queue meanwhile, the generation
    // differs and the probe's answer is dropped.
    const quint64 generation = self->m_generation;
    const WaitQueueReply reply = co_await sendQueueProbe(*credentials);
    if (!self)
        co_return;
    WaitQueuePort &port = self->m_port;
    // Read again after the wait, since the member may have logged out or another may have logged
    // in. A live session or a parked ticket also takes precedence over the restored reservation.
    const std::optional<QueueCredentials> now = port.credentials();
    if (!port.isMounted() || !now || now->memberId != memberId ||
        generation != self->m_generation || port.hasLiveSession() || port.hasParkedTicket() ||
        !reply.ok || !reply.entry || !reply.entry->isLive()) {
        co_return;
    }
    self->enterWaitQueue(*reply.entry, true);
}

QCoro::Task<> WaitQueue::cancelQueueReservation()
{
    return runCancel(this);
}

QCoro::Task<> WaitQueue::runCancel(QPointer<WaitQueue> self)
{
    if (!self->m_entry || self->m_operationRunning)
        co_return;
    WaitQueuePort &port = self->m_port;
    // A claim whose outcome is not known yet is settled by repeating it, never by a
    // cancel that could cross it.
    if (self->m_claimSession || self->m_claims.record) {
        port.showToast(u"접속 전환 결과를 먼저 확인해야 합니다.\n"
                       u"지금 접속하기를 다시 눌러 같은 요청을 안전하게 확인해 주세요."_qs,
                       timings().recoveryFirstToast);
        co_return;
    }
    const std::optional<QueueCredentials> credentials = port.credentials();
    if (!credentials)
        co_return;
    // Raising the generation makes a status reply that crosses the cancel harmless. Its in-flight
    // flag has to be cleared here, because that reply will no longer do so.
    const quint64 generation = ++self->m_generation;
    self->m_pollTimer.stop();
    self->m_statusRequestInFlight = false;
    self->m_operationRunning = true;
    self->rebuild();

    const WaitQueueReply reply = co_await sendQueueCancel(*credentials, self->m_entry->token);
    if (!self || !self->m_port.isMounted() || generation != self->m_generation || !self->m_entry)
        co_return;
    // Only an entry that has ended confirms the cancel; a live one means the reservation still
    // stands.
    if (reply.entry && !reply.entry->isLive()) {
        self->endWaitQueue(*reply.entry);
        co_return;
    }
    // Must come before the calls below, as scheduleQueuePoll arms nothing while an operation runs.
    self->m_operationRunning = false;
    self->rebuild();
    // No entry, or one older than the held one, leaves the outcome open: the held entry stays and
    // polling resumes to find it out. A live entry of the same or a newer revision is applied like
    // a poll reply.
    if (!reply.entry || reply.entry->revision < self->m_entry->revision) {
        const QString message = reply.message.trimmed();
        self->m_port.showToast(message.isEmpty() ? u"예약 취소를 아직 확인하지 못했습니다."_qs
                                                 : message,
                               timings().changedStateToast);
        self->scheduleQueuePoll(generation, self->m_entry->pollDelaySeconds);
        co_return;
    }
    self->applyQueuePoll(*reply.entry, generation);
}

quint64 WaitQueue::beginClaim()
{
    // The new generation is also the return value, by which the caller can tell later whether its
    // claim is still the current step.
    ++m_generation;
    m_pollTimer.stop();
    m_offerTimer.stop();
    m_statusRequestInFlight = false;
    m_operationRunning = true;
    rebuild();
    return m_generation;
}

void WaitQueue::finishClaimAttempt(const QString &entryToken, bool keepClaim)
{
    // The token ties the attempt to its reservation: if another entry has taken its place
    // meanwhile, nothing is changed.
    if (!m_port.isMounted() || !m_entry || m_entry->token != entryToken)
        return;
    m_port.showLobby();
    m_operationRunning = false;
    if (!keepClaim)
        m_claimSession.reset();
    rebuild();
    startOfferCountdown();
    if (!keepClaim)
        scheduleQueuePoll(m_generation, m_entry->pollDelaySeconds);
}

void WaitQueue::returnFromRefusedClaim(const WaitQueueEntry &entry)
{
    // Both are cleared before applyQueuePoll, whose scheduling would otherwise refuse to arm the
    // next poll.
    m_operationRunning = false;
    m_claimSession.reset();
    applyQueuePoll(entry, m_generation);
}

void WaitQueue::requestConnectNow()
{
    // A kept claim session does not block the press, which is how an unanswered claim gets
    // repeated.
    if (!m_entry || !m_entry->isOffered() || m_operationRunning)
        return;
    Q_EMIT claimRequested();
}

void WaitQueue::confirmCancelQueueReservation()
{
    if (!m_port.isMounted() || !m_entry || m_operationRunning)
        return;
    m_cancelQuestionOpen = true;
    rebuild();
}

void WaitQueue::answerCancelQuestion(bool yes)
{
    if (!m_cancelQuestionOpen)
        return;
    // Closed before the cancel starts, so a second answer finds no open question and sends
    // nothing.
    m_cancelQuestionOpen = false;
    rebuild();
    if (yes && m_port.isMounted())
        startOwned(cancelQueueReservation(), "reservation cancel");
}

void WaitQueue::exitKeepingQueueReservation()
{
    if (m_port.isExiting() || !m_entry || !m_entry->isLive())
        return;
    // The exit is marked before the reset, so a second press is turned away by isExiting. No
    // cancel is sent, and resetWaitQueue stops both timers before the window goes.
    m_port.beginProgramExit();
    logSessionEvent(
        queueCategory, u"대기예약 유지 후 프로그램 종료"_qs,
        u"고객이 대기 화면의 프로그램 종료①을 눌러 서버 대기는 유지하고 접속기만 종료"_qs,
        std::nullopt, SessionEventLevel::system);
    resetWaitQueue();
    m_port.destroyMainWindow();
}

} // namespace kavnir
