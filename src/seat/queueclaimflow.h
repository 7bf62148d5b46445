#pragma once

#include "seat/seatstart.h"
#include "seat/waitqueue.h"
#include "seat/waitqueueentry.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

// Writes the claim record of `entry` under `session`'s start request key before the
// claim's start request leaves; false stops the claim before anything is sent. A
// repeat of the same claim keeps its first record.
bool saveQueueClaimRecord(WaitQueue &queue, const WaitQueueEntry &entry,
                          const ServiceSession &session);

// Deletes the claim record once the outcome of `session`'s claim is known; a record of
// another start request is left alone (true). False: the delete failed and the record
// stays.
bool clearQueueClaimRecord(WaitQueue &queue, const ServiceSession &session);

// A claim attempt stopped before or without an answer: back to the lobby with the
// entry. The claim is kept (no polling, the same request is repeated by connect now)
// when asked to or when the record names this very claim.
void finishQueueClaimAttempt(WaitQueue &queue, const WaitQueueEntry &entry, bool keepClaim = false);

// How a claim's seat start ended, as far as its record and the queue are concerned.
enum class QueueClaimOutcome
{
    recordNotSaved, // nothing was sent
    seatAssigned,   // the session goes on as an ordinary connect
    sessionCreated, // refused although the service made a seat session: end it first
    refusedTerminalEntry,
    refusedLiveEntry,
    refusedWithoutEntry, // the service answered with a code and no entry
    unanswered,          // no answer of the service: the claim may have been granted
};

// The outcome of a seat start for a claim. `refusedEntry` is the entry that a refused
// reply carried, when it could be read; `repeatedClaim`: the claim record already named
// this request when it was sent.
QueueClaimOutcome classifyQueueClaimAnswer(const SeatStartAnswer &answer,
                                           const ServiceSession &session,
                                           const std::optional<WaitQueueEntry> &refusedEntry,
                                           bool repeatedClaim = false);

// Only an answer of the service settles a claim; after a time-out, a dropped reply or
// a refusal made here before sending, the service may still hold a seat for it.
bool queueClaimOutcomeSettlesRecord(QueueClaimOutcome outcome);

struct QueueClaimResult
{
    QueueClaimOutcome outcome = QueueClaimOutcome::unanswered;
    QString memberId; // who claimed
    SeatStartAnswer answer;
    std::optional<WaitQueueEntry> refusedEntry;
};

// The record and the seat start of a claim of `entry` on `session`: saves the record,
// sends the start with the entry's token, and deletes the record once the answer
// settles the claim. A `sessionCreated` outcome keeps the record until the end of that
// session is confirmed (clearQueueClaimRecord then). The caller has begun the claim
// (WaitQueue::beginClaim) and shows the seat or the failure.
QCoro::Task<QueueClaimResult> sendQueueClaim(QPointer<WaitQueue> queue,
                                             std::shared_ptr<ServiceSession> session,
                                             WaitQueueEntry entry);

// What the queue does after a claim that did not assign a seat and made no seat
// session: ends, replaces or keeps the entry and tells the member.
QCoro::Task<> settleRefusedQueueClaim(QPointer<WaitQueue> queue, QueueClaimResult result,
                                      WaitQueueEntry claimed);

// Runs a connect flow that claims `entry`, until it ends.
using ClaimConnectRunner = std::function<QCoro::Task<>(WaitQueueEntry entry)>;

// After a login: takes up a claim record left by a crash or a lost answer. The same
// member's claim is repeated with its saved start request key; another account's
// record, or an unreadable one, keeps blocking new seats. True when it took over the
// routing after login; false when there is no record and the queue probe follows.
QCoro::Task<bool> recoverQueueClaim(QPointer<WaitQueue> queue, QString memberId, int gameMode,
                                    int preset, ClaimConnectRunner runClaimConnect);

} // namespace kavnir
