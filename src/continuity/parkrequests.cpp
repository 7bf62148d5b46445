/*
 * Sends each park or resume operation through the session's transport and hands the reply to the
 * matching reader. Anything that is not a reply, and an exception while sending or reading,
 * becomes a result with a local code and message, so callers branch on codes alone. Parameters are
 * taken by value because they must outlive the suspensions of the coroutine.
 */
#include "continuity/parkrequests.h"

#include "service/serviceformaterror.h"
#include "service/servicetransport.h"

namespace kavnir {

namespace {

QString sessionKeyOf(const ServiceSession &session)
{
    return session.sessionKey.value_or(QString());
}

} // namespace

QCoro::Task<ParkPrepareResult> sendParkPrepare(std::shared_ptr<ServiceSession> session,
                                               HeartbeatFlight heartbeat, QString deviceId,
                                               QString prepareEventKey, QString resumeToken)
{
    // Answered without a request. The code is one that isParkGoneCode accepts, so a missing key
    // looks to callers like a seat that no longer exists.
    if (sessionKeyOf(*session).isEmpty())
        co_return ParkPrepareResult{false, u"SESSION_GONE"_qs, {}, {}, resumeToken, {}};
    co_await heartbeat.awaitPending();
    try {
        // The key is read again here, so the request uses the session as it stands after the
        // heartbeat wait.
        const TransportResult result = co_await postSessionOp(
            session,
            parkPrepareFields(sessionKeyOf(*session), prepareEventKey, deviceId, resumeToken));
        if (result.isReply())
            co_return readParkPrepareReply(result.reply(), resumeToken);
    } catch (const std::exception &) {
    }
    // Reached both when the transport gave no reply and when sending or reading threw. The sent
    // token goes back with the refusal.
    co_return ParkPrepareResult{false, u"NET_FAIL"_qs, u"서버 연결이 지연되고 있습니다."_qs,
                                {},    resumeToken,    {}};
}

QCoro::Task<ParkCommitResult> sendParkCommit(std::shared_ptr<ServiceSession> session,
                                             QString commitEventKey, QString intentId,
                                             QString resumeToken)
{
    if (sessionKeyOf(*session).isEmpty())
        co_return ParkCommitResult{false, u"SESSION_GONE"_qs, {}, {}, false};
    try {
        const TransportResult result =
            co_await postSessionOp(session, parkCommitFields(sessionKeyOf(*session), intentId,
                                                             resumeToken, commitEventKey));
        if (result.isReply())
            co_return readParkCommitReply(result.reply());
    } catch (const std::exception &) {
    }
    // Does not prove that the seat was not parked: the service may have carried out the commit and
    // only its answer was lost.
    co_return ParkCommitResult{
        false, u"NET_FAIL"_qs, u"보존 확정 응답을 받지 못했습니다."_qs, {}, false};
}

// Needs no session key, since the resume token and device id name the parked seat.
QCoro::Task<ResumeProbeResult> sendResumeProbe(std::shared_ptr<ServiceSession> session,
                                               QString deviceId, QString resumeToken)
{
    try {
        const TransportResult result =
            co_await postSessionOp(session, resumeProbeFields(resumeToken, deviceId));
        if (result.isReply())
            co_return readResumeProbeReply(result.reply());
    } catch (const std::exception &) {
    }
    // The other fields keep their defaults, so the seat health reads "checking" and no remaining
    // time is given.
    ResumeProbeResult failed;
    failed.code = u"NET_FAIL"_qs;
    failed.message = u"보존 중인 원격 PC를 확인하지 못했습니다."_qs;
    co_return failed;
}

QCoro::Task<ResumeResult> sendResume(std::shared_ptr<ServiceSession> session, QString deviceId,
                                     QString resumeEventKey, QString resumeToken)
{
    ResumeResult failed;
    try {
        const TransportResult result =
            co_await postSessionOp(session, resumeFields(resumeToken, deviceId, resumeEventKey));
        if (result.isReply())
            co_return readResumeReply(*session, result.reply(), resumeEventKey);
        // A format failure of the transport is thrown to share the handler below with format
        // errors raised while the reply is read.
        if (result.failure().kind == TransportFailureKind::format)
            throw ServiceFormatError(result.failure().message);
    } catch (const ServiceFormatError &) {
        // This handler has to come before the general one, which would turn the error into
        // NET_FAIL. The result holds no rotated token here, while readResumeReply can return the
        // same code with one, so callers must handle both.
        failed.code = u"BAD_SEAT_RESPONSE"_qs;
        failed.message = u"서버가 올바른 동일 좌석 정보를 전달하지 않았습니다."_qs;
        co_return failed;
    } catch (const std::exception &) {
    }
    // The resume may still have taken effect on the service, as with a commit whose answer was
    // lost.
    failed.code = u"NET_FAIL"_qs;
    failed.message = u"동일 원격 PC 재연결 요청이 지연되고 있습니다."_qs;
    co_return failed;
}

} // namespace kavnir
