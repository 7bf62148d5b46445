#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// What the customer message of a failure reads from the seat session besides the code
// and the text.
struct FailureMessageContext
{
    int gameMode = 11;
    // The connect watchdog's limit, named in the message of a timed-out attempt.
    int watchdogLimitSeconds = 45;
    // Server time minus local time; none when no reply carried a usable Date.
    std::optional<std::chrono::milliseconds> clockOffset;
};

// The short label of a legacy code for ledger titles and the connection screen.
QString engineFailureShortLabel(int legacyCode);

// The two-line customer message of a legacy code ("\n" between the lines).
QString connectFailureMessage(int legacyCode, const QString &text,
                              const FailureMessageContext &context);

// The message of a clock refusal (4096), with the measured difference when the seat
// named the time window.
QString timeMismatchMessage(const QString &text,
                            std::optional<std::chrono::milliseconds> clockOffset);
QString clockDifferenceText(std::optional<std::chrono::milliseconds> clockOffset);
// "1시간 2분 5초"; whole seconds, halves rounded away from zero.
QString formatDurationKorean(std::chrono::milliseconds duration);

// A clock refusal that is really an owner conflict: 4077 when the seat names the
// conflict, 4088 when it only failed to confirm its owner. Any other code is returned
// as it is.
int remapOwnerConflictCode(int legacyCode, const QString &text);
// The owner conflicts that send the member to another seat.
bool isOwnerConflictSwitch(int legacyCode, const QString &text);
bool mentionsInvalidTimeWindow(const QString &text);

// Added after an empty line wherever the end of a failed attempt was not confirmed.
QString failedEndUnconfirmedText();

} // namespace kavnir
