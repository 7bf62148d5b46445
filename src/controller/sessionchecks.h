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

} // namespace kavnir
