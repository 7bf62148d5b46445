/*
 * Checks how the service's seat reply becomes connector launch options, and how failed starts
 * become legacy codes and error texts. The parsing tests take goodPayload(), lay a few changes
 * over it with with(), and pass the result to parseSeatLaunchInfo together with a fresh session;
 * the parser both returns options and writes seat fields into that session. A bad reply is
 * expected to throw ServiceFormatError with a fixed message. Port parsing and the failure mappings
 * are tested directly through their own tables.
 */
#include "buildsettings.h"
#include "common/launchererror.h"
#include "seat/seatlaunchinfo.h"
#include "seat/seatstartfailure.h"
#include "service/serviceformaterror.h"

#include <QJsonObject>
#include <QTest>

using namespace kavnir;

namespace {

const QString sessionKey = u"0123abcd-0123-4567-89ab-0123456789ab"_qs;

// The service's side of the PIN scramble: XOR with the shared key, base64url.
QString scrambled(const QString &plain)
{
    // Latin-1 gives one byte per character, so a 128 character PIN stays 128 bytes before
    // encoding. The key repeats when the text is longer than it, so it must not be empty.
    QByteArray bytes = plain.toLatin1();
    const QByteArray key(build::serverScrambleKey);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject goodPayload()
{
    // Some values are deliberately untidy: the address has spaces around it, the seat number is a
    // number and the game mode is text. The first test expects them trimmed or converted.
    return QJsonObject{{u"session_key"_qs, sessionKey},
                       {u"pc_ip"_qs, u" 10.1.2.3 "_qs},
                       {u"pincode"_qs, scrambled(u"4821"_qs)},
                       {u"sunshine_port_confirmed"_qs, true},
                       {u"sunshine_port"_qs, 40000},
                       {u"shop_name"_qs, u"데모 피시방"_qs},
                       {u"pc_no"_qs, 12},
                       {u"game_mode"_qs, u"12"_qs},
                       {u"stream_engine"_qs, u"gd"_qs}};
}

// Works on its own copy, and insert replaces an existing key, so a change overrides the good value
// and leaves the other fields as they were.
QJsonObject with(QJsonObject object, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), *it);
    return object;
}

QJsonObject connectPorts(int count)
{
    // Names and ports are paired by index, so both lists must keep the same order, and count may
    // be at most 6. connectPorts(5) drops the audio port, connectPorts(3) all UDP ports.
    const QStringList names{u"connect_tcp_https_port"_qs,   u"connect_tcp_http_port"_qs,
                            u"connect_tcp_rtsp_port"_qs,    u"connect_udp_video_port"_qs,
                            u"connect_udp_control_port"_qs, u"connect_udp_audio_port"_qs};
    const QList<int> ports{50995, 51000, 51021, 51009, 51010, 51011};
    QJsonObject object;
    for (int i = 0; i < count; ++i)
        object.insert(names.at(i), ports.at(i));
    return object;
}

ServiceSession newSession()
{
    ServiceSession session;
    // Spaces and a capital letter are there to be normalized: the owner identity must end in
    // abc12.
    session.memberId = u" Abc12 "_qs;
    session.preset = 3;
    return session;
}

} // namespace

// Lets the port sets be stored in the table of sunshinePorts.
Q_DECLARE_METATYPE(kavnir::EnginePortSet)

class TestSeatLaunchInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodReplyBuildsOptionsAndSeatFields()
    {
        ServiceSession session = newSession();
        // The largest offset used here that is still passed on; 30001 ms is dropped in a later
        // test.
        session.serverClockOffset = std::chrono::milliseconds(-30000);
        const ConnectorLaunchOptions options = parseSeatLaunchInfo(session, goodPayload());
        QCOMPARE(options.targetAddress, u"10.1.2.3"_qs);
        QCOMPARE(options.pairingPin, u"4821"_qs);
        QCOMPARE(options.basePort, 40000);
        // The port set is derived from the base port: 40000 + 21 gives 40021 for RTSP.
        QCOMPARE(options.portSet->rtspPort, 40021);
        QCOMPARE(options.gameMode, 12);
        QCOMPARE(options.streamEngine, u"gd"_qs);
        QCOMPARE(options.preset, 3);
        QCOMPARE(options.ownerIdentity, u"kavnir★abc12"_qs);
        QCOMPARE(options.ownerClockOffsetMs, -30000);
        QCOMPARE(options.fileTransferSession, sessionKey);
        QVERIFY(options.fileTransferEndpoint.endsWith(u"/client/kavnirv4/api_file_transfer.php"));
        // The parser also fills the session, which started without a key, a seat address or a shop
        // name.
        QCOMPARE(session.sessionKey, sessionKey);
        QCOMPARE(session.seatAddress, u"10.1.2.3"_qs);
        QCOMPARE(session.seatNumber, u"12"_qs);
        QCOMPARE(session.shopName, u"데모 피시방"_qs);
    }

    void replyChecks_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        // A row expected to fail carries the exact message, so it also pins which check refused
        // the reply.
        QTest::addColumn<QString>("failure"); // empty: passes

        const QString invalid = u"서버 좌석 실행정보 검증 실패"_qs;
        // The limit is 128 characters, measured on the unscrambled PIN: 128 passes, 129 fails.
        QTest::newRow("PIN of 128 characters")
            << QJsonObject{{u"pincode"_qs, scrambled(QString(128, u'7'))}} << QString();
        QTest::newRow("PIN of 129 characters")
            << QJsonObject{{u"pincode"_qs, scrambled(QString(129, u'7'))}} << invalid;
        QTest::newRow("blank PIN") << QJsonObject{{u"pincode"_qs, scrambled(u"   "_qs)}} << invalid;
        QTest::newRow("no PIN") << QJsonObject{{u"pincode"_qs, QString()}} << invalid;
        QTest::newRow("PIN with a tab")
            << QJsonObject{{u"pincode"_qs, scrambled(u"48\t21"_qs)}} << invalid;
        // Only a JSON true confirms the port; the number 1 is not converted.
        QTest::newRow("port not confirmed")
            << QJsonObject{{u"sunshine_port_confirmed"_qs, 1}} << invalid;
        QTest::newRow("session key in upper case")
            << QJsonObject{{u"session_key"_qs, sessionKey.toUpper()}}
            << u"서버 세션키 형식 오류"_qs;
        QTest::newRow("session key too short")
            << QJsonObject{{u"session_key"_qs, sessionKey.left(35)}} << u"서버 세션키 형식 오류"_qs;
        // In many regular expression dialects a closing $ also matches before a final line feed.
        // This row and the next two make sure that the whole string is compared.
        QTest::newRow("session key + LF")
            << QJsonObject{{u"session_key"_qs, QString(sessionKey + u'\n')}}
            << u"서버 세션키 형식 오류"_qs;
        QTest::newRow("session key + CR LF")
            << QJsonObject{{u"session_key"_qs, QString(sessionKey + u"\r\n"_qs)}}
            << u"서버 세션키 형식 오류"_qs;
        QTest::newRow("LF + session key")
            << QJsonObject{{u"session_key"_qs, QString(u'\n' + sessionKey)}}
            << u"서버 세션키 형식 오류"_qs;
        // Cut to 32 bits, 8888888888 would become 298954296 and look like an ordinary value, so
        // the range must be checked before converting. The next row shows that the largest 32-bit
        // signed value passes.
        QTest::newRow("paid-park schema 8888888888")
            << QJsonObject{{u"paid_park_schema"_qs, 8888888888.0}} << invalid;
        QTest::newRow("paid-park schema 2^31 - 1")
            << QJsonObject{{u"paid_park_schema"_qs, 2147483647}} << QString();
        QTest::newRow("session key a number")
            << QJsonObject{{u"session_key"_qs, 12345}} << u"서버 세션키 형식 오류"_qs;
        QTest::newRow("seat address not an address")
            << QJsonObject{{u"pc_ip"_qs, u"seat-12"_qs}} << u"서버 좌석 IP 형식 오류"_qs;
        // The seat address may be IPv6, whereas the connect host further down may not.
        QTest::newRow("seat address IPv6")
            << QJsonObject{{u"pc_ip"_qs, u"fd00::12"_qs}} << QString();
        QTest::newRow("connect host without connect ports")
            << QJsonObject{{u"connect_host"_qs, u"203.0.113.5"_qs}}
            << u"서버 외부 접속포트가 없습니다."_qs;
        QTest::newRow("connect host IPv6")
            << with(connectPorts(6), {{u"connect_host"_qs, u"2001:db8::5"_qs}})
            << u"서버 외부 접속주소 형식 오류"_qs;
        // An incomplete set is an error even without a connect host; it is not treated as if no
        // ports had been sent.
        QTest::newRow("connect ports partly missing, no host")
            << connectPorts(5) << u"서버 외부 접속포트 일부가 누락되었습니다."_qs;
        QTest::newRow("connect ports partly missing, with host")
            << with(connectPorts(3), {{u"connect_host"_qs, u"203.0.113.5"_qs}})
            << u"서버 외부 접속포트 일부가 누락되었습니다."_qs;
        // The set stays complete because only the video port is overwritten, so the refusal is due
        // to its value.
        QTest::newRow("connect port on the reserved UDP port")
            << with(connectPorts(6), {{u"connect_udp_video_port"_qs, 47991}})
            << u"서버 외부 접속포트 검증 실패"_qs;
        QTest::newRow("paid park schema not a number")
            << QJsonObject{{u"paid_park_schema"_qs, u"one"_qs}} << invalid;
        // Numeric text is refused for this field, although the game mode above is accepted as
        // text.
        QTest::newRow("paid park hold not a number")
            << QJsonObject{{u"paid_park_hold_sec"_qs, u"60"_qs}} << invalid;
    }

    void replyChecks()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, failure);
        ServiceSession session = newSession();
        // Both directions are checked: a bad reply that passes fails inside the try block, and a
        // good one that throws fails on comparing its message with an empty string.
        try {
            parseSeatLaunchInfo(session, with(goodPayload(), changes));
            QVERIFY2(failure.isEmpty(), "a bad reply passed the checks");
        } catch (const ServiceFormatError &error) {
            QCOMPARE(error.message(), failure);
        }
    }

    void sessionKeyIsKeptWhenLaterChecksFail()
    {
        ServiceSession session = newSession();
        // The PIN is removed to make the parser throw after it has read the session key.
        QVERIFY_THROWS_EXCEPTION(
            ServiceFormatError,
            parseSeatLaunchInfo(session, with(goodPayload(), {{u"pincode"_qs, QString()}})));
        // The key must be stored before the later checks run, so the session still names what the
        // service created. Moving the assignment to the end of the parser would break this.
        QCOMPARE(session.sessionKey, sessionKey);
    }

    void anotherSessionsKeyIsRefused()
    {
        ServiceSession session = newSession();
        // A valid key that differs from the reply's: once a session has a key, only launch data
        // for that same key is accepted.
        session.sessionKey = u"ffffffff-0123-4567-89ab-0123456789ab"_qs;
        try {
            parseSeatLaunchInfo(session, goodPayload());
            QFAIL("a reply for another session was accepted");
        } catch (const ServiceFormatError &error) {
            QCOMPARE(error.message(), u"기존 세션과 다른 좌석 실행정보가 반환되었습니다."_qs);
        }
    }

    void connectHostReplacesTheSeatAddress()
    {
        ServiceSession session = newSession();
        const ConnectorLaunchOptions options = parseSeatLaunchInfo(
            session, with(goodPayload(),
                          with(connectPorts(6), {{u"connect_host"_qs, u" 203.0.113.5 "_qs}})));
        QCOMPARE(options.targetAddress, u"203.0.113.5"_qs);
        // The base port comes from the connect HTTP port, 51000, and no longer from sunshine_port,
        // which is 40000 in the good payload.
        QCOMPARE(options.basePort, 51000);
        // The session keeps the seat's own address; the connect host changes only where the
        // connector goes.
        QCOMPARE(session.seatAddress, u"10.1.2.3"_qs);
    }

    void clockOffsetBeyondLimitIsDropped()
    {
        ServiceSession session = newSession();
        session.serverClockOffset = std::chrono::milliseconds(30001);
        // One millisecond over the limit gives 0, not a value clamped to 30000, and the reply is
        // still accepted.
        QCOMPARE(parseSeatLaunchInfo(session, goodPayload()).ownerClockOffsetMs, 0);
    }

    void sunshinePorts_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<EnginePortSet>("expected");
        const QJsonObject hostPorts{
            {u"sunshine_tcp_https_port"_qs, 47984},   {u"sunshine_tcp_http_port"_qs, 47989},
            {u"sunshine_tcp_rtsp_port"_qs, 48010},    {u"sunshine_udp_video_port"_qs, 47998},
            {u"sunshine_udp_control_port"_qs, 47999}, {u"sunshine_udp_audio_port"_qs, 48000}};
        // The fields follow the order HTTPS, HTTP, RTSP, video, control, audio, the same as the
        // names above.
        const EnginePortSet hostSet{47984, 47989, 48010, 47998, 47999, 48000};
        QTest::newRow("host ports, admin port absent") << hostPorts << hostSet;
        QTest::newRow("host ports, admin port 47991")
            << with(hostPorts, {{u"sunshine_admin_udp_port"_qs, 47991}}) << hostSet;
        // An unexpected admin port discards all six host ports, even though each is valid, and the
        // set is derived from the base port instead.
        QTest::newRow("admin port 47990 falls back to the base port")
            << with(hostPorts,
                    {{u"sunshine_admin_udp_port"_qs, 47990}, {u"sunshine_port"_qs, 40000}})
            << derivePortSet(40000);
        QTest::newRow("admin port 47990 without a base port falls back to the default")
            << with(hostPorts, {{u"sunshine_admin_udp_port"_qs, 47990}}) << defaultEnginePortSet();
        // The HTTPS port is given as text here, so ports are also accepted in that form.
        QTest::newRow("plain names stand in for missing sunshine names")
            << QJsonObject{{u"tcp_https_port"_qs, u"47984"_qs}, {u"tcp_http_port"_qs, 47989},
                           {u"tcp_rtsp_port"_qs, 48010},        {u"udp_video_port"_qs, 47998},
                           {u"udp_control_port"_qs, 47999},     {u"udp_audio_port"_qs, 48000}}
            << hostSet;
        // The plain name carries 1, which would show up in the result if it were preferred.
        QTest::newRow("a sunshine name wins over the plain one")
            << with(hostPorts, {{u"tcp_http_port"_qs, 1}}) << hostSet;
        // 70000 is above the highest port number, 65535, and spoils the whole host set. The base
        // port is refused as well, so only the default remains.
        QTest::newRow("one host port out of range, base port invalid")
            << with(hostPorts,
                    {{u"sunshine_tcp_rtsp_port"_qs, 70000}, {u"sunshine_port"_qs, 47981}})
            << defaultEnginePortSet();
    }

    void sunshinePorts()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(EnginePortSet, expected);
        // Nothing is thrown for unusable ports here: each row expects a complete set.
        QCOMPARE(parseSunshinePorts(payload), expected);
    }

    void failureCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("legacy");
        QTest::newRow("no free seat") << u"NO_FREE_SEAT"_qs << 4103;
        QTest::newRow("busy") << u"SESSION_BUSY"_qs << 4102;
        QTest::newRow("alternate invalid") << u"ALTERNATE_RETRY_INVALID"_qs << 4102;
        QTest::newRow("cleanup") << u"PREVIOUS_SESSION_CLEANUP"_qs << 4102;
        QTest::newRow("no time") << u"NO_TIME"_qs << 4104;
        QTest::newRow("bad reply") << u"BAD_SEAT_RESPONSE"_qs << 4104;
        QTest::newRow("network") << u"NET_FAIL"_qs << 4101;
        QTest::newRow("server error") << u"SERVER_ERROR"_qs << 4105;
        // Codes are compared with their case, so this one ends up with the unknown codes at 4105.
        QTest::newRow("lower case is another code") << u"no_free_seat"_qs << 4105;
        QTest::newRow("unknown") << u"START_FAIL"_qs << 4105;
    }

    void failureCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, legacy);
        QCOMPARE(seatStartFailureCode(code), legacy);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("exactSeatMessage");
        QTest::addColumn<QString>("text");
        // The same text as the answer passed in errorTexts(); the last row expects it back
        // unchanged.
        const QString answered = u"[ODD_CODE] 이상한 응답"_qs;
        QTest::newRow("no free seat")
            << u"NO_FREE_SEAT"_qs << QString()
            << u"현재 접속 가능한 좌석이 없습니다.|잠시 후 다시 접속해 주세요."_qs;
        QTest::newRow("busy without a seat message")
            << u"SESSION_BUSY"_qs << QString()
            << u"좌석 정보를 다시 확인하는 중입니다.|잠시 후 다시 접속해 주세요."_qs;
        // Line breaks become the separator | and the empty line disappears: four lines, one of
        // them blank, give three parts. The seat's message replaces the standard busy text.
        QTest::newRow("busy with the seat's own message")
            << u"SESSION_BUSY"_qs << u"좌석 점검 중\n\n곧 끝납니다\n감사합니다"_qs
            << u"좌석 점검 중|곧 끝납니다|감사합니다"_qs;
        QTest::newRow("expired and invalid share a text")
            << u"ALTERNATE_RETRY_INVALID"_qs << QString()
            << u"다른 좌석 재배정 정보가 만료되었습니다.|대기실에서 다시 접속해 주세요."_qs;
        QTest::newRow("version")
            << u"CLIENT_VERSION_OUTDATED"_qs << QString()
            << u"업그레이드 버전이 존재합니다.|홈페이지에서 최신 버전 새로 설치후 이용해 주세요."_qs;
        QTest::newRow("other code shows the answer") << u"ODD_CODE"_qs << QString() << answered;
    }

    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, exactSeatMessage);
        QFETCH(QString, text);
        ServiceSession session;
        session.lastStartCode = code;
        session.exactSeatMessage = exactSeatMessage;
        // The answer text is passed in every row, so the rows with known codes also show that it
        // is ignored there.
        QCOMPARE(seatStartErrorText(session, u"[ODD_CODE] 이상한 응답"_qs), text);
    }
};

QTEST_GUILESS_MAIN(TestSeatLaunchInfo)
#include "tst_seatlaunchinfo.moc"
