/*
 * Answers three yes-or-no questions from facts the caller has gathered, reading nothing else and
 * changing nothing.
 */
#include "seat/sessionchecks.h"

namespace kavnir {

bool hasSessionEnded(const SessionEndFacts &facts)
{
    if (facts.serverEnded && facts.isCurrentSession)
        return true;
    // The presence test comes first because dereferencing an empty optional is undefined.
    return facts.lastEndedSessionKey.has_value() && facts.sessionKey == *facts.lastEndedSessionKey;
}

bool isResumeAttemptCurrent(const ResumeAttemptFacts &facts, quint64 attempt,
                            const QString &memberId)
{
    // The generation drops an attempt overtaken by a newer one: attempt 4 fails once
    // resumeGeneration is 5. The member comparison does the same after a change of account.
    return facts.mounted && facts.loggedIn && !facts.exiting && facts.resumeRunning &&
           facts.connecting && attempt == facts.resumeGeneration &&
           memberId == facts.loggedInMemberId && !facts.logoutInProgress &&
           !facts.parkedLobbyEndRunning;
}

bool isCloseButtonEnabled(const CloseButtonFacts &facts)
{
    if (facts.remoteScreenClosedNoticeShown)
        return false;
    if (!facts.closeActionDisabled)
        return true;
    return facts.startupRecoveryCheckRunning && !facts.loginInFlight && !facts.connecting &&
           !facts.parkPreparationRunning && !facts.resumeRunning;
}

} // namespace kavnir
