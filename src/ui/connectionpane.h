#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavnir {

namespace ConnectionView {
Q_NAMESPACE
QML_ELEMENT
// Both enumerations know a progress; QML names them with their enumeration.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// Which of its four panes the connection screen shows.
enum class Pane
{
    ServerEnded,
    RemoteScreenClosed,
    Reassignment,
    Progress,
};
Q_ENUM_NS(Pane)

enum class State
{
    Progress,
    Success,
    Failure,
};
Q_ENUM_NS(State)

} // namespace ConnectionView

using ConnectionPane = ConnectionView::Pane;
using ConnectionProgressState = ConnectionView::State;

struct ConnectionPaneInputs
{
    bool serverEndedNotice = false;
    bool remoteScreenClosed = false;
    QString reassignmentText;
};

// A confirmed end hides everything else; a closed remote screen hides a countdown and
// the progress; the countdown hides the progress (and any failure on it).
ConnectionPane chooseConnectionPane(const ConnectionPaneInputs &inputs);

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
