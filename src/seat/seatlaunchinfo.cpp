/*
 * Turns the service's seat reply into launch options for the connector and copies the seat's data
 * into the session. parseSeatLaunchInfo leads: it checks the session key first, then the address,
 * PIN and port confirmation, then picks the ports and fills the options. External connect ports
 * win over the seat host's own ports, which have fallbacks of their own. Fields the seat cannot
 * run without throw ServiceFormatError, while lesser ones such as the mouse speeds fall back to a
 * default. replyText and replyFlag even out the different JSON types in which the service may send
 * a value.
 */
#include "seat/seatlaunchinfo.h"

#include "common/anchoredpattern.h"
#include "common/jsonfields.h"
#include "engine/launchvaluenormalizers.h"
#include "engine/reconnectowneridentity.h"
#include "service/serviceendpoint.h"
#include "service/serviceformaterror.h"
#include "service/valuescramblers.h"

#include <QHostAddress>

#include <array>

namespace kavnir {

namespace {

const QString launchInfoInvalid = u"서버 좌석 실행정보 검증 실패"_qs;

// Field order of EnginePortSet: https, http, RTSP, video, control, audio.
const std::array<QString, 6> portNames{u"tcp_https_port"_qs,   u"tcp_http_port"_qs,
                                       u"tcp_rtsp_port"_qs,    u"udp_video_port"_qs,
                                       u"udp_control_port"_qs, u"udp_audio_port"_qs};

// The array follows the order of portNames, and the set is filled by position, so a change of
// order in one place must be made in both.
EnginePortSet portSetOf(const std::array<int, 6> &ports)
{
    return EnginePortSet{ports[0], ports[1], ports[2], ports[3], ports[4], ports[5]};
}

// A whole number from a JSON number or a decimal text.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // Text is limited to 15 digits, which fits a qint64, so toLongLong cannot overflow. "+47989"
    // is accepted, "47989.0" is not.
    if (value.isDouble())
        return jsonInteger<qint64>(value);
    if (value.isString()) {
        static const AnchoredPattern decimal(u"[+-]?[0-9]{1,15}"_qs);
        const QString text = value.toString().trimmed();
        if (decimal.matches(text))
            return text.toLongLong();
    }
    return std::nullopt;
}

// A port in 1024..65535, else 0.
int portOrZero(const QJsonValue &value)
{
    const std::optional<qint64> number = wholeNumber(value);
    // Zero marks an unusable port, so the caller can finish collecting the set and judge it as a
    // whole: 80 and 70000 both give 0.
    return number && *number >= 1024 && *number <= 65535 ? int(*number) : 0;
}

bool parsesAsAddress(const QString &text, bool ipv4Only)
{
    // QHostAddress also takes shortened IPv4 forms ("10.1"); the service sends full ones.
    static const AnchoredPattern dottedQuad(u"[0-9]{1,3}(\\.[0-9]{1,3}){3}"_qs);
    QHostAddress address;
    if (text.isEmpty() || !address.setAddress(text))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return dottedQuad.matches(text);
    return !ipv4Only && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isAcceptablePin(const QString &pin)
{
    // Trimming serves just to detect a blank PIN; the PIN itself is passed on with its blanks. The
    // limit counts UTF-16 units.
    if (pin.trimmed().isEmpty() || pin.size() > 128)
        return false;
    for (const QChar character : pin) {
        if (character.unicode() < 0x20)
            return false;
    }
    return true;
}

// A whole number where the service may also send null (0); anything else that is not
// a number makes the reply unusable.
int wholeNumberOrZero(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    const std::optional<qint64> number = wholeNumber(value);
    // A text "2" gives 2, while "2.5" or a number beyond int throws.
    if (!number || !std::in_range<int>(*number))
        throw ServiceFormatError(launchInfoInvalid);
    return int(*number);
}

int mouseSpeed(const QJsonValue &value)
{
    // Out of range becomes 0 rather than the nearest limit: 25 gives 0, not 20.
    const std::optional<qint64> number = looseIntOrNull(value.toVariant());
    return number && *number >= 0 && *number <= 20 ? int(*number) : 0;
}

qint64 ownerClockOffsetMs(const ServiceSession &session)
{
    if (!session.serverClockOffset)
        return 0;
    // An offset of more than 30 seconds either way is dropped, not cut to the limit: 30000 ms is
    // kept, 30001 ms becomes 0.
    const qint64 offset = session.serverClockOffset->count();
    return offset >= -30000 && offset <= 30000 ? offset : 0;
}

void writeSeatFields(ServiceSession &session, const SeatStartPayload &payload)
{
    session.socketUrl = replyText(payload.value(u"socket_url"));
    session.socketTicket = replyText(payload.value(u"socket_ticket"));
    session.shopCode = replyText(payload.value(u"shop_code"));
    session.shopName = replyText(payload.value(u"shop_name"));
    session.seatAddress = replyText(payload.value(u"pc_ip")).trimmed();
    session.seatNumber = replyText(payload.value(u"pc_no"));
    // Just a JSON true counts here, unlike the flags read through replyFlag.
    session.reassigned = payload.value(u"reassigned") == QJsonValue(true);
    session.paidParkSchema = wholeNumberOrZero(payload.value(u"paid_park_schema"));
    // The hold time is checked for its type but not stored here. Leaving it out is fine; sending
    // it as null or text throws.
    if (payload.contains(u"paid_park_hold_sec") && !payload.value(u"paid_park_hold_sec").isDouble())
        throw ServiceFormatError(launchInfoInvalid);
}

} // namespace

QString replyText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Whole numbers are written without exponent or fraction. Others get 17 significant
        // digits, enough to restore the same double, so 0.1 reads "0.10000000000000001".
        if (const std::optional<qint64> whole = jsonInteger<qint64>(value))
            return QString::number(*whole);
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_qs : u"false"_qs;
    // Arrays and objects also end here and read as empty.
    default:
        return {};
    }
}

