#pragma once

#include "common/orderedjson.h"
#include "continuity/artifactread.h"
#include "continuity/artifactstatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir {

class RecoveryStore;
struct ServiceSession;

enum class ParkedSessionTicketState
{
    draft,
    prepared,
    parked,
    resuming
};

// This computer's memory of a seat session kept running while the launcher is
// closed: whose it is, the granted park, and the secrets that take the seat back.
// The resume token and the owner token are secrets: never logged or shown, and
// kept on disk only through the protected store.
struct ParkedSessionTicket
{
    ParkedSessionTicketState state = ParkedSessionTicketState::draft;
    QString userId;
    QString sessionKey;
    QString intentId;
    QString resumeToken;
    QString deviceId;
    QString prepareEventKey;
    QString commitEventKey;
    QString resumeEventKey;
    QString ownerToken;
    qint64 ownerGeneration = 0;
    int gameMode = 0;
    QDateTime expiresAt;

    friend bool operator==(const ParkedSessionTicket &, const ParkedSessionTicket &) = default;
};

// What a copy changes; every field left empty is taken over. The member, the device,
// the prepare and commit keys and the game mode are never changed by a copy.
struct ParkedTicketChanges
{
    std::optional<QString> sessionKey = std::nullopt;
    std::optional<QString> intentId = std::nullopt;
    std::optional<QString> resumeToken = std::nullopt;
    std::optional<QString> resumeEventKey = std::nullopt;
    std::optional<QString> ownerToken = std::nullopt;
    std::optional<qint64> ownerGeneration = std::nullopt;
    std::optional<QDateTime> expiresAt = std::nullopt;
};

using ParkedTicketArtifactRead = ArtifactRead<ParkedSessionArtifactStatus, ParkedSessionTicket>;

// "draft", "prepared", "parked" or "resuming".
QString parkedTicketStateName(ParkedSessionTicketState state);

// The ticket as its file holds it, keys in their fixed order.
OrderedJsonObject parkedTicketToJson(const ParkedSessionTicket &ticket);

// The ticket, or none when the object breaks any rule of the format.
std::optional<ParkedSessionTicket> parseParkedTicket(const QJsonObject &object);

bool isParkedTicketValid(const ParkedSessionTicket &ticket);

ParkedSessionTicket copyParkedTicket(const ParkedSessionTicket &ticket,
                                     ParkedSessionTicketState state,
                                     const ParkedTicketChanges &changes = {});

// Expired once its end is not later than now.
bool isParkedTicketExpired(const ParkedSessionTicket &ticket);

// Writes a valid ticket to `parked_session.dpapi`. Throws InvalidArgumentError on
// "ticket" for an invalid one and writes nothing; the store's failures pass on.
void saveParkedTicket(const RecoveryStore &store, const ParkedSessionTicket &ticket);

// `parked_session.dpapi` as absent, valid or unreadable; never throws.
ParkedTicketArtifactRead readParkedArtifact(const RecoveryStore &store);

// A resume whose answer was never taken is still to be settled with its own key.
bool isResumePending(bool cleanUpOutstanding, const ParkedSessionTicket &ticket);

// The owner proof a resumed or handed-over session must carry. Throws FormatError
// and leaves the session as it was for a proof of the wrong form.
void applyOwnerProof(ServiceSession &session, qint64 ownerGeneration, const QString &ownerToken);

} // namespace kavnir
