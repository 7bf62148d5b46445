#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kavnir {

// Where the service's push channel for one seat session is, and the ticket its hello
// presents.
struct ControlSocketEndpoint
{
    QString url;
    QString ticket;
};

// Only a secure socket, and only a ticket of the service's three-part form.
bool isUsableEndpoint(const ControlSocketEndpoint &endpoint);

inline constexpr char16_t terminateSessionAction[] = u"terminate_session";
inline constexpr char16_t transferReleaseAction[] = u"transfer_release";

// One command the service pushed, as it passed every check.
struct ControlCommand
{
    QString commandId;
    QString action;
    int resultCode = 0;
    QString detailCode;
    QString reason;
    QString handoffId;
    qint64 ownerGeneration = 0;

    friend bool operator==(const ControlCommand &, const ControlCommand &) = default;
};

// One frame as it arrived: text, or bytes that must be UTF-8 text.
struct ControlFrame
{
    QByteArray bytes;
    bool binary = false;
};

// Reads one frame for the client serving `sessionKey`. `serverNowMs` is the service's
// clock as this computer estimates it: a command's stamp is the service's, so a member's
// wrong local clock must neither expire fresh commands nor revive old ones. A command
// stamped further ahead than its own time to live is refused too: nothing the service
// sends honestly is that far ahead, and it would otherwise stay valid for ever. None for
// anything that fails a check; repeats are the caller's to filter.
std::optional<ControlCommand> parseControlFrame(const ControlFrame &frame,
                                                const QString &sessionKey, qint64 serverNowMs);

// The service's clock as estimated from the local one and the last measured offset.
qint64 serverNowMs(qint64 localNowMs, std::optional<std::chrono::milliseconds> offset);

// The `terminate_session` command ids a client already took, oldest first.
struct SeenCommandIds
{
    QStringList ids;
};

// False when `commandId` was already taken; otherwise remembers it, forgetting the
// oldest beyond 64.
bool rememberCommandId(SeenCommandIds &seen, const QString &commandId);

// The wait before reconnect attempt `attempt` (0 based): 1, 2, 5, 10, then 15 s, each
// second of it `second` long.
std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds second);

// The one message the launcher sends on the socket.
QByteArray controlHelloMessage(const QString &ticket);

} // namespace kavnir
