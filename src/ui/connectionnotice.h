#pragma once

#include <QList>
#include <QString>

namespace kavnir {

enum class NoticeAccent
{
    amber,
    green,
    orange,
};

struct ConnectionNoticeRow
{
    QString label;
    QString value;

    friend bool operator==(const ConnectionNoticeRow &, const ConnectionNoticeRow &) = default;
};

// What one of the connection screen's three notices shows; the view lays it out and
// binds the actions by the pane it belongs to.
struct ConnectionNotice
{
    NoticeAccent accent = NoticeAccent::amber;
    QString caption; // without the "◆ " marks
    QString icon;    // the glyph of the notice's icon box
    QString title;
    QString message;
    QList<ConnectionNoticeRow> rows;
    QString primaryLabel;
    QString secondaryLabel;
    QString parkLabel; // only the detached layout has a third action
    bool primaryEnabled = true;
    bool secondaryEnabled = true;
    bool parkEnabled = false;
    bool detached = false;
    bool busy = false;
    bool orbitActive = false;
};

struct ConnectionNoticeOptions
{
    QString parkLabel;
    bool primaryEnabled = true;
    bool secondaryEnabled = true;
    bool detached = false;
    bool busy = false;
    bool orbitActive = false;
    bool parkEnabled = false;
};

ConnectionNotice buildConnectionNotice(NoticeAccent accent, const QString &message,
                                       const QString &title, const QString &primaryLabel,
                                       const QList<ConnectionNoticeRow> &rows,
                                       const QString &secondaryLabel, const QString &caption,
                                       const ConnectionNoticeOptions &options = {});

// The seat-reassignment panel with `secondsLeft` of its 30 s wait.
ConnectionNotice buildReassignmentNotice(int secondsLeft);

// The server-ended notice; `endTimeText` is the end time already formatted.
ConnectionNotice buildServerEndedNotice(const QString &endTimeText, const QString &endReason,
                                        int endCode);

struct RemoteClosedInputs
{
    bool hasSession = false; // a current session not in program-exit-1 mode
    QString seatHealth;      // empty: no value yet
    bool billing = false;
    bool canReopen = false;
    bool launchOptionsKnown = false;
    bool serverEnded = false;
    bool busyLockHeld = false;
    bool parkAllowed = false; // any of the three park checks holds
    // Whether the reopen and the program-exit-1 flows exist to start; a button without
    // its flow stays disabled.
    bool reopenAvailable = true;
    bool exitAvailable = true;
    QString closeTimeText; // already formatted
    int closeCount = 0;
    QString screenStateText;
    int statusCode = 0;
};

ConnectionNotice buildRemoteClosedNotice(const RemoteClosedInputs &inputs);

} // namespace kavnir
