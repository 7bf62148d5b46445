/*
 * Holds the console's decisions as plain functions that work without the console object: which
 * ports and options a start uses, what its log may show, and what a lookup reply means.
 * interpretAdminPinReply reads the JSON first, then settles what becomes of the password, then
 * checks the PIN. Each return short of a PIN leaves found false and a message to show.
 */
#include "account/admintestconsolerules.h"

#include "common/anchoredpattern.h"
#include "ledger/sensitivetextmasking.h"
#include "seat/seatlaunchinfo.h"
#include "service/valuescramblers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kavnir {

namespace {

// AUTH_FAILED with status 401 gives forget, and SERVER_ERROR with 500 gives keep, since that error
// doesn't speak against the password. An unlisted code with a status other than 200 proves nothing
// and changes nothing.
AdminPasswordEffect passwordEffect(int httpStatus, const QString &code)
{
    static const QStringList keptCodes{u"SEAT_NOT_READY"_qs, u"PIN_INVALID"_qs, u"SERVER_ERROR"_qs};
    if (httpStatus == 200 || keptCodes.contains(code))
        return AdminPasswordEffect::keep;
    if (code == u"AUTH_FAILED")
        return AdminPasswordEffect::forget;
    return AdminPasswordEffect::unchanged;
}

} // namespace

QString maskLaunchArguments(const QStringList &arguments)
{
    if (arguments.size() == 1 && arguments.first().startsWith(u"--ctx="))
        return u"--ctx=<보호됨>"_qs;
    return u"<보호되지 않은 인수>"_qs;
}

QString appendRunLogLine(const QString &log, const QString &line)
{
    const QString masked = maskSensitiveText(line);
    if (log.isEmpty())
        return masked;
    const QString appended = log + u'\n' + masked;
    // The added text can hold several lines, so the whole log is split and counted: 503 lines with
    // a limit of 500 lose their first 3.
    const QStringList lines = appended.split(u'\n');
    if (lines.size() <= runLogLineLimit)
        return appended;
    return lines.mid(lines.size() - runLogLineLimit).join(u'\n');
}

EnginePortSet directLaunchPortSet(const std::optional<EnginePortSet> &lookedUpPorts,
                                  const QString &lookedUpAddress, const QString &address,
                                  int basePort)
{
    // A lookup with port 38989 serves only while the field still reads 38989; typing 40000 derives
    // a new set instead.
    if (lookedUpPorts && lookedUpAddress == address && lookedUpPorts->httpPort == basePort)
        return *lookedUpPorts;
    return portSetFromBase(basePort).value_or(defaultEnginePortSet());
}

ConnectorLaunchOptions directTestLaunchOptions(const DirectLaunchFields &fields)
{
    ConnectorLaunchOptions options;
    options.targetAddress = fields.address;
    options.pairingPin = fields.pin;
    options.basePort = fields.basePort;
    options.portSet = fields.ports;
    options.attempt = fields.attempt;
    options.preset = fields.preset;
    options.gameMode = fields.connectionMode;
    options.fullMode = fields.fullScreenKey;
    options.streamEngine = u"legacy"_qs;
    options.test = true;
    return options;
}

int basePortFromText(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 0;
}

AdminPinAnswer interpretAdminPinReply(int httpStatus, const QByteArray &body)
{
    AdminPinAnswer answer;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        answer.failure = error.errorString();
        return answer;
    }
    if (!document.isObject()) {
        answer.failure = u"서버 응답 형식 오류"_qs;
        return answer;
    }
    const QJsonObject reply = document.object();
    // Set before the PIN is looked at, so a 200 reply with an unusable PIN still keeps the
    // password.
    answer.password = passwordEffect(httpStatus, replyText(reply.value(u"code")));
    // ok must be the JSON value true; a 1 or the text true fails.
    if (httpStatus == 200 && reply.value(u"ok") == QJsonValue(true)) {
        static const AnchoredPattern pinForm(u"[0-9]{4,64}"_qs);
        const QString pin = unscrambleServerValue(replyText(reply.value(u"pin_enc")));
        if (!pinForm.matches(pin)) {
            answer.failure = u"PIN 복호화 결과 오류"_qs;
            return answer;
        }
        answer.found = true;
        answer.pin = pin;
        answer.ports = parseSunshinePorts(reply);
        return answer;
    }
    const QString message = replyText(reply.value(u"msg"));
    answer.failure = message.isEmpty() ? u"PIN 조회에 실패했습니다."_qs : message;
    return answer;
}

} // namespace kavnir
