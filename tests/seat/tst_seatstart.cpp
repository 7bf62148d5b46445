#include "common/timings.h"
#include "seat/seatstart.h"
#include "seat/seatstartfailure.h"
#include "standinfixture.h"
#include "standinseathandlers.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

const QString validDeviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;

// Builds the service's state from JSON text, with one member and the given number of seats. Seat
// numbers count from 1 but pins from 0, so fixture(2) gives seat 1 the pin 480 and seat 2 the pin
// 481; the tests compare against these.
StandinState fixture(int seats)
{
    QString error;
    QByteArray json = R"({"members": [{"userid": "demo1234", "password": "demo5678",
        "remainingMinutes": 600}], "seats": [)";
    for (int i = 0; i < seats; ++i) {
        // The comma goes before each seat but the first, since JSON allows none after the last
        // element.
        json += (i ? "," : "") + QByteArray(R"({"shopCode": "PB001", "shopName": "데모",
            "seatNumber": ")") +
                QByteArray::number(i + 1) + R"(", "address": "127.0.0.1", "pin": "48)" +
                QByteArray::number(i) + R"("})";
    }
    json += "]}";
    auto state = StandinState::fromJson(json, &error);
    Q_ASSERT(state);
    return *state;
}

// Gives a separate session for the same member and device on each call. The 12 is the game mode
// that assignedSeatReachesTheOptions() looks for in the request and in the launch options.
std::shared_ptr<ServiceSession> newSession()
{
    return std::make_shared<ServiceSession>(
        initServiceSession(u"demo1234"_qs, u"demo5678"_qs, validDeviceId, 0, 12, 7));
}

