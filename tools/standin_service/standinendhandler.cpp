/*
 * Plays the `end` operation of a seat session and gives tests the means to steer and inspect it.
 * end() checks the request and lets recordEnd() close the session and note what ended it;
 * billingRecord() copies those notes out afterwards. The helpers at the bottom end a session from
 * the service's side, or queue refusals and delays that later `end` requests meet.
 */
#include "standinendhandler.h"

#include "standinservice.h"

namespace kavnir::standin {

namespace {

// A program-exit end names its intent; an end without any event key cannot be
// replayed safely and is refused.
bool endFieldsComplete(const StandinRequest &request)
{
    if (field(request, QStringLiteral("event_key")).isEmpty() ||
        field(request, QStringLiteral("end_kind")).isEmpty())
        return false;
    // An ordinary end needs just the event key and the kind; the intent fields are looked at only
    // when the program-exit flag is `1`.
    if (field(request, QStringLiteral("program_exit_1")) != u"1")
        return true;
    return field(request, QStringLiteral("intent_schema")) == u"1" &&
           !field(request, QStringLiteral("intent_at")).isEmpty();
}

void recordEnd(StandinState &state, StandinSeatSession &session, const StandinRequest &request)
{
    state.endSeatSession(session, QStringLiteral("고객 종료"), 0);
    session.endedByEventKey = field(request, QStringLiteral("event_key"));
    session.endKind = field(request, QStringLiteral("end_kind"));
    session.endedByProgramExit = field(request, QStringLiteral("program_exit_1")) == u"1";
    session.intentAt = field(request, QStringLiteral("intent_at"));
}

QJsonObject end(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    StandinState &state = service.state();
    StandinSeatSession *session = state.seatSession(field(request, QStringLiteral("session_key")));
    // A session owned by another member gets the same answer as an unknown key.
    if (!session || session->userId != member.userId)
        return StandinService::sessionGone();
    // Counted before the refusals below, so endRequests covers refused, incomplete and repeated
    // ends as well, for instance 3 after one queued refusal, the real end and one repeat.
    ++session->endRequests;
    // A queued refusal comes before the session's own state is looked at, so it is used up even by
    // an end for a moved or finished session.
    if (const auto code = state.takeRefusal(QStringLiteral("end")))
        return StandinService::refusal(*code, QStringLiteral("종료 요청을 처리할 수 없습니다."));
    if (session->moved)
        return StandinService::ownerChanged();
    if (session->gone)
        return StandinService::sessionGone();
    if (!endFieldsComplete(request))
        return StandinService::refusal(QStringLiteral("BAD_REQUEST"),
                                       QStringLiteral("요청 형식이 올바르지 않습니다."));
    // A repeat of the end, or an end after the service's own: the session is over.
    if (!session->ended)
        recordEnd(state, *session, request);
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("ended"), true},
                       {QStringLiteral("remain_min"), member.remainingMinutes}};
}

} // namespace

void installEndHandler(StandinService &service)
{
    service.setSessionHandler(QStringLiteral("end"), end);
}

std::optional<StandinBillingRecord> billingRecord(StandinState &state, const QString &sessionKey)
{
    const StandinSeatSession *session = state.seatSession(sessionKey);
    if (!session)
        return std::nullopt;
    StandinBillingRecord record;
    // A negative start time means billing has not begun.
    record.started = session->billingStartedMs >= 0;
    record.ended = session->ended;
    record.endedByEventKey = session->endedByEventKey;
    record.endKind = session->endKind;
    record.endedByProgramExit = session->endedByProgramExit;
    record.intentAt = session->intentAt;
    record.endRequests = session->endRequests;
    return record;
}

void endSessionServerSide(StandinState &state, const QString &sessionKey,
                          std::optional<int> resultCode, const QString &detailCode,
                          const QString &reason)
{
    // An unknown session key is passed over silently.
    if (StandinSeatSession *session = state.seatSession(sessionKey))
        state.endSeatSession(*session, reason, resultCode, detailCode);
}

void failNextEnds(StandinService &service, int times, const QString &code)
{
    service.state().refuseNext(QStringLiteral("end"), code, times);
}

void delayNextEnds(StandinService &service, std::chrono::milliseconds delay, int times)
{
    StandinFault fault;
    fault.delay = delay;
    fault.times = times;
    // The key joins the file and the operation, so other operations of `api_session.php` are not
    // delayed.
    service.setFault(QStringLiteral("api_session.php:end"), fault);
}

} // namespace kavnir::standin
