#include "continuity/exitintentstartresend.h"

#include "continuity/exitintentrecord.h"
#include "ledger/logsessionevent.h"
#include "seat/sessionendrequest.h"

namespace kavnir {

namespace {

void logUnsettledRecord()
{
    logSessionEvent(u"SESSION_END"_qs, u"이전 종료① 요청 재전달 확인 필요"_qs,
                    u"종료 기록을 지우거나 새 사용 세션으로 바꾸지 않았습니다."_qs, std::nullopt,
                    SessionEventLevel::error);
}

// The stored record rebuilt as a session, or none when there is no record; throws
// when a record is there that cannot be settled.
std::shared_ptr<ServiceSession>
storedIntentSession(const ExitIntentResender::StoreOpener &openStore)
{
    const std::optional<QJsonObject> record = readExitIntentArtifact(openStore());
    if (!record)
        return nullptr;
    return std::make_shared<ServiceSession>(buildExitIntentSession(*record));
}

} // namespace

QCoro::Task<> resendStoredExitIntentOnStart(ExitIntentResender::StoreOpener openStore,
                                            QPointer<ExitIntentResender> resender)
{
    std::shared_ptr<ServiceSession> session;
    bool unsettled = false;
    try {
        session = storedIntentSession(openStore);
    } catch (const std::exception &) {
        unsettled = true;
    }
    if (session && resender) {
        resender->noteStoredRecord();
        QCoro::Task<bool> sending = sendExitIntentEnd(session);
        bool confirmed = false;
        try {
            confirmed = co_await std::move(sending);
        } catch (const std::exception &) {
        }
        if (!resender)
            co_return;
        try {
            if (confirmed)
                resender->clearExitIntentRecord(session);
            else
                resender->startExitIntentRetryLoop(session);
        } catch (const std::exception &) {
            // Confirmed but the record would not go: keep re-sending, so that the
            // next confirmation tries the delete again.
            unsettled = true;
            resender->startExitIntentRetryLoop(session);
        }
    }
    if (!resender)
        co_return;
    if (unsettled) {
        resender->noteStoredRecord();
        logUnsettledRecord();
    }
    resender->finishStartCheck();
}

} // namespace kavnir
