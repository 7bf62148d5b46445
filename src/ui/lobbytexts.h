#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace kavnir {

QString formatGameModeLabel(int mode);

// The countdown of a seat offer; none means the queue server's clock is not known yet.
QString formatOfferCountdown(std::optional<std::chrono::milliseconds> offerTimeRemaining);

// YYYY-MM-DD HH:MM:SS of the given local time, or of now when none is given.
QString formatLocalDateTime(const std::optional<QDateTime> &localTime);

// The large number of the queue status view: the position and "번", or "-".
QString formatQueuePosition(std::optional<int> position);

// A game-mode choice counts only when it is one of the member's allowed modes.
std::optional<int> acceptGameModeChoice(const QString &choice, const QList<int> &allowedModes);

// Both kept-seat exit buttons act only for the member who kept the seat, and never while
// another lobby activity runs.
bool parkedExitButtonsEnabled(const QString &ticketMemberId, const QString &memberId,
                              bool blocking);

// The lobby's flags, taken from the controller in one go so that the order in which the
// lobby derives its state is kept in one place.
struct LobbyInputs
{
    bool hasTicket = false;
    bool parkedArtifactUnreadable = false;
    bool keptSeatAlive = false;
    bool hasQueueEntry = false;
    bool queueEntryTerminal = false;
    bool queueEntryOffered = false;
    bool spectating = false;
    bool parkedCheckRunning = false;
    bool resumeRunning = false;
    bool queueOperationRunning = false;
    bool connectionStarting = false;
    bool parkedLobbyEndRunning = false;
    bool logoutRunning = false;
    bool parkRunning = false;
    bool exiting = false;
};

struct LobbyState
{
    bool hasTicket = false;
    bool parkedState = false;
    bool parkedConfirmed = false;
    bool hasQueueEntry = false;
    bool queueActive = false;
    bool seatOffered = false;
    bool blocking = false;
    bool showSelectors = false;
    bool backEnabled = false;

    friend bool operator==(const LobbyState &, const LobbyState &) = default;
};

LobbyState deriveLobbyState(const LobbyInputs &inputs);

// The seat status view's texts, chosen by the first state that holds.
struct LobbySeatStatus
{
    Q_GADGET
    QML_VALUE_TYPE(lobbySeatStatus)
    Q_PROPERTY(QString statusLine MEMBER statusLine)
    Q_PROPERTY(QString headline MEMBER headline)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QColor stateColor MEMBER stateColor)
    Q_PROPERTY(QColor noteColor MEMBER noteColor)
    Q_PROPERTY(bool noteBold MEMBER noteBold)
    Q_PROPERTY(bool showsBillingClock MEMBER showsBillingClock)

public:
    QString statusLine;
    QString headline;
    QString note;
    QColor stateColor;
    QColor noteColor;
    bool noteBold = false;
    bool showsBillingClock = false;
};

LobbySeatStatus deriveLobbySeatStatus(const LobbyState &state, const QString &offerCountdown,
                                      const QString &parkedStatusMessage,
                                      const std::optional<QDateTime> &retentionDeadline);

} // namespace kavnir
