/*
 * Checks the session values and request forms sent to the service, the table of operation policies
 * and the decoding of reply bodies. Sessions come from three initialisers, and buildSessionForm or
 * buildWaitQueueForm turns one into an ordered list of fields. Order matters in these tests:
 * common fields come first, then the operation's own, then those added from the session, and a
 * repeated key takes over the existing place. The policy table decides which operations carry the
 * password, and its timeouts follow the adjustable timings.
 */
#include "buildsettings.h"
#include "common/timings.h"
#include "service/serviceformaterror.h"
#include "service/servicesession.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"
#include "testenvironment.h"

#include <QRegularExpression>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

const QString validDeviceId = u"dev_ice-0123456789abcdefghijklmnopq"_qs; // 34 characters
// 64 lower-case hex digits, the same shape as a generated token.
const QString token(64, u'a');

// Keeps the order and any duplicates, so comparing two results checks the arrangement of a form as
// well as its content.
QStringList keysOf(const FormFields &fields)
{
    QStringList keys;
    for (const auto &field : fields)
        keys.append(field.first);
    return keys;
}

// True for exactly 32 letters, digits, hyphens or underscores, the form of both generated keys.
// The static expression is built once, on first use.
bool isEventKey(const QString &key)
{
    static const QRegularExpression form(u"^[A-Za-z0-9_-]{32}$"_qs);
    return form.match(key).hasMatch();
}

} // namespace

class TestServiceSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialiserFillsDefaults()
    {
        const ServiceSession session = initServiceSession(u"demo1234"_qs, u"pw"_qs, validDeviceId);
        QCOMPARE(session.gameMode, 11);
        QCOMPARE(session.preset, 7);
        QCOMPARE(session.ownerGeneration, 0);
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_qs).match(session.ownerToken).hasMatch());
        QVERIFY(isEventKey(session.startRequestKey));
        QVERIFY(isEventKey(session.readyEventKey));
        // Two separate keys are drawn; one value must not serve for both.
        QVERIFY(session.startRequestKey != session.readyEventKey);
        QCOMPARE(session.viewerState, u"connecting"_qs);
        QCOMPARE(session.seatHealth, u"checking"_qs);
        QVERIFY(!session.sessionKey);
        QVERIFY(!session.serverClockOffset);
        QVERIFY(!session.programExit1Pending);
        // The same arguments give another owner token, so the token can't be derived from the user
        // or the device.
        const ServiceSession other = initServiceSession(u"demo1234"_qs, u"pw"_qs, validDeviceId);
        QVERIFY(other.ownerToken != session.ownerToken);
    }

    void givenTokenIsKept()
    {
        const ServiceSession session =
            initServiceSession(u"m"_qs, u"p"_qs, validDeviceId, 4, 13, 3, token);
        QCOMPARE(session.ownerToken, token);
        QCOMPARE(session.ownerGeneration, 4);
        QCOMPARE(session.gameMode, 13);
        QCOMPARE(session.preset, 3);
    }

    void restoredSessionCarriesItsKey()
    {
        // The last argument, an empty owner token, makes the initialiser generate one, hence the
        // check on its size below. Mode and preset are not passed and take the defaults 11 and 7.
        const ServiceSession session =
            restoreServiceSession(u"m"_qs, QString(), u"sk-1"_qs, validDeviceId, 2, QString());
        QCOMPARE(session.sessionKey, std::optional(u"sk-1"_qs));
        QCOMPARE(session.ownerGeneration, 2);
        QCOMPARE(session.ownerToken.size(), 64);
        QCOMPARE(session.gameMode, 11);
        QCOMPARE(session.preset, 7);
    }

    void claimRecoveryKey_data()
    {
        QTest::addColumn<QString>("savedKey");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("32 characters") << u"abcdefghijklmnopqrstuvwxyz012345"_qs << true;
        // Blanks are trimmed before the length is checked: 24 characters remain here and pass,
        // while 23 in the next row do not.
        QTest::newRow("24 characters with blanks around")
            << u"  abcdefghijklmnop_-123456 "_qs << true;
        QTest::newRow("23 characters") << u"abcdefghijklmnop_-12345"_qs << false;
        QTest::newRow("129 characters") << QString(129, u'k') << false;
        // With the equals sign this is 32 characters long, a length that passes above, so the
        // character itself is what gets it refused.
        QTest::newRow("padding") << u"abcdefghijklmnopqrstuvwxyz01234="_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void claimRecoveryKey()
    {
        QFETCH(QString, savedKey);
        QFETCH(bool, accepted);
        // Both paths check the expectation: a bad key that gets through fails at the first
        // QVERIFY, and a good key that throws fails in the handler.
        try {
            const ServiceSession session =
                initClaimRecoveryServiceSession(u"m"_qs, u"p"_qs, validDeviceId, 12, 5, savedKey);
            QVERIFY(accepted);
            // The session holds the trimmed key, not the text as saved.
            QCOMPARE(session.startRequestKey, savedKey.trimmed());
            QCOMPARE(session.gameMode, 12);
            QCOMPARE(session.preset, 5);
            QCOMPARE(session.ownerGeneration, 0);
        } catch (const ServiceFormatError &error) {
            QVERIFY(!accepted);
            QCOMPARE(error.message(), u"접속 요청 고유키 형식 오류"_qs);
        }
    }

    void viewerState_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        // Case and surrounding blanks are ignored.
        QTest::newRow("streaming padded upper") << u"  STREAMING "_qs << u"streaming"_qs;
        QTest::newRow("detached") << u"detached"_qs << u"detached"_qs;
        QTest::newRow("reopening") << u"Reopening"_qs << u"reopening"_qs;
        // An unknown or empty state becomes "connecting", which is also the state of a new
        // session.
        QTest::newRow("unknown") << u"paused"_qs << u"connecting"_qs;
        QTest::newRow("empty") << QString() << u"connecting"_qs;
    }

    void viewerState()
    {
        QFETCH(QString, text);
        QFETCH(QString, state);
        QCOMPARE(normalizeViewerState(text), state);
    }

    // Expected forms are written out in full order, because sessionForm() compares position as
    // well as content.
    void sessionForm_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("testAdmission");
        QTest::addColumn<FormFields>("operation");
        QTest::addColumn<FormFields>("expected");

        const FormFields common{{u"dk"_qs, u"kavnir"_qs},
                                {u"userid"_qs, u"demo1234"_qs},
                                {u"client_version"_qs, u"v260915c"_qs},
                                {u"stream_engine_capability"_qs, u"gd1"_qs},
                                {u"game_mode_schema"_qs, u"2"_qs}};
        // Joins the lists without merging keys. Rows in which a common field is replaced therefore
        // have to spell out the whole form.
        const auto with = [&common](const FormFields &rest) {
            return common + rest;
        };
        const FormFields heartbeat{{u"op"_qs, u"heartbeat"_qs}, {u"session_key"_qs, u"sk"_qs}};

        QTest::newRow("bare heartbeat")
            << QString() << 0ll << QString() << false << heartbeat << with(heartbeat);
        // These two optional fields go between the five common ones and the operation's. With the
        // flag off and an empty address, as in the row above, both are absent.
        QTest::newRow("test admission and mac in rows 6 and 7")
            << QString() << 0ll << u"AA-BB-CC-DD-EE-FF"_qs << true << heartbeat
            << with(
                   FormFields{{u"admission_test_mode"_qs, QString::fromLatin1(build::testModeCode)},
                              {u"client_mac"_qs, u"AA-BB-CC-DD-EE-FF"_qs}} +
                   heartbeat);
        // The 9 takes the fifth place, where the common 2 stood, and is not sent a second time
        // after op.
        QTest::newRow("operation replaces a common field in place")
            << QString() << 0ll << QString() << false
            << FormFields{{u"op"_qs, u"heartbeat"_qs}, {u"game_mode_schema"_qs, u"9"_qs}}
            << FormFields{{u"dk"_qs, u"kavnir"_qs},
                          {u"userid"_qs, u"demo1234"_qs},
                          {u"client_version"_qs, u"v260915c"_qs},
                          {u"stream_engine_capability"_qs, u"gd1"_qs},
                          {u"game_mode_schema"_qs, u"9"_qs},
                          {u"op"_qs, u"heartbeat"_qs}};
        QTest::newRow("valid device id appended")
            << validDeviceId << 0ll << QString() << false << heartbeat
            << with(heartbeat + FormFields{{u"client_device_id"_qs, validDeviceId}});
        // Too short by its length alone. The ids of 34 and 128 characters in this table are sent.
        QTest::newRow("device id of 31 characters left out")
            << QString(31, u'd') << 0ll << QString() << false << heartbeat << with(heartbeat);
        // 34 characters, as long as the valid id, so the plus sign is the reason it is left out.
        // An unusable id drops the field; the form is still built.
        QTest::newRow("device id with plus left out")
            << (QString(33, u'd') + u'+') << 0ll << QString() << false << heartbeat
            << with(heartbeat);
        QTest::newRow("device id with equals left out")
            << (QString(33, u'd') + u'=') << 0ll << QString() << false << heartbeat
            << with(heartbeat);
        QTest::newRow("device id of 128 characters sent")
            << QString(128, u'd') << 0ll << QString() << false << heartbeat
            << with(heartbeat + FormFields{{u"client_device_id"_qs, QString(128, u'd')}});
        // The session's id wins over the operation's value but keeps its place, so tail stays
        // last.
        QTest::newRow("device id replaces the operation's own in place")
            << validDeviceId << 0ll << QString() << false
            << FormFields{{u"op"_qs, u"heartbeat"_qs},
                          {u"client_device_id"_qs, u"x"_qs},
                          {u"tail"_qs, u"1"_qs}}
            << with(FormFields{{u"op"_qs, u"heartbeat"_qs},
                               {u"client_device_id"_qs, validDeviceId},
                               {u"tail"_qs, u"1"_qs}});
        // Generation 0 means no owner fields are added, and those the operation brought are left
        // untouched.
        QTest::newRow("generation 0 keeps the operation's owner fields")
            << QString() << 0ll << QString() << false
            << FormFields{{u"op"_qs, u"heartbeat"_qs}, {u"client_owner_generation"_qs, u"5"_qs}}
            << with(FormFields{{u"op"_qs, u"heartbeat"_qs},
                               {u"client_owner_generation"_qs, u"5"_qs}});
        // The 5 becomes 3 where it stands, and schema and token are appended after it. When the
        // operation brings no owner field, the order is schema, generation, token, as in the
        // resume row.
        QTest::newRow("generation 3 adds the owner fields, replacing the operation's")
            << QString() << 3ll << QString() << false
            << FormFields{{u"op"_qs, u"heartbeat"_qs}, {u"client_owner_generation"_qs, u"5"_qs}}
            << with(FormFields{{u"op"_qs, u"heartbeat"_qs},
                               {u"client_owner_generation"_qs, u"3"_qs},
                               {u"client_owner_schema"_qs, u"1"_qs},
                               {u"client_owner_token"_qs, token}});
        // The order of the added fields shows here: device id, owner fields, then the password.
        QTest::newRow("resume carries the password last")
            << validDeviceId << 3ll << QString() << false << FormFields{{u"op"_qs, u"resume"_qs}}
            << with(FormFields{{u"op"_qs, u"resume"_qs},
                               {u"client_device_id"_qs, validDeviceId},
                               {u"client_owner_schema"_qs, u"1"_qs},
                               {u"client_owner_generation"_qs, u"3"_qs},
                               {u"client_owner_token"_qs, token},
                               {u"userpw"_qs, u"demo5678"_qs}});
        QTest::newRow("handoff_status carries the password")
            << QString() << 0ll << QString() << false
            << FormFields{{u"op"_qs, u"handoff_status"_qs}}
            << with(FormFields{{u"op"_qs, u"handoff_status"_qs}, {u"userpw"_qs, u"demo5678"_qs}});
        // The operation "end" gets no password from the session, but one it supplies itself is
        // neither removed nor replaced by the session's.
        QTest::newRow("password given by an operation without it stays as given")
            << QString() << 0ll << QString() << false
            << FormFields{{u"op"_qs, u"end"_qs}, {u"userpw"_qs, u"other"_qs}}
            << with(FormFields{{u"op"_qs, u"end"_qs}, {u"userpw"_qs, u"other"_qs}});
    }

    void sessionForm()
    {
        QFETCH(QString, deviceId);
        QFETCH(qint64, generation);
        QFETCH(QString, mac);
        QFETCH(bool, testAdmission);
        QFETCH(FormFields, operation);
        QFETCH(FormFields, expected);
        // The device id goes in unchecked, even the unusable ones; the form builder is what leaves
        // them out.
        const ServiceSession session =
            initServiceSession(u"demo1234"_qs, u"demo5678"_qs, deviceId, generation, 11, 7, token);
        const FormFields body = buildSessionForm(session, operation, mac, testAdmission);
        // Compared first so that a missing or misplaced field shows up as a key before the values
        // are looked at.
        QCOMPARE(keysOf(body), keysOf(expected));
        QCOMPARE(body, expected);
    }

    void passwordOnlyForMarkedOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("carries");
        // These names have to match the operations marked in the policy table. A newly marked
        // operation belongs in this list, the others in the next.
        for (const char *op :
             {"start", "connection_error_login", "home_inquiry_login", "handoff_probe",
              "handoff_begin", "handoff_verify", "handoff_status", "resume_probe", "resume"}) {
            QTest::newRow(op) << QString::fromLatin1(op) << true;
        }
        for (const char *op :
             {"ready", "heartbeat", "end", "socket_access", "control_ack", "end_reservation_set",
              "end_reservation_cancel", "failure_report", "connection_error", "handoff_release_ack",
              "park_prepare", "park_commit", "watch_revoke"}) {
            QTest::newRow(op) << QString::fromLatin1(op) << false;
        }
    }

    void passwordOnlyForMarkedOperations()
    {
        QFETCH(QString, op);
        QFETCH(bool, carries);
        const ServiceSession session =
            initServiceSession(u"demo1234"_qs, u"demo5678"_qs, validDeviceId);
        const FormFields body = buildSessionForm(session, {{u"op"_qs, op}}, {}, false);
        QCOMPARE(formValue(body, u"userpw"_qs).has_value(), carries);
        // An operation missing from the table would also send no password, so the second list
        // could pass by mistake without this check.
        QVERIFY(sessionOperationPolicy(op).has_value());
    }

    void exitGate()
    {
        QVERIFY(sessionOperationPassesExitGate(u"end"_qs));
        QVERIFY(sessionOperationPassesExitGate(u"control_ack"_qs));
        QVERIFY(sessionOperationPassesExitGate(u"watch_revoke"_qs));
        QVERIFY(!sessionOperationPassesExitGate(u"heartbeat"_qs));
        // A request without an operation name does not pass the gate.
        QVERIFY(!sessionOperationPassesExitGate(std::nullopt));
    }

    void waitQueueForm_data()
    {
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QStringList>("keys");
        // The queue's schema field follows the five common ones and precedes the address. Although
        // the session has a valid device id and generation 3, neither the id nor the owner fields
        // appear in this form.
        const QStringList head{u"dk"_qs,
                               u"userid"_qs,
                               u"client_version"_qs,
                               u"stream_engine_capability"_qs,
                               u"game_mode_schema"_qs,
                               u"wait_queue_schema"_qs,
                               u"client_mac"_qs,
                               u"op"_qs};
        QTest::newRow("probe with password") << true << head + QStringList{u"userpw"_qs};
        QTest::newRow("status without") << false << head;
    }

    void waitQueueForm()
    {
        QFETCH(bool, withPassword);
        QFETCH(QStringList, keys);
        const ServiceSession session =
            initServiceSession(u"demo1234"_qs, u"demo5678"_qs, validDeviceId, 3, 11, 7, token);
        // The last argument decides about the password: the operation is the same in both rows,
        // and just the flag differs.
        const FormFields body = buildWaitQueueForm(session, {{u"op"_qs, u"probe"_qs}},
                                                   u"AA-BB-CC-DD-EE-FF"_qs, false, withPassword);
        QCOMPARE(keysOf(body), keys);
        QCOMPARE(formValue(body, u"wait_queue_schema"_qs), std::optional(u"1"_qs));
    }

    void operationTableFollowsTheTimings()
    {
        // Declared before anything else because the test changes a shared timing further down.
        test::ScopedTimings restore;
        QCOMPARE(sessionOperationPolicy(u"end"_qs)->timeout, 5000ms);
        QCOMPARE(sessionOperationPolicy(u"end"_qs)->attempts, 2);
        // Two kinds of pause are kept apart: pauses, and busyPauses with its own longer values for
        // "start".
        QCOMPARE(sessionOperationPolicy(u"control_ack"_qs)->pauses, QList<milliseconds>{250ms});
        QCOMPARE(sessionOperationPolicy(u"start"_qs)->busyPauses,
                 (QList<milliseconds>{700ms, 1200ms}));
        QCOMPARE(sessionOperationPolicy(u"start"_qs)->pauses, (QList<milliseconds>{350ms, 800ms}));
        QCOMPARE(sessionOperationPolicy(u"handoff_verify"_qs)->timeout, 10000ms);
        QCOMPARE(sessionOperationPolicy(u"park_prepare"_qs)->attempts, 3);
        QCOMPARE(endStatusProbePolicy().timeout, 6000ms);
        // An unknown name gives no policy instead of a default one, so callers have to check
        // before using the result.
        QVERIFY(!sessionOperationPolicy(u"nonsense"_qs).has_value());
        // The policy is worked out from the current timings at each call: the same lookup gave
        // 5000 ms above and gives 40 ms after this change.
        timings().endOp = 40ms;
        QCOMPARE(sessionOperationPolicy(u"end"_qs)->timeout, 40ms);
    }

    // A charset named in the content type decides. Without one, JSON is read as UTF-8 and other or
    // missing types as Latin-1.
    void replyBodyDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QByteArray utf8 = u"{\"msg\":\"좌석\"}"_qs.toUtf8();
        QTest::newRow("json without charset is UTF-8")
            << QByteArray("application/json") << utf8 << u"{\"msg\":\"좌석\"}"_qs;
        QTest::newRow("named charset")
            << QByteArray("text/html; charset=UTF-8") << utf8 << u"{\"msg\":\"좌석\"}"_qs;
        // The quotes around the name are not part of it, and its case does not matter.
        QTest::newRow("quoted charset") << QByteArray("application/json; charset=\"utf-8\"") << utf8
                                        << u"{\"msg\":\"좌석\"}"_qs;
        // Four bytes become two syllables, two bytes each; read as Latin-1 they would give four
        // characters.
        QTest::newRow("EUC-KR") << QByteArray("application/json; charset=EUC-KR")
                                << QByteArray("\xc1\xc2\xbc\xae") << u"좌석"_qs;
        // A lone E9 byte is not valid UTF-8, so getting U+00E9 shows that Latin-1 was used.
        QTest::newRow("no type is Latin-1") << QByteArray() << QByteArray("\xe9") << u"\u00e9"_qs;
        QTest::newRow("text without charset is Latin-1")
            << QByteArray("text/plain") << QByteArray("\xe9") << u"\u00e9"_qs;
    }

    void replyBodyDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(decodeReplyBody(contentType, body), text);
    }
};

QTEST_GUILESS_MAIN(TestServiceSession)
#include "tst_servicesession.moc"
