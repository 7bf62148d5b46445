#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// Which of its four panes the connection screen shows.
enum class ConnectionPane
{
    serverEnded,
    remoteScreenClosed,
    reassignment,
    progress,
};

struct ConnectionPaneInputs
{
    bool serverEndedNotice = false;
    bool remoteScreenClosed = false;
    QString reassignmentText;
};

// A confirmed end hides everything else; a closed remote screen hides a countdown and
// the progress; the countdown hides the progress (and any failure on it).
ConnectionPane chooseConnectionPane(const ConnectionPaneInputs &inputs);

enum class ConnectionProgressState
{
    progress,
    success,
    failure,
};

ConnectionProgressState connectionProgressState(int failureCode, bool connected);

// The header above the progress pane's two panels.
struct ConnectionHeader
{
    QString caption; // shown in upper case
    QString title;
    QString thirdLine;
};

ConnectionHeader connectionHeader(ConnectionProgressState state, int limitSeconds);

// The footnote under the main panel; `supportCode` is used only on failure.
QString connectionFootnote(ConnectionProgressState state, const QString &supportCode);

// The progress bar's value, 0..1; none (an endless bar) when the limit is below 1.
std::optional<double> connectionProgressFraction(int elapsedSeconds, int limitSeconds);

} // namespace kavnir
