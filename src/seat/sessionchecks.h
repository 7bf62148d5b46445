#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// What decides whether a session is over, gathered by the controller.
struct SessionEndFacts
{
    bool serverEnded = false;
    bool isCurrentSession = false;
    QString sessionKey;
    std::optional<QString> lastEndedSessionKey;
};

// Lets flows drop late completions of a session that is already over.
bool hasSessionEnded(const SessionEndFacts &facts);

// What decides whether a resume attempt still owns the screen.
struct ResumeAttemptFacts
{
    bool mounted = false;
    bool loggedIn = false;
    bool exiting = false;
    bool resumeRunning = false;
    bool connecting = false;
    quint64 resumeGeneration = 0;
    QString loggedInMemberId;
    bool logoutInProgress = false;
    bool parkedLobbyEndRunning = false;
};

bool isResumeAttemptCurrent(const ResumeAttemptFacts &facts, quint64 attempt,
                            const QString &memberId);

// What decides whether the title bar's close button may be pressed.
struct CloseButtonFacts
{
    bool remoteScreenClosedNoticeShown = false;
    // The close event would be answered `disabled`.
    bool closeActionDisabled = false;
    bool startupRecoveryCheckRunning = false;
    bool loginInFlight = false;
    bool connecting = false;
    bool parkPreparationRunning = false;
    bool resumeRunning = false;
};

// Never while the remote-screen-closed notice shows; otherwise when the close event would
// be answered, and also during the start-up recovery check as long as nothing else runs,
// so that a slow check never traps the member.
bool isCloseButtonEnabled(const CloseButtonFacts &facts);

} // namespace kavnir