bool replyFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    // Numbers other than 1 are false, and so is the text "true".
    if (value.isDouble())
        return value.toDouble() == 1.0;
    return value.isString() && value.toString().trimmed() == u"1";
}

std::optional<EnginePortSet> parseConnectPorts(const SeatStartPayload &payload)
{
    int present = 0;
    std::array<int, 6> ports{};
    for (std::size_t i = 0; i < portNames.size(); ++i) {
        const QString key = u"connect_"_qs + portNames[i];
        if (!payload.contains(key))
            continue;
        // A key counts as given even when its value is unusable and its port becomes 0. Five keys
        // therefore fail as incomplete, while six keys with one bad value go on to the check of
        // the whole set.
        ++present;
        ports[i] = portOrZero(payload.value(key));
    }
    if (present == 0)
        return std::nullopt;
    if (present < int(portNames.size()))
        throw ServiceFormatError(u"서버 외부 접속포트 일부가 누락되었습니다."_qs);
    const EnginePortSet set = portSetOf(ports);
    if (!isValidPortSet(set))
        throw ServiceFormatError(u"서버 외부 접속포트 검증 실패"_qs);
    return set;
}

QString resolveConnectTarget(const SeatStartPayload &payload)
{
    const QString seatAddress = replyText(payload.value(u"pc_ip")).trimmed();
    if (!parsesAsAddress(seatAddress, false))
        throw ServiceFormatError(u"서버 좌석 IP 형식 오류"_qs);
    const QString connectHost = replyText(payload.value(u"connect_host")).trimmed();
    // Without an external host the seat's own address is the target, and the connect ports are not
    // looked at here.
    if (connectHost.isEmpty())
        return seatAddress;
    if (!parsesAsAddress(connectHost, true))
        throw ServiceFormatError(u"서버 외부 접속주소 형식 오류"_qs);
    // An external host needs its own ports, so a reply with `connect_host` and no connect ports is
    // refused. A partial or unusable set throws from within the call.
    if (!parseConnectPorts(payload))
        throw ServiceFormatError(u"서버 외부 접속포트가 없습니다."_qs);
    return connectHost;
}

