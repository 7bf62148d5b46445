/*
 * Turns the result of a login exchange into an accepted, refused or failed outcome. A transport
 * failure ends it at once; a body is checked for JSON syntax, then object shape, then `ok`, then
 * the profile in `data`. The first check that does not hold decides the outcome, so a profile is
 * filled in only after the last one.
 */
#include "account/loginreply.h"

#include "service/jsonmembertexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kavnir {

namespace {

LoginReply failure(const QString &description)
{
    return {LoginReply::Outcome::failed, description, {}};
}

// The service's `msg` as a text of "|"-separated lines; a reply without one still says
// the login failed.
QString refusalMessage(const QJsonValue &message)
{
    // CRLF stands first so that it matches as one break: "a\r\nb" becomes "a|b", not "a||b".
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_qs);
    QString text;
    if (message.isString())
        text = message.toString();
    else if (message.isDouble() || message.isBool())
        text = message.toVariant().toString();
    if (text.isEmpty())
        return u"로그인 실패"_qs;
    return text.replace(lineBreak, u"|"_qs);
}

} // namespace

LoginReply parseLoginReply(const QString &body)
{
    const QByteArray json = body.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return failure(error.errorString());
    const auto memberTexts = topLevelMemberTexts(json);
    if (!document.isObject() || !memberTexts)
        return failure(u"로그인 API JSON 객체 응답이 아닙니다."_qs);

    const QJsonObject reply = document.object();
    // Compared as JSON values without conversion, so a missing `ok`, 1 or "true" is a refusal.
    if (reply.value(u"ok"_qs) != QJsonValue(true))
        return {LoginReply::Outcome::refused, refusalMessage(reply.value(u"msg"_qs)), {}};

    const MemberProfileParse parsed = parseMemberProfile(memberTexts->value(u"data"_qs));
    if (!parsed.profile)
        return failure(parsed.error);
    return {LoginReply::Outcome::accepted, {}, *parsed.profile};
}

LoginReply interpretLoginResult(const ServiceFormResult &result)
{
    if (const auto *failed = std::get_if<TransportFailure>(&result))
        return failure(failed->message);
    return parseLoginReply(std::get<ServiceFormReply>(result).body);
}

} // namespace kavnir
