/*
 * Checks, without any network, the form bodies sent to park and resume a seat and how the
 * service's replies are read: each reply is a JSON object made in memory and passed straight to
 * the reader under test. The prepare, commit and probe readers only return a result, while
 * readResumeReply also writes into the ServiceSession it is given, so its tests look at both.
 * Tests of a granted resume start from the one good reply built by resumeReply and change a part
 * of it. In the table tests a slot ending in _data fills the rows, and Qt Test runs the slot of
 * the same name once per row.
 */
#include "continuity/parkreplies.h"
#include "service/formfields.h"
#include "service/serviceformaterror.h"
#include "standinseathandlers.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace kavnir;

namespace {

const QString token = QString(64, u'a');

// Text that does not parse, or is not an object at its top level, gives an empty object and no
// error, so a typo in a row would be tested as an empty reply.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A reopened seat as the service describes it, with the socket fields left out.
QJsonObject reopenPayload()
{
    // pc_ip has to be a usable address: one test below swaps it for plain text, and the seat is
    // then refused. The pincode goes through scrambleForClient, so the reader gets it in the form
    // that helper makes, not as plain 4821.
    return QJsonObject{{u"session_key"_qs, u"0f3e2d1c-0000-4000-8000-00000000000a"_qs},
                       {u"pc_ip"_qs, u"127.0.0.1"_qs},
                       {u"pincode"_qs, standin::scrambleForClient(u"4821"_qs)},
                       {u"sunshine_port_confirmed"_qs, true},
                       {u"sunshine_port"_qs, 38989},
                       {u"game_mode"_qs, 12}};
}

// The rotated token goes in unchecked, so callers can pass one of the wrong length. A null string
// still makes the key present, with empty text as its value.
QJsonObject resumeReply(const QString &rotated)
{
    // Nothing here mentions billing, yet the session must have it on after a granted resume. The
    // fraction in remain_min is there to show that minutes are cut: 42.9 is read as 42.
    return QJsonObject{{u"ok"_qs, true},
                       {u"resumed"_qs, true},
                       {u"reopen_payload"_qs, reopenPayload()},
                       {u"rotated_resume_token"_qs, rotated},
                       {u"socket_access"_qs, QJsonObject{{u"url"_qs, u"wss://127.0.0.1:1/ws"_qs},
                                                         {u"socket_ticket"_qs, u"t-1"_qs}}},
                       {u"client_owner_generation"_qs, 5},
                       {u"remain_min"_qs, 42.9}};
}

} // namespace

