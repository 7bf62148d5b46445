#include "continuity/parkedsessionticket.h"

#include "common/clock.h"
#include "common/isodatetime.h"
#include "common/jsonfields.h"
#include "common/launchererror.h"
#include "continuity/recoverystore.h"
#include "service/servicesession.h"

#include "common/anchoredpattern.h"

namespace kavnir {

namespace {

// Counted in UTF-16 units, as QString::size does: a key of 23 is refused, one of 24 passes. The
// characters themselves are not looked at.
constexpr qsizetype minimumEventKeyLength = 24;

bool matches(const QString &text, const char16_t *pattern)
{
    return AnchoredPattern(QString::fromUtf16(pattern)).matches(text);
}

// Uppercase hex digits fail here, whereas isHexToken takes both cases.
bool isLowerUuid(const QString &text)
{
    return matches(text, u"[0-9a-f-]{36}");
}

bool isHexToken(const QString &text)
{
    return matches(text, u"[0-9a-fA-F]{64}");
}

bool isEventKey(const QString &text)
{
    return text.size() >= minimumEventKeyLength;
}

// Either half counts as a proof, so a half-filled one goes before the full check instead of
// passing as absent: an empty token with generation 5 is refused for its token.
bool hasOwnerProof(const ParkedSessionTicket &ticket)
{
    return !ticket.ownerToken.isEmpty() || ticket.ownerGeneration != 0;
}

// Tries the writer's own names, so each spelling lives in one place. A new state must join this
// list too, or tickets saved in it are refused on reading.
std::optional<ParkedSessionTicketState> stateFromName(const QString &name)
{
    for (auto state : {ParkedSessionTicketState::draft, ParkedSessionTicketState::prepared,
                       ParkedSessionTicketState::parked, ParkedSessionTicketState::resuming}) {
        if (parkedTicketStateName(state) == name)
            return state;
    }
    return std::nullopt;
}

qint64 readOwnerGeneration(const QJsonValue &value)
{
    // Only a missing key means "no proof"; a JSON null is not undefined and goes on to the number
    // check.
    if (value.isUndefined())
        return 0;
    // Anything but a whole number reads as a generation the rules refuse.
    return jsonInteger<qint64>(value).value_or(-1);
}

int readGameMode(const QJsonValue &value)
{
    const std::optional<int> mode = jsonInteger<int>(value);
    // A mode outside 11 to 13 does not cost the ticket: 12 stays 12, while 14 becomes 0, the value
    // the writer leaves out.
    return mode && *mode >= 11 && *mode <= 13 ? *mode : 0;
}

// A bad date does not make the ticket invalid, because isParkedTicketValid does not look at the
// end; the secrets stay readable.
QDateTime readExpiry(const QJsonValue &value)
{
    if (const auto parsed = parseIsoDateTime(exactJsonText(value)))
        return *parsed;
    // An unknown end makes the ticket expired; only the service can say more.
    return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
}

} // namespace

QString parkedTicketStateName(ParkedSessionTicketState state)
{
    switch (state) {
    case ParkedSessionTicketState::draft:
        return u"draft"_qs;
    case ParkedSessionTicketState::prepared:
        return u"prepared"_qs;
    case ParkedSessionTicketState::parked:
        return u"parked"_qs;
    case ParkedSessionTicketState::resuming:
        return u"resuming"_qs;
    }
    return {};
}

OrderedJsonObject parkedTicketToJson(const ParkedSessionTicket &ticket)
{
    OrderedJsonObject object;
    // The parser accepts version 1 alone, so this number and its check must change together. The
    // resume key is written even when empty, unlike the optional fields below.
    object.insert(u"v"_qs, 1)
        .insert(u"state"_qs, parkedTicketStateName(ticket.state))
        .insert(u"user_id"_qs, ticket.userId)
        .insert(u"session_key"_qs, ticket.sessionKey)
        .insert(u"intent_id"_qs, ticket.intentId)
        .insert(u"resume_token"_qs, ticket.resumeToken)
        .insert(u"device_id"_qs, ticket.deviceId)
        .insert(u"prepare_event_key"_qs, ticket.prepareEventKey)
        .insert(u"commit_event_key"_qs, ticket.commitEventKey)
        .insert(u"resume_event_key"_qs, ticket.resumeEventKey);
    if (!ticket.ownerToken.isEmpty())
        object.insert(u"owner_token"_qs, ticket.ownerToken);
    // With a token present the generation is written even when it is 0; with neither, both keys
    // stay out and read back as an empty token and 0.
    if (hasOwnerProof(ticket))
        object.insert(u"owner_generation"_qs, ticket.ownerGeneration);
    if (ticket.gameMode != 0)
        object.insert(u"game_mode"_qs, ticket.gameMode);
    object.insert(u"expires_at"_qs, formatIsoUtcMillis(ticket.expiresAt));
    return object;
}

std::optional<ParkedSessionTicket> parseParkedTicket(const QJsonObject &object)
{
    if (jsonInteger<int>(object.value(u"v"_qs)) != 1)
        return std::nullopt;
    const QJsonValue stateValue = object.value(u"state"_qs);
    // A state that is not a string is refused here, before its text is compared.
    const auto state = stateValue.isString() ? stateFromName(stateValue.toString()) : std::nullopt;
    if (!state)
        return std::nullopt;
    ParkedSessionTicket ticket;
    ticket.state = *state;
    ticket.userId = exactJsonText(object.value(u"user_id"_qs));
    ticket.sessionKey = exactJsonText(object.value(u"session_key"_qs));
    ticket.intentId = exactJsonText(object.value(u"intent_id"_qs));
    ticket.resumeToken = exactJsonText(object.value(u"resume_token"_qs));
    ticket.deviceId = exactJsonText(object.value(u"device_id"_qs));
    ticket.prepareEventKey = exactJsonText(object.value(u"prepare_event_key"_qs));
    ticket.commitEventKey = exactJsonText(object.value(u"commit_event_key"_qs));
    ticket.resumeEventKey = exactJsonText(object.value(u"resume_event_key"_qs));
    ticket.ownerToken = exactJsonText(object.value(u"owner_token"_qs));
    ticket.ownerGeneration = readOwnerGeneration(object.value(u"owner_generation"_qs));
    ticket.gameMode = readGameMode(object.value(u"game_mode"_qs));
    ticket.expiresAt = readExpiry(object.value(u"expires_at"_qs));
    // The fields above are gathered without judging them; this one check decides for all,
    // including the -1 of a bad generation.
    if (!isParkedTicketValid(ticket))
        return std::nullopt;
    return ticket;
}

bool isParkedTicketValid(const ParkedSessionTicket &ticket)
{
    if (ticket.userId.isEmpty() || !isLowerUuid(ticket.sessionKey))
        return false;
    // A draft has not been granted a park and must carry no intent id; each later state must have
    // one.
    if (ticket.state == ParkedSessionTicketState::draft ? !ticket.intentId.isEmpty()
                                                        : !isLowerUuid(ticket.intentId))
        return false;
    if (!isHexToken(ticket.resumeToken) || !isValidDeviceId(ticket.deviceId))
        return false;
    if (!isEventKey(ticket.prepareEventKey) || !isEventKey(ticket.commitEventKey))
        return false;
    if (hasOwnerProof(ticket) && (!isHexToken(ticket.ownerToken) || ticket.ownerGeneration < 0))
        return false;
    // A resume under way must have its key; in the other states the key may be empty, but one that
    // is present still has to be long enough.
    if (ticket.state == ParkedSessionTicketState::resuming)
        return isEventKey(ticket.resumeEventKey);
    return ticket.resumeEventKey.isEmpty() || isEventKey(ticket.resumeEventKey);
}

// A change that holds an empty string clears the field, while a change left unset keeps the old
// value. The result is not checked here.
ParkedSessionTicket copyParkedTicket(const ParkedSessionTicket &ticket,
                                     ParkedSessionTicketState state,
                                     const ParkedTicketChanges &changes)
{
    ParkedSessionTicket copy = ticket;
    copy.state = state;
    copy.sessionKey = changes.sessionKey.value_or(ticket.sessionKey);
    copy.intentId = changes.intentId.value_or(ticket.intentId);
    copy.resumeToken = changes.resumeToken.value_or(ticket.resumeToken);
    copy.resumeEventKey = changes.resumeEventKey.value_or(ticket.resumeEventKey);
    copy.ownerToken = changes.ownerToken.value_or(ticket.ownerToken);
    copy.ownerGeneration = changes.ownerGeneration.value_or(ticket.ownerGeneration);
    copy.expiresAt = changes.expiresAt.value_or(ticket.expiresAt);
    return copy;
}

bool isParkedTicketExpired(const ParkedSessionTicket &ticket)
{
    return ticket.expiresAt.toUTC() <= wallClockNow().toUTC();
}

void saveParkedTicket(const RecoveryStore &store, const ParkedSessionTicket &ticket)
{
    // Checked before the write, so a ticket the parser would refuse cannot replace a readable
    // file.
    if (!isParkedTicketValid(ticket))
        throw InvalidArgumentError(u"ticket"_qs, u"ticket shape is invalid"_qs);
    store.writeProtectedArtifact(store.parkedArtifactPath(), parkedTicketToJson(ticket));
}

ParkedTicketArtifactRead readParkedArtifact(const RecoveryStore &store)
{
    // The store gets the same parser as its record reader, so a file is judged by the rules a save
    // must meet.
    return store.readRecordArtifact<ParkedSessionArtifactStatus, ParkedSessionTicket>(
        store.parkedArtifactPath(), parseParkedTicket);
}

bool isResumePending(bool cleanUpOutstanding, const ParkedSessionTicket &ticket)
{
    // The trim matters because isEventKey looks at length alone: a key of 24 spaces is valid there
    // but names no resume here.
    return !cleanUpOutstanding && ticket.state == ParkedSessionTicketState::resuming &&
           !ticket.resumeEventKey.trimmed().isEmpty();
}

void applyOwnerProof(ServiceSession &session, qint64 ownerGeneration, const QString &ownerToken)
{
    // Stricter than the ticket check, which lets a token stand with generation 0; a session needs
    // at least 1. Both halves are judged before either is assigned.
    if (!isHexToken(ownerToken) || ownerGeneration < 1)
        throw FormatError(u"세션 소유 증명 형식 오류"_qs);
    session.ownerToken = ownerToken.toLower();
    session.ownerGeneration = ownerGeneration;
}

} // namespace kavnir