EnginePortSet parseSunshinePorts(const SeatStartPayload &payload)
{
    std::array<int, 6> ports{};
    for (std::size_t i = 0; i < portNames.size(); ++i) {
        const QString prefixed = u"sunshine_"_qs + portNames[i];
        // The prefixed name wins by being present, even with an unusable value; the plain name is
        // read just when the prefixed one is absent.
        ports[i] = portOrZero(payload.contains(prefixed) ? payload.value(prefixed)
                                                         : payload.value(portNames[i]));
    }
    // An absent admin port counts as 47991. Any other given value, usable or not, rules out the
    // listed ports below and leads to the set derived from `sunshine_port`.
    std::optional<int> adminUdpPort = 47991;
    if (payload.contains(u"sunshine_admin_udp_port")) {
        const int port = portOrZero(payload.value(u"sunshine_admin_udp_port"));
        adminUdpPort = port != 0 ? std::optional<int>(port) : std::nullopt;
    }
    const EnginePortSet hostSet = portSetOf(ports);
    if (isValidPortSet(hostSet) && adminUdpPort == 47991)
        return hostSet;
    if (const auto derived = portSetFromBase(payload.value(u"sunshine_port").toVariant()))
        return *derived;
    return defaultEnginePortSet();
}

ConnectorLaunchOptions parseSeatLaunchInfo(ServiceSession &session, const SeatStartPayload &payload,
                                           bool resumeMode)
{
    static const AnchoredPattern sessionKeyForm(u"[0-9a-f-]{36}"_qs);
    const QString sessionKey = replyText(payload.value(u"session_key"));
    if (!sessionKeyForm.matches(sessionKey))
        throw ServiceFormatError(u"서버 세션키 형식 오류"_qs);
    // Thrown before the assignment below, so a reply for another seat leaves the session's own key
    // in place.
    if (session.sessionKey && *session.sessionKey != sessionKey)
        throw ServiceFormatError(u"기존 세션과 다른 좌석 실행정보가 반환되었습니다."_qs);
    session.sessionKey = sessionKey;

    const QString target = resolveConnectTarget(payload);
    // An empty PIN skips unscrambling and is then refused by isAcceptablePin.
    QString pin = replyText(payload.value(u"pincode"));
    if (!pin.isEmpty())
        pin = unscrambleServerValue(pin);

    const QString seatAddress = replyText(payload.value(u"pc_ip")).trimmed();
    if (!parsesAsAddress(seatAddress, false) || !isAcceptablePin(pin) ||
        payload.value(u"sunshine_port_confirmed") != QJsonValue(true)) {
        throw ServiceFormatError(launchInfoInvalid);
    }
    writeSeatFields(session, payload);

    const std::optional<EnginePortSet> connectPorts = parseConnectPorts(payload);
    // Connect ports are taken whole or not at all, and apply even where `connect_host` is empty
    // and the target is `pc_ip`.
    const EnginePortSet ports = connectPorts ? *connectPorts : parseSunshinePorts(payload);
    // Any one of the three signs is enough; a reopen check passes `resumeMode` true and so resumes
    // whatever the payload says.
    const bool resume = resumeMode || payload.value(u"resume_existing_app") == QJsonValue(true) ||
                        payload.value(u"resume_mode") == QJsonValue(u"resume"_qs);

    ConnectorLaunchOptions options;
    options.targetAddress = target;
    options.pairingPin = pin;
    options.basePort = ports.httpPort;
    options.portSet = ports;
    options.attempt = 1;
    // The preset comes from the session, while the game mode and stream engine come from the
    // reply.
    options.preset = normalizeStreamPreset(session.preset);
    options.gameMode = normalizeGameMode(payload.value(u"game_mode").toVariant());
    options.streamEngine = normalizeStreamEngine(payload.value(u"stream_engine").toVariant());
    options.test = false;
    options.resume = resume;
    options.ownerIdentity = buildReconnectOwnerIdentity(u"kavnir"_qs, session.memberId);
    // The owner check goes with resuming; a fresh start does not ask for it.
    options.ownerCheck = resume;
    options.ownerClockOffsetMs = ownerClockOffsetMs(session);
    options.mouseSpeedAbsolute = mouseSpeed(payload.value(u"mouse_speed_1"));
    options.mouseSpeedRelative = mouseSpeed(payload.value(u"mouse_speed_2"));
    options.fileTransferEndpoint = serviceFileUrl(u"api_file_transfer.php"_qs).toString();
    options.fileTransferSession = sessionKey;
    options.clientSafe = false;
    return options;
}

} // namespace kavnir