// Runs one whole seat start, retries and pauses included, and returns when the task is done. The
// session is shared, so a caller that keeps its own pointer can read what the start wrote into it.
// No queue claim is passed; claimThatIsNoLongerOffered() calls sendSeatStart() itself for that.
SeatStartAnswer start(std::shared_ptr<ServiceSession> session, QString retryKey = {})
{
    return test::waitForTask(sendSeatStart(std::move(session), std::nullopt, std::move(retryKey)));
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no seat, fault
// or request count carries over from one to the next.
class TestSeatStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;

    void serve(int seats)
    {
        m_service = std::make_unique<test::StandinFixture>(fixture(seats), test::StandinPart::seat);
    }

    // Gives one entry for each request received, empty where the key was absent. Comparing the
    // list with QStringList(3, key) therefore checks three things at once: the number of requests,
    // that none lacked the key, and that the key never changed.
    QStringList startKeysSent() const
    {
        QStringList keys;
        for (const StandinRequest &request : m_service->requests())
            keys.append(request.value(u"start_request_key"_qs).value_or(QString()));
        return keys;
    }

private Q_SLOTS:
    // The address lookup is run to its end here, outside the spans that the tests measure.
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        // Must come before the assignments below, so that they fall within its scope and end with
        // it in cleanup().
        m_timings.emplace();
        // The pauses are short to keep the tests quick, yet long enough to measure: two busy
        // pauses add up to 70 + 120 = 190 ms, two transport pauses to 35 + 80 = 115 ms. The
        // differing sums also show which kind of pause was taken.
        timings().startBusyPauseFirst = 70ms;
        timings().startBusyPauseSecond = 120ms;
        timings().startTransportPauseFirst = 35ms;
        timings().startTransportPauseSecond = 80ms;
        timings().sessionOpDefault = 3000ms;
        // Two seats are enough for a second start to succeed and a third to be refused, which
        // noFreeSeat() relies on.
        serve(2);
    }

    void cleanup()
    {
        // The service goes first, while the shortened timings are still in force.
        m_service.reset();
        m_timings.reset();
    }

    void assignedSeatReachesTheOptions()
    {
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY2(answer.ok, qPrintable(answer.message));
        QCOMPARE(answer.message, u"세션 시작"_qs);
        QCOMPARE(answer.launchOptions->pairingPin, u"480"_qs);
        QCOMPARE(answer.launchOptions->targetAddress, u"127.0.0.1"_qs);
        QCOMPARE(answer.launchOptions->gameMode, 12);
        // The key must be the one the service holds, as later requests name the session by it.
        QCOMPARE(session->sessionKey, m_service->state().seatSessions().at(0).sessionKey);
        QCOMPARE(session->ownerGeneration, 1);
        QCOMPARE(session->startDiagnostics, u"phase=response;attempt=1;server_code=OK"_qs);
        // Form values arrive as text, so the numbers sent are compared as strings.
        const StandinRequest &request = m_service->requests().at(0);
        QCOMPARE(request.value(u"selected_game_mode"_qs), std::optional(u"12"_qs));
        QCOMPARE(request.value(u"client_owner_schema"_qs), std::optional(u"1"_qs));
        QCOMPARE(request.value(u"wait_queue_schema"_qs), std::optional(u"1"_qs));
        QCOMPARE(request.value(u"userpw"_qs), std::optional(u"demo5678"_qs));
    }

    // Two refusals use up attempts 1 and 2, and the third gets the seat. The one start key across
    // them marks the three requests as a single start, so that a retry cannot claim a further
    // seat.
    void busyTwiceThenAssigned()
    {
        m_service->state().refuseNext(u"start"_qs, u"SESSION_BUSY"_qs, 2);
        auto session = newSession();
        QElapsedTimer clock;
        clock.start();
        const SeatStartAnswer answer = start(session);
        const qint64 waited = clock.elapsed();
        QVERIFY2(answer.ok, qPrintable(answer.message));
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(startKeysSent(), QStringList(3, session->startRequestKey));
        // Both busy pauses must have been waited out, 70 + 120 = 190 ms. There is no upper limit,
        // since a loaded machine may take longer.
        QVERIFY2(waited >= 190, qPrintable(QString::number(waited)));
        QCOMPARE(session->startDiagnostics, u"phase=response;attempt=3;server_code=OK"_qs);
    }

    // A generation no counter can hold makes the seat reply unusable; its session key is
    // kept so that the caller can end the session the service made.
    void ownerGenerationOutOfRangeIsABadSeat_data()
    {
        QTest::addColumn<QByteArray>("generation");
        // Both values lie above 9223372036854775807, the largest signed 64-bit number, the second
        // by exactly one. An unsigned 64-bit number could still hold either, so a check against
        // that range would let them through.
        QTest::newRow("1e19") << QByteArray("1e19");
        QTest::newRow("2^63") << QByteArray("9223372036854775808");
    }
    void ownerGenerationOutOfRangeIsABadSeat()
    {
        QFETCH(QByteArray, generation);
        const QString sessionKey = u"0f3e2d1c-0000-4000-8000-00000000000a"_qs;
        standin::StandinFault reply;
        // The reply is a usable seat in its other fields, so that the generation alone decides the
        // result. Its 7 is a placeholder that the text replacement below swaps for the row's
        // digits.
        const QJsonObject seat{{u"ok"_qs, true},
                               {u"session_key"_qs, sessionKey},
                               {u"pc_ip"_qs, u"127.0.0.1"_qs},
                               {u"pincode"_qs, scrambleForClient(u"4821"_qs)},
                               {u"sunshine_port_confirmed"_qs, true},
                               {u"sunshine_port"_qs, 38989},
                               {u"client_owner_generation"_qs, 7}};
        // Replacing in the finished text keeps the number spelled just as the row has it, which a
        // QJsonValue would not promise. The pattern matches only in the Compact format; the
        // indented one puts a space after the colon.
        reply.body =
            QJsonDocument(seat)
                .toJson(QJsonDocument::Compact)
                .replace("\"client_owner_generation\":7",
                         QByteArray(QByteArray("\"client_owner_generation\":") + generation));
        m_service->setFault(u"api_session.php:start"_qs, reply);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        QCOMPARE(session->lastStartCode, u"BAD_SEAT_RESPONSE"_qs);
        QCOMPARE(session->sessionKey, std::optional(sessionKey));
        // The generation stays 0: an unusable value is neither clamped nor wrapped into one that
        // looks valid.
        QCOMPARE(session->ownerGeneration, 0);
    }

    // One refusal more than in busyTwiceThenAssigned() uses up the last attempt. The service's own
    // code then survives into lastStartCode, the bracketed prefix of the message and the
    // diagnostics.
    void busyThreeTimesGivesUp()
    {
        m_service->state().refuseNext(u"start"_qs, u"SESSION_BUSY"_qs, 3);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(session->lastStartCode, u"SESSION_BUSY"_qs);
        QCOMPARE(seatStartFailureCode(session->lastStartCode), 4102);
        QVERIFY(answer.message.startsWith(u"[SESSION_BUSY] "));
        QCOMPARE(session->startDiagnostics,
                 u"phase=response;attempt=3;server_code=SESSION_BUSY"_qs);
    }

    void transportFailuresAreRetriedUnderOneKey()
    {
        // Time-outs rather than dropped connections: Qt's HTTP client silently re-sends a
        // request whose connection closed before any reply. The answered third request
        // has a whole second, which a loaded sanitizer run needs; the slow ones answer
        // well after their time-out, so a late timer cannot take their reply for one.
        timings().sessionOpDefault = 1000ms;
        StandinFault slow;
        slow.delay = 3000ms;
        slow.times = 2;
        m_service->setFault(u"api_session.php:start"_qs, slow);
        auto session = newSession();
        QElapsedTimer clock;
        clock.start();
        const SeatStartAnswer answer = start(session);
        // The lower limit below is 2 * 950 + 105 = 2005 ms: two time-outs of 1000 ms less 5 %, and
        // the pauses of 35 + 80 = 115 ms cut slightly further.
        const qint64 waited = clock.elapsed();
        QVERIFY2(answer.ok, qPrintable(answer.message));
        QCOMPARE(startKeysSent(), QStringList(3, session->startRequestKey));
        // Two time-outs and the two pauses, less the 5 % a coarse timer may fire early.
        QVERIFY2(waited >= 2 * 950 + 105, qPrintable(QString::number(waited)));
        QCOMPARE(session->startDiagnostics, u"phase=response;attempt=3;server_code=OK"_qs);
        // The timed-out requests were served all the same, so the third is a replay of
        // the same seat rather than a second one.
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        QCOMPARE(session->sessionKey, m_service->state().seatSessions().at(0).sessionKey);
    }

    void transportFailuresThreeTimesIsANetworkFailure()
    {
        StandinFault failing;
        failing.httpStatus = 502;
        // The fault sets no number of times and holds for all three attempts.
        m_service->setFault(u"api_session.php:start"_qs, failing);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(session->lastStartCode, u"NET_FAIL"_qs);
        // When the attempts run out on an HTTP error, the diagnostics name the exception instead
        // of an attempt number, and the server code is empty because no reply supplied one.
        QCOMPARE(session->startDiagnostics,
                 u"phase=parse;exception=HttpStatusError;server_code="_qs);
        // The error text is two sentences joined by a bar, here chosen from the code in the
        // session.
        QCOMPARE(seatStartErrorText(*session, answer.message),
                 u"서버 연결이 지연되고 있습니다.|인터넷 상태를 확인한 후 다시 시도해 주세요."_qs);
    }

    // The rows fail at different depths: text that is no JSON, valid JSON that is no object, and
    // an object that breaks off after "ok": true, which must not pass for a success.
    void malformedRepliesThreeTimesAreABadSeatReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page") << QByteArray("<html><body>maintenance</body></html>");
        QTest::newRow("JSON list") << QByteArray("[1, 2]");
        QTest::newRow("cut-off JSON") << QByteArray(R"({"ok": true, "session_key": )");
    }

    void malformedRepliesThreeTimesAreABadSeatReply()
    {
        QFETCH(QByteArray, body);
        StandinFault malformed;
        malformed.body = body;
        m_service->setFault(u"api_session.php:start"_qs, malformed);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.launchOptions);
        // An unreadable reply is tried again, unlike the readable but unusable one in
        // badSeatReplyKeepsTheSessionKey(), which ends after a single request.
        QCOMPARE(m_service->requests().size(), 3);
        QCOMPARE(session->lastStartCode, u"BAD_SEAT_RESPONSE"_qs);
        QCOMPARE(seatStartFailureCode(session->lastStartCode), 4104);
        QCOMPARE(session->startDiagnostics, u"phase=parse;exception=FormatException"_qs);
        QCOMPARE(seatStartErrorText(*session, answer.message),
                 u"좌석 정보 확인에 실패했습니다.|잠시 후 다시 접속해 주세요."_qs);
    }

    void noFreeSeat()
    {
        // Separate sessions are needed to fill both seats; starting one session twice would replay
        // its first seat, as repeatedStartKeyReplaysTheSameSeat() shows.
        QVERIFY(start(newSession()).ok);
        QVERIFY(start(newSession()).ok);
        auto third = newSession();
        const SeatStartAnswer answer = start(third);
        QVERIFY(!answer.ok);
        QCOMPARE(third->lastStartCode, u"NO_FREE_SEAT"_qs);
        QCOMPARE(seatStartFailureCode(third->lastStartCode), 4103);
        QCOMPARE(m_service->requests().size(), 3); // a refusal other than busy is final
    }

    void repeatedStartKeyReplaysTheSameSeat()
    {
        auto session = newSession();
        QVERIFY(start(session).ok);
        // Copied out before the second start, which writes to the same field.
        const QString first = *session->sessionKey;
        QVERIFY(start(session).ok);
        QCOMPARE(*session->sessionKey, first);
        QCOMPARE(m_service->state().seatSessions().size(), 1);
    }

    void refusalOnDemand()
    {
        m_service->state().refuseNext(u"start"_qs, u"SESSION_MAINTENANCE"_qs);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        // A maintenance refusal is final, so no second request may follow.
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(seatStartErrorText(*session, answer.message),
                 u"접속 원장을 점검 중입니다.|잠시 후 다시 접속해 주세요."_qs);
    }

    void badSeatReplyKeepsTheSessionKey()
    {
        StandinFault bad;
        // The reply is readable and names a session, but its pin contains a tab and it gives no
        // port. The service may thus have made a session that the launcher cannot use, and the key
        // is what the caller needs to end it.
        bad.body = QJsonDocument(
                       QJsonObject{{u"ok"_qs, true},
                                   {u"session_key"_qs, u"0123abcd-0123-4567-89ab-0123456789ab"_qs},
                                   {u"pc_ip"_qs, u"127.0.0.1"_qs},
                                   {u"pincode"_qs, scrambleForClient(u"48\t1"_qs)},
                                   {u"sunshine_port_confirmed"_qs, true}})
                       .toJson();
        m_service->setFault(u"api_session.php:start"_qs, bad);
        auto session = newSession();
        const SeatStartAnswer answer = start(session);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.launchOptions);
        QCOMPARE(session->lastStartCode, u"BAD_SEAT_RESPONSE"_qs);
        QCOMPARE(session->startDiagnostics, u"phase=parse;exception=FormatException"_qs);
        QCOMPARE(session->sessionKey, u"0123abcd-0123-4567-89ab-0123456789ab"_qs);
        QCOMPARE(m_service->requests().size(), 1);
    }

    void retryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("sent");
        // The spaces and capitals of the first row are tidied away before sending. The second key
        // has the right length of 36 and four hyphens, but in the wrong places; the third is laid
        // out correctly but contains a g, which is no hexadecimal digit.
        QTest::newRow("upper case accepted")
            << u" 0123ABCD-0123-4567-89AB-0123456789AB "_qs << true;
        QTest::newRow("wrong layout") << u"0123abcd0123-4567-89ab-0123456789ab-"_qs << false;
        QTest::newRow("other characters") << u"0123abcg-0123-4567-89ab-0123456789ab"_qs << false;
    }

    void retryKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, sent);
        auto session = newSession();
        const SeatStartAnswer answer = start(session, key);
        // A malformed key is turned down before anything is sent, so the service sees no request
        // at all.
        QCOMPARE(m_service->requests().size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(m_service->requests().at(0).value(u"retry_failed_session_key"_qs),
                     std::optional(key.trimmed().toLower()));
        } else {
            QCOMPARE(session->lastStartCode, u"ALTERNATE_RETRY_INVALID"_qs);
        }
    }

    // This refusal too is made locally: the code is set although the service received nothing.
    void claimThatIsNoLongerOffered()
    {
        auto session = newSession();
        const SeatStartAnswer answer = test::waitForTask(
            sendSeatStart(session, SeatStartClaim{u"offer-1"_qs, false}, QString()));
        QVERIFY(!answer.ok);
        QCOMPARE(session->lastStartCode, u"QUEUE_NOT_CLAIMABLE"_qs);
        QCOMPARE(m_service->requests().size(), 0);
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSeatStart)
#include "tst_seatstart.moc"
