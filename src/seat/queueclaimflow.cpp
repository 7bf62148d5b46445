/*
 * Claims a seat for a wait-queue entry so that the claim can be repeated after a lost answer or a
 * restart. A record with the start request key is written to the recovery store before the request
 * goes out, and deleted only when the answer settles the claim. `sendQueueClaim` saves, sends and
 * classifies; `settleRefusedQueueClaim` turns an outcome without a seat into queue state and a
 * toast; `recoverQueueClaim` rebuilds the session from a stored record and runs the claim again
 * under the same key. The copy in the queue's claim state follows the file and tells a repeated
 * claim from a first one.
 */
#include "seat/queueclaimflow.h"

#include "common/clock.h"
#include "common/launchererror.h"
#include "common/timings.h"
#include "continuity/queueclaimrecord.h"
#include "continuity/recoverystore.h"
#include "ledger/logsessionevent.h"

namespace kavnir {

namespace {

using namespace std::chrono_literals;

const QString queueCategory = u"WAIT_QUEUE"_qs;
const QString dealerCode = u"kavnir"_qs;

const QString unreadableRecordText =
    u"이전 접속 전환 보안표를 읽지 못했습니다.\n새 좌석을 배정하지 말고 관리자에게 문의해 주세요."_qs;

// Codes a seat start gives without an answer of the service that could be read. A
// body that was not a seat reply at all may have carried the seat the claim made.
bool isUnansweredStartCode(const QString &code)
{
    return code == u"NET_FAIL" || code == u"QUEUE_NOT_CLAIMABLE" ||
           code == u"ALTERNATE_RETRY_INVALID" || code == u"BAD_SEAT_RESPONSE";
}

// Member, dealer, token and request key must all match. Revision, status and times are left out,
// so the same claim is still recognised after the entry has been updated.
bool recordNamesClaim(const QueueClaimRecord &record, const QString &memberId,
                      const QString &queueToken, const QString &startRequestKey)
{
    return record.userId == memberId && record.dealerCode == dealerCode &&
           record.queueToken == queueToken && record.startRequestKey == startRequestKey;
}

WaitQueueEntry entryFromRecord(const QueueClaimRecord &record)
{
    WaitQueueEntry entry;
    entry.token = record.queueToken;
    // A status text that cannot be mapped counts as offered, so an odd value does not stop the
    // recovery.
    entry.status = queueStatusFromWireText(record.queueStatus).value_or(WaitQueueStatus::offered);
    entry.revision = record.queueRevision;
    entry.serverTime = record.serverTime;
    entry.offerExpiry = record.offerExpiry;
    entry.pollDelaySeconds = record.pollDelaySeconds;
    return entry;
}

QueueClaimArtifactRead readRecord(WaitQueuePort &port)
{
    try {
        return readQueueClaimArtifact(port.recoveryStore());
    } catch (const std::exception &) {
        // No place for the store at all: as doubtful as a file that cannot be read.
        return {PendingWaitQueueClaimArtifactStatus::unreadable, std::nullopt};
    }
}

// Returns true so that `recoverQueueClaim` can pass it on as its own result: a doubtful record
// counts as a claim that is still open.
bool markUnreadable(WaitQueue &queue)
{
    queue.claimState().recordUnreadable = true;
    queue.port().showToast(unreadableRecordText, timings().unsettledEndToast);
    return true;
}

} // namespace

// True means a record for exactly this claim is in place; on false `sendQueueClaim` sends nothing.
bool saveQueueClaimRecord(WaitQueue &queue, const WaitQueueEntry &entry,
                          const ServiceSession &session)
{
    QueueClaimState &claims = queue.claimState();
    if (claims.record &&
        recordNamesClaim(*claims.record, session.memberId, entry.token, session.startRequestKey)) {
        // A repeat leaves the file as first written, with its original revision and times.
        return true;
    }
    // The record needs an expiry, so an entry without one cannot be claimed.
    if (!entry.offerExpiry)
        return false;
    const QueueClaimRecord record{session.memberId,
                                  dealerCode,
                                  entry.token,
                                  session.startRequestKey,
                                  queueStatusWireText(entry.status),
                                  entry.revision,
                                  entry.serverTime.toUTC(),
                                  entry.offerExpiry->toUTC(),
                                  entry.pollDelaySeconds,
                                  wallClockNow().toUTC()};
    try {
        writeQueueClaimArtifact(queue.port().recoveryStore(), record);
    } catch (const std::exception &failure) {
        logSessionEvent(queueCategory, u"접속 전환 보안표 저장 실패"_qs, failureTypeName(failure),
                        std::nullopt, SessionEventLevel::error);
        return false;
    }
    // Set only after the write went through, so the copy in memory never names a claim the file
    // lacks because of a failed write.
    claims.record = record;
    claims.recordUnreadable = false;
    return true;
}

bool clearQueueClaimRecord(WaitQueue &queue, const ServiceSession &session)
{
    QueueClaimState &claims = queue.claimState();
    // A record of another request is not this session's to delete; leaving it in place still
    // counts as success.
    if (!claims.record || claims.record->startRequestKey != session.startRequestKey)
        return true;
    // The file goes first. If that fails, the copy in memory stays too, and the same claim is
    // still seen as a repeat.
    try {
        queue.port().recoveryStore().deleteQueueClaimArtifact();
    } catch (const std::exception &failure) {
        logSessionEvent(queueCategory, u"접속 전환 보안표 정리 실패"_qs, failureTypeName(failure),
                        std::nullopt, SessionEventLevel::error);
        return false;
    }
    claims.record.reset();
    claims.recordUnreadable = false;
    return true;
}

void finishQueueClaimAttempt(WaitQueue &queue, const WaitQueueEntry &entry, bool keepClaim)
{
    const std::optional<QueueClaimRecord> &record = queue.claimState().record;
    const std::shared_ptr<ServiceSession> claim = queue.claimSession();
    // A claim whose record still stands is kept whatever the caller asked: the record must carry
    // the entry's token and the queue's claim session the same request key. Otherwise `keepClaim`
    // alone decides.
    const bool sameClaim = record && record->queueToken == entry.token && claim &&
                           claim->startRequestKey == record->startRequestKey;
    queue.finishClaimAttempt(entry.token, keepClaim || sameClaim);
}

// The order of the tests matters. A seat wins over everything, then a session key, which shows
// that a session exists although the answer was not ok. Next come the codes that leave the result
// unknown, and only then is the refused entry trusted to say how the queue stands.
QueueClaimOutcome classifyQueueClaimAnswer(const SeatStartAnswer &answer,
                                           const ServiceSession &session,
                                           const std::optional<WaitQueueEntry> &refusedEntry,
                                           bool repeatedClaim)
{
    if (answer.ok)
        return QueueClaimOutcome::seatAssigned;
    if (session.sessionKey)
        return QueueClaimOutcome::sessionCreated;
    // Tested before the entry, so a code such as NET_FAIL stays unanswered even when a queue entry
    // could be parsed.
    if (isUnansweredStartCode(session.lastStartCode))
        return QueueClaimOutcome::unanswered;
    // A first answer that the entry is claimed may come while the service is still
    // making this very claim's seat (an earlier attempt of the same request); asked
    // again with the same request, the service answers with that seat or says it
    // holds none for it.
    if (refusedEntry && refusedEntry->status == WaitQueueStatus::claimed && !repeatedClaim)
        return QueueClaimOutcome::unanswered;
    // A claimed entry gets this far only on a repeated claim; the first time it was still taken as
    // unanswered.
    if (refusedEntry) {
        return refusedEntry->isLive() ? QueueClaimOutcome::refusedLiveEntry
                                      : QueueClaimOutcome::refusedTerminalEntry;
    }
    return QueueClaimOutcome::refusedWithoutEntry;
}

bool queueClaimOutcomeSettlesRecord(QueueClaimOutcome outcome)
{
    switch (outcome) {
    case QueueClaimOutcome::seatAssigned:
    case QueueClaimOutcome::refusedTerminalEntry:
    case QueueClaimOutcome::refusedLiveEntry:
    case QueueClaimOutcome::refusedWithoutEntry:
        return true;
    // These keep the record: after an unanswered request it is what lets the next attempt reuse
    // the same key.
    case QueueClaimOutcome::recordNotSaved:
    case QueueClaimOutcome::sessionCreated:
    case QueueClaimOutcome::unanswered:
        return false;
    }
    return false;
}

QCoro::Task<QueueClaimResult> sendQueueClaim(QPointer<WaitQueue> queue,
                                             std::shared_ptr<ServiceSession> session,
                                             WaitQueueEntry entry)
{
    QueueClaimResult result;
    result.memberId = session->memberId;
    // The record already names this request: the claim is being asked again.
    const bool repeated = queue && queue->claimState().record &&
                          recordNamesClaim(*queue->claimState().record, session->memberId,
                                           entry.token, session->startRequestKey);
    // `repeated` has to be worked out before this save, which makes the record name the claim;
    // computed afterwards, every first attempt would look like a repeat. A failed save ends here,
    // so no request leaves without a record behind it.
    if (!queue || !saveQueueClaimRecord(*queue, entry, *session)) {
        result.outcome = QueueClaimOutcome::recordNotSaved;
        co_return result;
    }
    QCoro::Task<SeatStartAnswer> starting =
        sendSeatStart(session, SeatStartClaim{entry.token, entry.isOffered()}, QString());
    result.answer = co_await std::move(starting);
    if (result.answer.queueReply) {
        try {
            result.refusedEntry = parseWaitQueueEntry(*result.answer.queueReply, entry.token);
        } catch (const LauncherError &) {
            // An entry that breaks the rules is as good as none.
        }
    }
    // Works without the queue, so the caller gets a true outcome even if the queue was destroyed
    // during the await.
    result.outcome =
        classifyQueueClaimAnswer(result.answer, *session, result.refusedEntry, repeated);
    // Without the queue the window is gone; the record stays for the next login.
    if (queue && queueClaimOutcomeSettlesRecord(result.outcome))
        clearQueueClaimRecord(*queue, *session);
    co_return result;
}

QCoro::Task<> settleRefusedQueueClaim(QPointer<WaitQueue> queue, QueueClaimResult result,
                                      WaitQueueEntry claimed)
{
    if (!queue)
        co_return;
    WaitQueuePort &port = queue->port();
    switch (result.outcome) {
    case QueueClaimOutcome::recordNotSaved:
        finishQueueClaimAttempt(*queue, claimed);
        port.showToast(u"안전 복구 정보를 저장하지 못해 접속 전환을 시작하지 않았습니다."_qs,
                       timings().recoveryFirstToast);
        co_return;
    case QueueClaimOutcome::refusedTerminalEntry:
        // The entry can be read unchecked: the classification gives the two entry outcomes only
        // when one was parsed.
        queue->endWaitQueue(*result.refusedEntry);
        co_return;
    case QueueClaimOutcome::refusedLiveEntry:
        queue->returnFromRefusedClaim(*result.refusedEntry);
        port.showToast(u"접속 예약 상태가 변경되어 다시 확인합니다."_qs,
                       timings().changedStateToast);
        co_return;
    case QueueClaimOutcome::unanswered:
        // Keeps the claim, so pressing the button again repeats the same request instead of
        // opening a second one.
        finishQueueClaimAttempt(*queue, claimed, true);
        port.showToast(u"접속 전환 결과를 확인하지 못했습니다.\n"
                       u"같은 버튼을 다시 누르면 같은 요청으로 안전하게 확인합니다."_qs,
                       timings().recoveryFirstToast);
        co_return;
    case QueueClaimOutcome::refusedWithoutEntry:
        break;
    case QueueClaimOutcome::seatAssigned:
    case QueueClaimOutcome::sessionCreated:
        // A seat or session exists, so there is no refusal to settle and the queue is left as it
        // is.
        co_return;
    }
    port.showToast(u"접속 예약 상태를 서버에서 다시 확인합니다."_qs, timings().recoveryFirstToast);
    const std::optional<QueueCredentials> credentials = port.credentials();
    // Another member may have logged in while the claim was out; the queue is then not reset on
    // behalf of the old one.
    if (!credentials || credentials->memberId != result.memberId)
        co_return;
    // The refusal said nothing about the entry, so the local state is dropped and the service is
    // asked afresh.
    queue->resetWaitQueue();
    co_await queue->probeWaitQueueAfterLogin(result.memberId);
}

// The result is false only when no record exists. True covers all the rest: a claim that was run
// again, a record that is unreadable or belongs to someone else, and a queue or login that is
// gone.
QCoro::Task<bool> recoverQueueClaim(QPointer<WaitQueue> queue, QString memberId, int gameMode,
                                    int preset, ClaimConnectRunner runClaimConnect)
{
    if (!queue)
        co_return true;
    WaitQueuePort &port = queue->port();
    const QueueClaimArtifactRead read = readRecord(port);
    const std::optional<QueueCredentials> credentials = port.credentials();
    // The credentials must still be those of the member this recovery was started for.
    if (!port.isMounted() || !credentials || credentials->memberId != memberId)
        co_return true;
    QueueClaimState &claims = queue->claimState();
    if (read.status == PendingWaitQueueClaimArtifactStatus::absent) {
        claims.record.reset();
        claims.recordUnreadable = false;
        co_return false;
    }
    if (read.status == PendingWaitQueueClaimArtifactStatus::unreadable)
        co_return markUnreadable(*queue);

    const QueueClaimRecord record = *read.record;
    claims.record = record;
    claims.recordUnreadable = false;
    // The record stays on disk and in the claim state, since only its own member can ask for that
    // claim again.
    if (record.dealerCode != dealerCode || record.userId != memberId) {
        port.showToast(u"이 PC에 다른 계정의 접속 전환 정보가 있습니다.\n"
                       u"해당 계정으로 로그인해 안전 복구해 주세요."_qs,
                       timings().unsettledEndToast);
        co_return true;
    }
    std::shared_ptr<ServiceSession> session;
    try {
        // Built with the stored request key rather than a new one; that key is what lets the
        // service match this to the earlier request.
        session = std::make_shared<ServiceSession>(
            initClaimRecoveryServiceSession(memberId, credentials->password, credentials->deviceId,
                                            gameMode, preset, record.startRequestKey));
    } catch (const LauncherError &) {
        co_return markUnreadable(*queue);
    }
    const WaitQueueEntry entry = entryFromRecord(record);
    // The queue shows the stored entry and holds the rebuilt session before the connect starts, so
    // `finishQueueClaimAttempt` can match the session to the record and keep the claim.
    queue->enterWaitQueue(entry, true);
    queue->setClaimSession(session);
    logSessionEvent(queueCategory, u"접속 전환 응답 안전 복구"_qs,
                    u"저장된 동일 start_request_key로 서버 결과 재확인"_qs, std::nullopt,
                    SessionEventLevel::warning);
    QCoro::Task<> connecting = runClaimConnect(entry);
    co_await std::move(connecting);
    co_return true;
}

} // namespace kavnir
