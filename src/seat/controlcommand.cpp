/*
 * Turns control socket frames into a transfer release or a terminate command, and yields nothing
 * for a frame that fails a check. parseControlFrame tests encoding, JSON, action, id, age and
 * session key in turn before a helper builds the command. It does not consult the remembered ids,
 * so a repeated frame parses again until rememberCommandId is asked. The remaining functions serve
 * the connection itself: endpoint form, server time, reconnect delay and hello message.
 */
#include "seat/controlcommand.h"

#include "common/anchoredpattern.h"
#include "common/clock.h"
#include "common/jsonfields.h"
#include "common/orderedjson.h"
#include "seat/seatlaunchinfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace kavnir {

namespace {

// Oldest ids go first: one that returns after 64 newer ones counts as new again.
constexpr qsizetype seenLimit = 64;

// A missing value counts as `missing`; one that is there but no number drops the frame.
std::optional<qint64> wholePartOr(const QJsonObject &object, const QString &key, qint64 missing)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return missing;
    return jsonWholePart<qint64>(value);
}

QJsonObject objectOrEmpty(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::optional<QString> frameText(const ControlFrame &frame)
{
    if (!frame.binary)
        return QString::fromUtf8(frame.bytes);
    // Bytes of a binary frame must be valid UTF-8. Stateless decoding makes a character cut off at
    // the end an error instead of holding it for a next call. Text frames above get replacement
    // characters instead.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(frame.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isFresh(qint64 ts, qint64 ttlSeconds, qint64 nowMs)
{
    // The lifetime comes from the frame itself, so it is bounded before use. A ttl of 30 gives a
    // window of 30000 ms, while 4 or 601 is refused.
    if (ttlSeconds < 5 || ttlSeconds > 600 || ts < 1)
        return false;
    return isStampWithin(ts, nowMs, ttlSeconds * 1000);
}

QString textOr(const QJsonValue &value, const QString &fallback)
{
    // Trimming serves only the blank test; text that is kept keeps its outer spaces.
    const QString text = replyText(value);
    return text.trimmed().isEmpty() ? fallback : text;
}

std::optional<ControlCommand> transferRelease(const QString &commandId, const QJsonObject &params)
{
    static const AnchoredPattern handoffForm(u"[0-9a-f-]{36}"_qs);
    ControlCommand command;
    command.commandId = commandId;
    command.action = QString::fromUtf16(transferReleaseAction);
    command.handoffId = replyText(params.value(u"handoff_id")).toLower();
    if (!handoffForm.matches(command.handoffId))
        return std::nullopt;
    const std::optional<qint64> generation = wholePartOr(params, u"owner_generation"_qs, -1);
    if (!generation || *generation < 0)
        return std::nullopt;
    command.ownerGeneration = *generation;
    command.resultCode = 0;
    command.detailCode = u"SESSION_TRANSFER_RELEASE"_qs;
    command.reason = u"다른 컴퓨터에서 같은 원격 PC 이어하기를 요청했습니다."_qs;
    return command;
}

// Unlike transferRelease, this cannot refuse: a missing or unusable field gets a default, such as
// result code 9, so a faulty detail does not stop the termination.
ControlCommand terminateSession(const QString &commandId, const QJsonObject &targets)
{
    ControlCommand command;
    command.commandId = commandId;
    command.action = QString::fromUtf16(terminateSessionAction);
    command.resultCode = jsonWholePart<int>(targets.value(u"result_code")).value_or(9);
    command.detailCode = textOr(targets.value(u"detail_code"), u"ADMIN_REQUEST"_qs);
    command.reason = textOr(targets.value(u"reason"), u"관리자에 의해 접속이 종료되었습니다."_qs);
    return command;
}

} // namespace

bool isUsableEndpoint(const ControlSocketEndpoint &endpoint)
{
    // Checks the form only: the scheme must be written in lower case, and "a.b.c" passes where
    // "a.b" does not.
    return endpoint.url.startsWith(u"wss://") && endpoint.ticket.split(u'.').size() == 3;
}

std::optional<ControlCommand> parseControlFrame(const ControlFrame &frame,
                                                const QString &sessionKey, qint64 serverNowMs)
{
    static const AnchoredPattern idForm(u"[a-z0-9-]{8,64}"_qs);
    const std::optional<QString> text = frameText(frame);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject message = document.object();
    if (message.value(u"type") != QJsonValue(u"command"_qs))
        return std::nullopt;
    const QJsonValue actionValue = message.value(u"action");
    const QString action =
        actionValue.isString() ? actionValue.toString().trimmed().toLower() : QString();
    const bool release = action == QString::fromUtf16(transferReleaseAction);
    if (!release && action != QString::fromUtf16(terminateSessionAction))
        return std::nullopt;
    if (!message.value(u"data").isObject())
        return std::nullopt;
    const QJsonObject data = message.value(u"data").toObject();
    const QJsonValue idValue = data.value(u"command_id");
    // Lower-casing before the match accepts either case and gives repeats of one id the same
    // spelling for rememberCommandId.
    const QString commandId = idValue.isString() ? idValue.toString().toLower() : QString();
    if (!idForm.matches(commandId))
        return std::nullopt;

    // A missing ttl_sec or ts becomes 0, which isFresh refuses, so both are required in effect.
    const std::optional<qint64> ttl = wholePartOr(data, u"ttl_sec"_qs, 0);
    const std::optional<qint64> ts = wholePartOr(message, u"ts"_qs, 0);
    if (!ttl || !ts || !isFresh(*ts, *ttl, serverNowMs))
        return std::nullopt;

    const QJsonObject targets = objectOrEmpty(data.value(u"targets"));
    const QJsonObject params = objectOrEmpty(data.value(u"params"));
    // The key is read from the object that belongs to the action: a release names its session in
    // params, a termination in targets. A key in the other object is ignored.
    const QJsonObject &named = release ? params : targets;
    if (replyText(named.value(u"session_key")).toLower() != sessionKey.toLower())
        return std::nullopt;
    if (release)
        return transferRelease(commandId, params);
    return terminateSession(commandId, targets);
}

qint64 serverNowMs(qint64 localNowMs, std::optional<std::chrono::milliseconds> offset)
{
    // The offset is server time minus local time: local 1000 with an offset of -200 gives 800.
    // Without one, the local clock stands in.
    return localNowMs + (offset ? offset->count() : 0);
}

bool rememberCommandId(SeenCommandIds &seen, const QString &commandId)
{
    // False means the id was already seen. A repeat does not move it to the back, so it still ages
    // out from its first arrival.
    if (seen.ids.contains(commandId))
        return false;
    seen.ids.append(commandId);
    while (seen.ids.size() > seenLimit)
        seen.ids.removeFirst();
    return true;
}

std::chrono::milliseconds reconnectDelay(int attempt, std::chrono::milliseconds second)
{
    static constexpr std::array<int, 5> seconds{1, 2, 5, 10, 15};
    // Attempts count from 0 and stay at the last step: 0 waits 1 unit, 2 waits 5, and 4 or more
    // wait 15. The unit is passed in, so with 10 ms attempt 2 waits 50 ms.
    return second * seconds[std::size_t(std::clamp(attempt, 0, 4))];
}

QByteArray controlHelloMessage(const QString &ticket)
{
    OrderedJsonObject hello;
    hello.insert(u"type"_qs, u"hello"_qs);
    hello.insert(u"ticket"_qs, ticket);
    hello.insert(u"nickname"_qs, u"kavnir-client"_qs);
    return hello.toJson();
}

} // namespace kavnir
