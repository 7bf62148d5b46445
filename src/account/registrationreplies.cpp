/*
 * Reads the replies to the two sign-up requests, the game list and the new account, from status
 * and body text. Both want a 200, then a JSON object, then an `ok` that is the boolean true. Their
 * empty results mean opposite things: for the list, none is an unusable reply, while for the
 * account request none is success and a failure gives a message to show.
 */
#include "account/registrationreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace kavnir {

namespace {

std::optional<QJsonObject> objectOf(const QString &body, QString *parseError = nullptr)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError)
            *parseError = error.errorString();
        return std::nullopt;
    }
    // Valid JSON that is an array, such as `[]`, ends here with `parseError` untouched, which lets
    // a caller tell it from broken JSON.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString trimmedText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed();
    // A whole number keeps its plain form, so 200 becomes `200`; 200.5 stays `200.5` and later
    // fails to read as an integer code.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

std::optional<RegistrationGame> gameOf(const QJsonValue &element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject object = element.toObject();
    bool ok = false;
    const int code = trimmedText(object.value(u"게임코드"_qs)).toInt(&ok);
    RegistrationGame game{ok ? code : 0, trimmedText(object.value(u"게임이름"_qs)),
                          trimmedText(object.value(u"게임회사"_qs))};
    if (game.code <= 0 || game.name.isEmpty())
        return std::nullopt;
    return game;
}

} // namespace

bool parseReferralFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        return text == u"1" || text == u"true" || text == u"on" || text == u"yes";
    }
    return false;
}

std::optional<RegistrationGamesReply> parseRegistrationGames(int httpStatus, const QString &body)
{
    if (httpStatus != 200)
        return std::nullopt;
    const std::optional<QJsonObject> object = objectOf(body);
    // A number 1 or the text `true` does not equal the boolean, so such a reply is turned down.
    if (!object || object->value(u"ok"_qs) != QJsonValue(true) ||
        !object->value(u"list"_qs).isArray())
        return std::nullopt;
    RegistrationGamesReply reply;
    QSet<int> seen;
    for (const QJsonValue &element : object->value(u"list"_qs).toArray()) {
        const std::optional<RegistrationGame> game = gameOf(element);
        // Invalid entries never reach `seen`: a nameless 200 does not block a later 200 that has a
        // name.
        if (!game || seen.contains(game->code))
            continue;
        seen.insert(game->code);
        reply.games.append(*game);
    }
    std::stable_sort(reply.games.begin(), reply.games.end(),
                     [](const auto &a, const auto &b) { return a.code < b.code; });
    reply.referralBonus = parseReferralFlag(object->value(u"referral_payout_on"_qs));
    return reply;
}

std::optional<QString> registrationReplyMessage(int httpStatus, const QString &body)
{
    if (httpStatus != 200)
        return u"가입 서버 오류 ("_qs + QString::number(httpStatus) + u")"_qs;
    QString parseError;
    const std::optional<QJsonObject> object = objectOf(body, &parseError);
    if (!parseError.isEmpty())
        return u"서버 연결 실패: "_qs + parseError;
    if (!object)
        return u"가입 서버 응답을 확인할 수 없습니다."_qs;
    if (object->value(u"ok"_qs) == QJsonValue(true))
        return std::nullopt;
    // `error` wins over `msg`; an empty or non-text value falls through to the next key, then to
    // the general line.
    for (const QString &key : {u"error"_qs, u"msg"_qs}) {
        const QJsonValue value = object->value(key);
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return u"가입에 실패했습니다."_qs;
}

} // namespace kavnir
