/*
 * Answers the probe, status and cancel requests of the wait queue, and gives other code two ways
 * in: one joins a member to the queue with a refusal, the other claims an offer. Replies about a
 * reservation are a base object merged with the queue's own fields. The queue is advanced before
 * an entry is read, so replies show offers that have just run out as expired; a repeated cancel
 * skips this and gets its stored reply.
 */
#include "standinwaitqueuehandlers.h"

#include "standinservice.h"

namespace kavnir::standin {

namespace {

// On equal keys the queue's field replaces the one in the reply.
QJsonObject withQueue(QJsonObject reply, const QJsonObject &queueFields)
{
    for (auto it = queueFields.constBegin(); it != queueFields.constEnd(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

QJsonObject notFound()
{
    return StandinService::refusal(QStringLiteral("QUEUE_NOT_FOUND"),
                                   QStringLiteral("접속 대기 예약을 찾을 수 없습니다."));
}

// The reservation the request names, when it is the requesting member's.
StandinQueueEntry *namedEntry(StandinService &service, const StandinRequest &request,
                              const StandinMember &member)
{
    StandinWaitQueue &queue = service.state().waitQueue();
    queue.advance(service.state().seats());
    StandinQueueEntry *entry = queue.find(field(request, QStringLiteral("queue_token")));
    // Another member's token gives null just like an unknown one, so both get the same answer.
    return entry && entry->userId == member.userId ? entry : nullptr;
}

// Looks the entry up by member, without a token, and sees only live ones. Having none is a
// successful reply with its own code, not a refusal.
QJsonObject probe(StandinService &service, const StandinRequest &, StandinMember &member)
{
    StandinWaitQueue &queue = service.state().waitQueue();
    queue.advance(service.state().seats());
    const StandinQueueEntry *open = queue.openEntryOf(member.userId);
    if (!open) {
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("code"), QStringLiteral("NO_QUEUE")}};
    }
    return withQueue(QJsonObject{{QStringLiteral("ok"), true}}, queue.replyFields(*open));
}

// Finds closed entries as well, so a client can still learn that its reservation expired or was
// claimed.
QJsonObject status(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    const StandinQueueEntry *entry = namedEntry(service, request, member);
    if (!entry)
        return notFound();
    return withQueue(QJsonObject{{QStringLiteral("ok"), true}},
                     service.state().waitQueue().replyFields(*entry));
}

QJsonObject cancel(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    StandinWaitQueue &queue = service.state().waitQueue();
    const QString key = field(request, QStringLiteral("cancel_event_key"));
    // Must come before the entry is looked at: after the first cancel the entry is closed, and a
    // repeat would get QUEUE_CLOSED instead of the first answer.
    if (const auto earlier = queue.cancelReply(key))
        return *earlier;
    StandinQueueEntry *entry = namedEntry(service, request, member);
    if (!entry)
        return notFound();
    QJsonObject reply;
    // An offer that ran out was closed by the advance in namedEntry, so cancelling it ends in the
    // refusal below.
    if (StandinWaitQueue::isLive(*entry)) {
        queue.cancel(*entry, service.state().seats());
        reply = withQueue(QJsonObject{{QStringLiteral("ok"), true},
                                      {QStringLiteral("msg"), QStringLiteral("예약 취소 완료")}},
                          queue.replyFields(*entry));
    } else {
        reply = withQueue(StandinService::refusal(QStringLiteral("QUEUE_CLOSED"),
                                                  QStringLiteral("이미 종료된 예약입니다.")),
                          queue.replyFields(*entry));
    }
    // Both the success and the QUEUE_CLOSED refusal are kept for a repeat. A reservation that was
    // not found returned earlier and is looked up afresh next time.
    queue.rememberCancelReply(key, reply);
    return reply;
}

} // namespace

void installWaitQueueHandlers(StandinService &service)
{
    service.setWaitQueueHandler(QStringLiteral("probe"), probe);
    service.setWaitQueueHandler(QStringLiteral("status"), status);
    service.setWaitQueueHandler(QStringLiteral("cancel"), cancel);
}

// Joining returns the entry the member already has open, so repeated attempts keep their place.
// The refusal can carry an offer instead of a place, when a seat is held for the member.
QJsonObject noFreeSeatRefusal(StandinService &service, const StandinMember &member)
{
    StandinState &state = service.state();
    const StandinQueueEntry &entry = state.waitQueue().join(member.userId, state.seats());
    return withQueue(StandinService::refusal(QStringLiteral("NO_FREE_SEAT"),
                                             QStringLiteral("현재 접속 가능한 좌석이 없습니다.")),
                     state.waitQueue().replyFields(entry));
}

// An empty result means the claim has been made, not merely allowed. The seat is then free in the
// list, so the caller has to take it before the queue advances again.
std::optional<QJsonObject> refuseQueueClaim(StandinService &service, const StandinMember &member,
                                            const QString &offerToken)
{
    StandinState &state = service.state();
    StandinWaitQueue &queue = state.waitQueue();
    queue.advance(state.seats());
    StandinQueueEntry *entry = queue.find(offerToken);
    if (!entry || entry->userId != member.userId) {
        return StandinService::refusal(QStringLiteral("QUEUE_NOT_FOUND"),
                                       QStringLiteral("접속 대기 예약을 찾을 수 없습니다."));
    }
    // Covers entries still waiting, offers the advance above has just expired, and a second claim
    // with the same token.
    if (entry->status != u"offered") {
        return withQueue(StandinService::refusal(QStringLiteral("QUEUE_NOT_OFFERED"),
                                                 QStringLiteral("접속 가능한 예약이 아닙니다.")),
                         queue.replyFields(*entry));
    }
    queue.claim(*entry, state.seats());
    return std::nullopt;
}

} // namespace kavnir::standin