// Each resume test makes its own ServiceSession, because the reader changes it; no slot depends on
// another having run first.
class TstParkReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bodies are compared byte for byte, which pins field names and order as well as values.
    // Each argument is a different letter, so two swapped arguments would show. The argument order
    // differs between the functions: the token comes last for prepare but first for the probe.
    void requestsKeepTheirFieldOrder()
    {
        const FormFields prepare = parkPrepareFields(u"s"_qs, u"e"_qs, u"d"_qs, u"t"_qs);
        QCOMPARE(
            encodeFormBody(prepare),
            QByteArray("op=park_prepare&session_key=s&event_key=e&device_id=d&resume_token=t"));
        QCOMPARE(encodeFormBody(parkCommitFields(u"s"_qs, u"i"_qs, u"t"_qs, u"e"_qs)),
                 QByteArray("op=park_commit&session_key=s&intent_id=i&resume_token=t&event_key=e"));
        // A probe carries no event key; the resume itself does.
        QCOMPARE(encodeFormBody(resumeProbeFields(u"t"_qs, u"d"_qs)),
                 QByteArray("op=resume_probe&resume_token=t&device_id=d"));
        QCOMPARE(encodeFormBody(resumeFields(u"t"_qs, u"d"_qs, u"e"_qs)),
                 QByteArray("op=resume&resume_token=t&device_id=d&event_key=e"));
    }

    // hasExpiry is a column of its own because the end time and the grant are judged apart: a
    // refused reply can still have one, and a granted reply can lack one.
    void prepareNeedsALowerCaseIntent_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hasExpiry");
        QTest::newRow("granted")
            << QByteArray("{\"ok\":true,\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\","
                          "\"expires_at\":1797500000}")
            << true << QString() << true;
        // The reply gives no code of its own, so the reader has to fill in its default.
        QTest::newRow("upper-case intent, no code")
            << QByteArray("{\"ok\":true,\"intent_id\":\"7A1B2C3D-0000-4000-8000-0000000000F1\"}")
            << false << u"PARK_PREPARE_FAILED"_qs << false;
        // Only a JSON true counts as ok here; the text "true" is a refusal. The billing field of a
        // commit reply is read more loosely.
        QTest::newRow("ok as text")
            << QByteArray(
                   "{\"ok\":\"true\",\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\"}")
            << false << u"PARK_PREPARE_FAILED"_qs << false;
        QTest::newRow("refused with its code")
            << QByteArray("{\"ok\":false,\"code\":\"APP_CONTEXT_AUTH_REQUIRED\"}") << false
            << u"APP_CONTEXT_AUTH_REQUIRED"_qs << false;
        // The JSON escape becomes a real line feed at the end of the id. A regular expression
        // closed with $ would still match it, since $ also matches just before a final line feed.
        QTest::newRow("intent + LF")
            << QByteArray("{\"ok\":true,\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\\n\","
                          "\"expires_at\":1797500000}")
            << false << u"PARK_PREPARE_FAILED"_qs << true;
        // 23:59:59 at -14:00 is 13:59:59 UTC on 1 January 10000, past the last four-digit year.
        // The end time is dropped, but the intent is still granted.
        QTest::newRow("end in year 10000 in UTC")
            << QByteArray("{\"ok\":true,\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\","
                          "\"expires_at\":\"9999-12-31T23:59:59-14:00\"}")
            << true << QString() << false;
        QTest::newRow("granted without an end")
            << QByteArray("{\"ok\":true,\"intent_id\":\"7a1b2c3d-0000-4000-8000-0000000000f1\"}")
            << true << QString() << false;
    }

    void prepareNeedsALowerCaseIntent()
    {
        QFETCH(QByteArray, reply);
        const ParkPrepareResult result = readParkPrepareReply(json(reply), token);
        QTEST(result.ok, "ok");
        QTEST(result.code, "code");
        QTEST(result.expiresAt.has_value(), "hasExpiry");
        // The reply does not contain the token: the reader copies it from its argument, for
        // refused rows too.
        QCOMPARE(result.resumeToken, token);
    }

    // A commit needs ok, parked and billing together. Billing may arrive as a boolean, a number or
    // text.
    void commitNeedsBillingOn_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::newRow("billing true")
            << QByteArray("{\"ok\":true,\"parked\":true,\"billing\":true}") << true << QString();
        QTest::newRow("billing 1")
            << QByteArray("{\"ok\":true,\"parked\":true,\"billing\":1}") << true << QString();
        QTest::newRow("billing \"1\"")
            << QByteArray("{\"ok\":true,\"parked\":true,\"billing\":\"1\"}") << true << QString();
        // Text is judged by what it says, so "0" is off even though the string is not empty.
        QTest::newRow("billing \"0\"")
            << QByteArray("{\"ok\":true,\"parked\":true,\"billing\":\"0\"}") << false
            << u"PARK_COMMIT_FAILED"_qs;
        // Billing alone is not enough, and a code sent by the service wins over the default
        // PARK_COMMIT_FAILED.
        QTest::newRow("not parked")
            << QByteArray("{\"ok\":true,\"parked\":false,\"billing\":true,\"code\":\"X\"}") << false
            << u"X"_qs;
    }

    void commitNeedsBillingOn()
    {
        QFETCH(QByteArray, reply);
        const ParkCommitResult result = readParkCommitReply(json(reply));
        QTEST(result.ok, "ok");
        QTEST(result.code, "code");
    }

    void probeClampsMinutesWhileWide_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("available");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("health");
        // 5e9 does not fit 32 bits, so it must be limited to 2^31 = 2147483648 before any
        // narrowing; that limit is itself one more than a signed 32-bit integer holds. The health
        // text is kept as sent, with its capital and trailing blank.
        QTest::newRow("5e9 minutes")
            << QByteArray("{\"ok\":true,\"available\":true,\"remain_min\":5e9,"
                          "\"seat_health\":\"Alive \"}")
            << true << qint64(2'147'483'648LL) << u"Alive "_qs;
        // A negative count becomes a known 0, not a missing value. Without seat_health the reader
        // reports "checking".
        QTest::newRow("negative minutes")
            << QByteArray("{\"ok\":true,\"available\":true,\"remain_min\":-3}") << true << qint64(0)
            << u"checking"_qs;
        // 59.9 is cut to 59, not rounded to 60, and the minutes are read even when no seat is
        // available.
        QTest::newRow("fraction cut")
            << QByteArray("{\"ok\":true,\"available\":false,\"remain_min\":59.9}") << false
            << qint64(59) << u"checking"_qs;
        QTest::newRow("minutes as text")
            << QByteArray("{\"ok\":true,\"available\":true,\"remain_min\":\"30\"}") << true
            << qint64(-1) << u"checking"_qs;
    }

    void probeClampsMinutesWhileWide()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, minutes);
        const ResumeProbeResult result = readResumeProbeReply(json(reply));
        QTEST(result.available, "available");
        // -1 marks "no minutes given" in the table. It cannot be mistaken for a real reading, as
        // negative counts come back as 0.
        QCOMPARE(result.remainingMinutes.value_or(-1), minutes);
        QTEST(result.seatHealth, "health");
    }

    void goneCodesMatchExactly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("gone");
        // The code doubles as the row name, so a failure names the code that was not recognised.
        for (const char *code :
             {"SESSION_GONE", "SESSION_ENDED", "PARK_ENDED", "PARK_EXPIRED", "TOKEN_INVALID",
              "DEVICE_MISMATCH", "NOT_PARKED", "NO_PARKED_SESSION", "TOKEN_MISMATCH",
              "BAD_RESUME_CREDENTIAL", "PARK_PREPARE_EXPIRED"})
            QTest::newRow(code) << QString::fromLatin1(code) << true;
        // This row and the next fix the match as exact: neither case nor blanks are forgiven.
        QTest::newRow("lower case") << u"park_expired"_qs << false;
        QTest::newRow("padded") << u" PARK_EXPIRED"_qs << false;
        QTest::newRow("network") << u"NET_FAIL"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void goneCodesMatchExactly()
    {
        QFETCH(QString, code);
        QTEST(isParkGoneCode(code), "gone");
    }

    void prepareRetriesOnlyTheAppContextCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("retried");
        QTest::newRow("auth") << u"APP_CONTEXT_AUTH_REQUIRED"_qs << true;
        QTest::newRow("schema") << u"APP_CONTEXT_SCHEMA_REQUIRED"_qs << true;
        // Unlike isParkGoneCode, the retry check ignores case and surrounding blanks.
        QTest::newRow("lower case, padded") << u" app_context_auth_required "_qs << true;
        QTest::newRow("network") << u"NET_FAIL"_qs << false;
        QTest::newRow("other refusal") << u"PARK_PREPARE_FAILED"_qs << false;
    }

    void prepareRetriesOnlyTheAppContextCodes()
    {
        QFETCH(QString, code);
        QTEST(isParkPrepareRetryCode(code), "retried");
    }

    // The rotated token must be 64 hex digits; 63 is the nearest miss. The "missing" row reaches
    // the reader as an empty string under a present key.
    void resumeRefusesARotatedTokenOfTheWrongForm_data()
    {
        QTest::addColumn<QString>("rotated");
        QTest::addColumn<bool>("ok");
        QTest::newRow("64 hex") << QString(64, u'c') << true;
        QTest::newRow("63 hex") << QString(63, u'c') << false;
        QTest::newRow("missing") << QString() << false;
    }

    void resumeRefusesARotatedTokenOfTheWrongForm()
    {
        QFETCH(QString, rotated);
        QFETCH(bool, ok);
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, QString(40, u'd'));
        const ResumeResult result = readResumeReply(session, resumeReply(rotated), u"key"_qs);
        QCOMPARE(result.ok, ok);
        if (!ok) {
            QCOMPARE(result.code, u"BAD_RESUME_TOKEN"_qs);
            QCOMPARE(result.message, u"복구 보안표 형식이 올바르지 않습니다."_qs);
            // The payload does hold a session key, but a bad token must keep it out of the
            // session. Unusable seat data is treated differently: there the key is kept.
            QVERIFY(!session.sessionKey);
            return;
        }
        QCOMPARE(result.rotatedResumeToken, rotated);
        QCOMPARE(session.sessionKey, std::optional(u"0f3e2d1c-0000-4000-8000-00000000000a"_qs));
        QCOMPARE(session.socketUrl, u"wss://127.0.0.1:1/ws"_qs);
        QCOMPARE(session.socketTicket, u"t-1"_qs);
        QCOMPARE(session.ownerGeneration, 5);
        QCOMPARE(session.resumeEventKey, u"key"_qs);
        // Billing counts as on and already seen from the resume alone, while the ready signal
        // still has to be sent for the reopened seat.
        QVERIFY(session.billing && session.billingSeen && !session.readySent);
        QCOMPARE(result.remainingMinutes, std::optional<qint64>(42));
        QVERIFY(result.launchOptions && result.launchOptions->resume);
    }

    // Numbers the session keeps must fit it: one that does not makes the reply malformed.
    void resumeRefusesNumbersItCannotHold_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("number");
        // This would fit 64 bits but not the schema field, whose largest value is 2147483647.
        QTest::newRow("paid-park schema 8888888888")
            << u"paid_park_schema"_qs << QByteArray("8888888888");
        QTest::newRow("paid-park schema 2^63")
            << u"paid_park_schema"_qs << QByteArray("9223372036854775808");
        QTest::newRow("owner generation 1e19")
            << u"client_owner_generation"_qs << QByteArray("1e19");
        // One more than the largest qint64, 9223372036854775807.
        QTest::newRow("owner generation 2^63")
            << u"client_owner_generation"_qs << QByteArray("9223372036854775808");
        // A qint64 can hold this value exactly, yet it is refused as well.
        QTest::newRow("owner generation -2^63")
            << u"client_owner_generation"_qs << QByteArray("-9223372036854775808");
    }

    void resumeRefusesNumbersItCannotHold()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, number);
        QJsonObject reply = resumeReply(QString(64, u'c'));
        // The 7 only marks a place. In the compact text "paid_park_schema":7 becomes
        // "paid_park_schema":8888888888, so the parser meets the digits as they would arrive on
        // the wire. The search relies on the compact form, which puts no space after the colon.
        reply.insert(key, 7);
        const QByteArray field = '"' + key.toUtf8() + "\":";
        const QByteArray text = QJsonDocument(reply)
                                    .toJson(QJsonDocument::Compact)
                                    .replace(QByteArray(field + '7'), QByteArray(field + number));
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, QString(40, u'd'));
        // Like unusable seat data: the seat is refused, and its rotated token, now its only
        // key, goes back with the refusal.
        const ResumeResult result = readResumeReply(session, json(text), u"key"_qs);
        QVERIFY(!result.ok);
        QCOMPARE(result.code, u"BAD_SEAT_RESPONSE"_qs);
        QCOMPARE(result.rotatedResumeToken, QString(64, u'c'));
        QVERIFY(!result.launchOptions);
        // A refused number must leave nothing half done: billing stays off and the owner
        // generation keeps its starting 0.
        QVERIFY(!session.billing);
        QCOMPARE(session.ownerGeneration, 0);
    }

    void resumeTakesTheWidestNumbers()
    {
        QJsonObject reply = resumeReply(QString(64, u'c'));
        // The fraction is cut before the range is checked: 2147483647.9 is above the limit, but
        // 2147483647 just fits.
        reply.insert(u"paid_park_schema"_qs, 2147483647.9);
        // This has to travel as an integer. As a double it would round up to 2^63, which the
        // reader refuses.
        reply.insert(u"client_owner_generation"_qs, std::numeric_limits<qint64>::max());
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, QString(40, u'd'));
        QVERIFY(readResumeReply(session, reply, u"key"_qs).ok);
        QCOMPARE(session.paidParkSchema, 2147483647);
        QCOMPARE(session.ownerGeneration, std::numeric_limits<qint64>::max());
    }

    void resumeRefusalKeepsTheServiceCode()
    {
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, QString(40, u'd'));
        const ResumeResult refused =
            readResumeReply(session, json("{\"ok\":false,\"code\":\"PARK_EXPIRED\"}"), u"k"_qs);
        QCOMPARE(refused.code, u"PARK_EXPIRED"_qs);
        // The rotated token is absent too, but the missing payload decides the code:
        // RESUME_FAILED, not BAD_RESUME_TOKEN.
        const ResumeResult noPayload =
            readResumeReply(session, json("{\"ok\":true,\"resumed\":true}"), u"k"_qs);
        QVERIFY(!noPayload.ok);
        QCOMPARE(noPayload.code, u"RESUME_FAILED"_qs);
    }

    // The service reopened the seat and rotated its token, but the seat's data cannot be
    // used: the refusal still carries the new token and the seat's key, the only way
    // back to that seat.
    void resumeWithUnusableSeatDataKeepsTheRotatedToken()
    {
        ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, QString(40, u'd'));
        QJsonObject reply = resumeReply(QString(64, u'c'));
        // QJsonObject is a value type, so the payload is changed as a copy and then put back over
        // the good one.
        QJsonObject payload = reopenPayload();
        payload.insert(u"pc_ip"_qs, u"not an address"_qs);
        reply.insert(u"reopen_payload"_qs, payload);
        const ResumeResult result = readResumeReply(session, reply, u"key"_qs);
        QVERIFY(!result.ok);
        QCOMPARE(result.code, u"BAD_SEAT_RESPONSE"_qs);
        QCOMPARE(result.message, u"서버가 올바른 동일 좌석 정보를 전달하지 않았습니다."_qs);
        QCOMPARE(result.rotatedResumeToken, QString(64, u'c'));
        QVERIFY(!result.launchOptions);
        QCOMPARE(session.sessionKey, std::optional(u"0f3e2d1c-0000-4000-8000-00000000000a"_qs));
        QVERIFY(!session.billing);
    }
};

// No window is needed, so a QCoreApplication is enough. The .moc include that follows is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstParkReplies)
#include "tst_parkreplies.moc"
