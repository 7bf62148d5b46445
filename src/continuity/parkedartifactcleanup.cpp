/*
 * Deletes the parked ticket file once a session's end is confirmed and keeps ContinuityState in
 * step with what is left on disk. The entry point takes one of four ways: unreadable file, no
 * ticket in memory, ticket of the ended session, ticket of another session. A true result goes
 * with recoveryCleanUpOutstanding being false; a failed delete leaves it set, so a later call can
 * try again.
 */
#include "continuity/parkedartifactcleanup.h"

#include "common/launchererror.h"
#include "ledger/logsessionevent.h"

namespace kavnir {

namespace {

const QString cleanUpCategory = u"PARK_CLEANUP"_qs;

// Empty when the delete succeeded, else the type name of its failure.
std::optional<QString> deleteParkedArtifact(ContinuityState &state)
{
    try {
        recoveryStore(state).deleteParkedArtifact();
        return std::nullopt;
    } catch (const std::exception &failure) {
        return failureTypeName(failure);
    }
}

// Reached with no ticket in memory: true at once when nothing is owed, else one more delete, whose
// failure leaves both flags as they were.
bool retryOutstandingCleanUp(ContinuityState &state)
{
    if (!state.recoveryCleanUpOutstanding)
        return true;
    if (const auto failure = deleteParkedArtifact(state)) {
        logSessionEvent(cleanUpCategory, u"복구 정보 재정리 실패"_qs, *failure, std::nullopt,
                        SessionEventLevel::error);
        return false;
    }
    state.recoveryCleanUpOutstanding = false;
    state.parkedArtifactUnreadable = false;
    return true;
}

bool removeEndedTicket(ContinuityState &state, const std::function<void()> &refresh)
{
    resetParkedLobbyState(state);
    // The ticket is dropped from memory only after the delete worked. After a failure it is still
    // there to match the same ended key on the next call.
    if (const auto failure = deleteParkedArtifact(state)) {
        state.recoveryCleanUpOutstanding = true;
        resetParkedLobbyState(state, u"서버의 접속 종료는 확인했지만\n"
                                     u"이 PC의 복구 정보를 정리하지 못했습니다.\n"
                                     u"새 접속을 시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs);
        logSessionEvent(cleanUpCategory, u"서버 종료 후 복구 정보 정리 실패"_qs, *failure,
                        std::nullopt, SessionEventLevel::error);
        refresh();
        return false;
    }
    state.parkedTicket.reset();
    state.recoveryCleanUpOutstanding = false;
    state.parkedArtifactUnreadable = false;
    refresh();
    return true;
}

} // namespace

bool cleanUpParkedArtifactAfterEnd(ContinuityState &state,
                                   const std::optional<QString> &endedSessionKey,
                                   const std::function<void()> &refresh)
{
    // A file we cannot read may belong to a seat that is still billing; only its
    // owner's recovery may remove it.
    if (state.parkedArtifactUnreadable) {
        state.recoveryCleanUpOutstanding = true;
        state.parkedStatusText = u"이 PC에 원격 사용 복구 정보 파일이 있지만 읽을 수 없습니다.\n"
                                 u"원격 PC와 과금 상태를 확인할 수 있어야 새 접속을 시작할 수 "
                                 u"있습니다.\n복구 정보 확인을 다시 시도해 주세요."_qs;
        return false;
    }
    if (!state.parkedTicket)
        return retryOutstandingCleanUp(state);
    // Without an ended key nothing can match, so the ticket stays and the result is false.
    if (endedSessionKey && state.parkedTicket->sessionKey == *endedSessionKey)
        return removeEndedTicket(state, refresh);
    logSessionEvent(cleanUpCategory, u"다른 보존 세션 복구표 유지"_qs,
                    u"종료된 서버 세션과 로컬 복구표가 일치하지 않음"_qs, std::nullopt,
                    SessionEventLevel::warning);
    return false;
}

} // namespace kavnir
