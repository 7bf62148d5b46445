#include "buildsettings.h"
#include "common/clock.h"
#include "common/sharedresult.h"
#include "service/serviceendpoint.h"
#include "service/servicetransport.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "testenvironment.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

// The data column in failureKinds_data() needs this type known to Qt's meta-type system.
Q_DECLARE_METATYPE(kavnir::standin::StandinFault)

namespace {

const QString validDeviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;

StandinState fixture()
{
    QString error;
    auto state = StandinState::fromJson(R"({"members": [{"userid": "demo1234",
        "password": "demo5678", "name": "데모회원"}]})",
                                        &error);
    Q_ASSERT(state);
    return *state;
}

// A bare success for operations where the request matters and the reply content does not. An
// operation without such a handler gets the service's UNKNOWN_OP refusal instead.
QJsonObject okReply(StandinService &, const StandinRequest &, StandinMember &)
{
    return QJsonObject{{u"ok"_qs, true}};
}

// Each call gives a separate session, so an offset or flag set by one test cannot reach another.
// Generation 0 keeps the three client_owner fields out of the form; above 0 they are sent, with
// the 64 letters b as the token that fieldOrder() compares.
std::shared_ptr<ServiceSession> newSession(qint64 generation = 0)
{
    return std::make_shared<ServiceSession>(initServiceSession(
        u"demo1234"_qs, u"demo5678"_qs, validDeviceId, generation, 11, 7, QString(64, u'b')));
}

TransportResult wait(QCoro::Task<TransportResult> task)
{
    return test::waitForTask(std::move(task));
}

// Blocks until the operation has a result. The default of 5 s leaves room for the delayed reply in
// exitGateOnReply(); failureKinds() passes a shorter limit to provoke a time-out.
TransportResult post(std::shared_ptr<ServiceSession> session, FormFields fields,
                     std::chrono::milliseconds timeout = 5s)
{
    return wait(postSessionOp(std::move(session), std::move(fields), timeout));
}

} // namespace

class TestServiceTransport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    // Stays empty when no address is found, and commonKeys() then expects no client_mac field.
    QString m_mac;

    // The keys expected at the front of a request, in sending order. The optional ones come after
    // the five fixed keys, wait_queue_schema before client_mac, so a session request from a
    // machine with a MAC address starts with six keys and a wait queue request with seven.
    QStringList commonKeys(bool waitQueue = false) const
    {
        QStringList keys{u"dk"_qs, u"userid"_qs, u"client_version"_qs,
                         u"stream_engine_capability"_qs, u"game_mode_schema"_qs};
        if (waitQueue)
            keys.append(u"wait_queue_schema"_qs);
        if (!m_mac.isEmpty())
            keys.append(u"client_mac"_qs);
        return keys;
    }

    // Needs at least one request recorded since init(), because constLast() must not be called on
    // an empty list.
    const StandinRequest &lastRequest() const { return m_service->requests().constLast(); }

private Q_SLOTS:
    // Handlers are registered once and last for the whole run, since init() clears only faults and
    // requests.
    void initTestCase()
    {
        m_service = std::make_unique<test::StandinFixture>(fixture());
        for (const char *op : {"heartbeat", "resume", "end", "control_ack", "watch_revoke",
                               "handoff_status", "park_commit"}) {
            m_service->setSessionHandler(QString::fromLatin1(op), okReply);
        }
        m_service->setWaitQueueHandler(u"probe"_qs, okReply);
        m_service->setWaitQueueHandler(u"status"_qs, okReply);
        // Whether client_mac is sent depends on the machine, so the expectation is looked up here
        // instead of being written into the key lists.
        m_mac = test::waitForTask(getClientMacAddress());
    }

    // QTest calls this before each data row as well as each plain test, so request counts start at
    // zero and a fault from one row cannot affect the next.
    void init()
    {
        m_service->clearFaults();
        m_service->clearRequests();
    }

    // The tail column lists what must follow the common keys, in order. A generation above 0 adds
    // the owner keys after client_device_id, and userpw comes last for the two operations that
    // carry it. At generation 3, resume therefore has a tail of seven keys: three basic, three
    // owner and the password.
    void fieldOrder_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<QStringList>("tail");
        const QStringList owner{u"client_owner_schema"_qs, u"client_owner_generation"_qs,
                                u"client_owner_token"_qs};
        QTest::newRow("heartbeat, generation 0")
            << u"heartbeat"_qs << 0ll
            << QStringList{u"op"_qs, u"session_key"_qs, u"client_device_id"_qs};
        QTest::newRow("end, generation 3")
            << u"end"_qs << 3ll
            << QStringList{u"op"_qs, u"session_key"_qs, u"client_device_id"_qs} + owner;
        QTest::newRow("park_commit has no password")
            << u"park_commit"_qs << 3ll
            << QStringList{u"op"_qs, u"session_key"_qs, u"client_device_id"_qs} + owner;
        QTest::newRow("resume carries the password")
            << u"resume"_qs << 3ll
            << QStringList{u"op"_qs, u"session_key"_qs, u"client_device_id"_qs} + owner +
                   QStringList{u"userpw"_qs};
        QTest::newRow("handoff_status carries the password")
            << u"handoff_status"_qs << 0ll
            << QStringList{u"op"_qs, u"session_key"_qs, u"client_device_id"_qs, u"userpw"_qs};
    }

    void fieldOrder()
    {
        QFETCH(QString, op);
        QFETCH(qint64, generation);
        QFETCH(QStringList, tail);
        // Only op and session_key are handed in. The other keys in the expected list have to be
        // added by the transport itself.
        const TransportResult result =
            post(newSession(generation), {{u"op"_qs, op}, {u"session_key"_qs, u"sk-1"_qs}});
        // isReply() is asked first because a refused reply has no failure to take a message from.
        QVERIFY2(result.isOk(),
                 result.isReply() ? "refused" : qPrintable(result.failure().message));
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(lastRequest().file, u"api_session.php"_qs);
        // List equality covers order as well as content, so a key that is added, lost or moved
        // fails here.
        QCOMPARE(lastRequest().keys(), commonKeys() + tail);
        QCOMPARE(lastRequest().value(u"client_version"_qs),
                 std::optional(QString::fromLatin1(build::versionText)));
        if (generation > 0) {
            QCOMPARE(lastRequest().value(u"client_owner_generation"_qs),
                     std::optional(QString::number(generation)));
            QCOMPARE(lastRequest().value(u"client_owner_token"_qs),
                     std::optional(QString(64, u'b')));
        }
        if (tail.contains(u"userpw"_qs))
            QCOMPARE(lastRequest().value(u"userpw"_qs), std::optional(u"demo5678"_qs));
    }

    void valuesSurviveTheFormEncoding()
    {
        const QString awkward = u"a b+c&d=e%f/한글"_qs;
        QVERIFY(post(newSession(), {{u"op"_qs, u"heartbeat"_qs}, {u"detail"_qs, awkward}}).isOk());
        QCOMPARE(lastRequest().value(u"detail"_qs), std::optional(awkward));
    }

    // After its first post a session holds a finished test mode result, which adds no field for
    // this member. The second session is given a result that is already true, so the field can be
    // tested without a member who has a staff level.
    void testAdmissionIsSentWhenTheSharedResultSaysSo()
    {
        auto session = newSession();
        QVERIFY(post(session, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        QVERIFY(!lastRequest().value(u"admission_test_mode"_qs)); // no staff level here
        QVERIFY(session->testModeResult && session->testModeResult->isFinished());

        auto marked = newSession();
        marked->testModeResult = SharedResult<bool>::ready(true);
        QVERIFY(post(marked, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        // Index 5 is the sixth key, straight after the five fixed ones, where client_mac or op
        // would otherwise stand.
        QCOMPARE(lastRequest().keys().mid(5, 1), QStringList{u"admission_test_mode"_qs});
        QCOMPARE(lastRequest().value(u"admission_test_mode"_qs),
                 std::optional(QString::fromLatin1(build::testModeCode)));
    }

    // A form without an op is refused just like a heartbeat, so the gate does not let a request
    // through merely because its operation is unnamed.
    void exitGateOnSend_data()
    {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<bool>("sent");
        QTest::newRow("heartbeat refused") << FormFields{{u"op"_qs, u"heartbeat"_qs}} << false;
        QTest::newRow("missing op refused") << FormFields{{u"session_key"_qs, u"x"_qs}} << false;
        QTest::newRow("end passes") << FormFields{{u"op"_qs, u"end"_qs}} << true;
        QTest::newRow("control_ack passes") << FormFields{{u"op"_qs, u"control_ack"_qs}} << true;
        QTest::newRow("watch_revoke passes") << FormFields{{u"op"_qs, u"watch_revoke"_qs}} << true;
    }

    void exitGateOnSend()
    {
        QFETCH(FormFields, fields);
        QFETCH(bool, sent);
        auto session = newSession();
        session->programExit1Pending = true;
        const TransportResult result = post(session, fields);
        // A count of zero shows that the gate stopped the form before it was sent, rather than
        // discarding the reply afterwards.
        QCOMPARE(m_service->requests().size(), sent ? 1 : 0);
        if (sent) {
            QVERIFY(result.isOk());
        } else {
            QVERIFY(!result.isReply());
            QCOMPARE(result.failure().kind, TransportFailureKind::programExitPending);
            QCOMPARE(result.failure().message, u"PROGRAM_EXIT_1_PENDING"_qs);
        }
    }

    void exitGateOnReply()
    {
        // Program exit 1 is marked while a heartbeat is in flight: its reply is dropped
        // unread and the clock offset it carries is not taken.
        StandinFault slow;
        // The flag is raised at 100 ms and the reply is due at 300 ms, so the request passes the
        // gate on sending and meets it on return. Both times are far below the 5 s limit, which
        // rules out a time-out as the cause of the failure.
        slow.delay = 300ms;
        slow.dateSkew = 3600s;
        m_service->setFault(u"api_session.php:heartbeat"_qs, slow);
        auto session = newSession();
        // A QCoro task starts running when it is called, so the request is under way before the
        // timer is armed. Both then make progress in the event loop that runs during wait().
        auto task = postSessionOp(session, {{u"op"_qs, u"heartbeat"_qs}}, 5s);
        QTimer::singleShot(100ms, this, [session] { session->programExit1Pending = true; });
        const TransportResult result = wait(std::move(task));
        QCOMPARE(m_service->requests().size(), 1);
        QVERIFY(!result.isReply());
        QCOMPARE(result.failure().kind, TransportFailureKind::programExitPending);
        QVERIFY(!session->serverClockOffset.has_value());
    }

    // An empty message column means that the wording is not compared, only that there is some. The
    // status is 0 for failures that are not about an HTTP status. The kind travels as int, so the
    // enum needs no meta-type of its own.
    void failureKinds_data()
    {
        QTest::addColumn<StandinFault>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");

        StandinFault slow;
        slow.delay = 1500ms;
        QTest::newRow("time-out") << slow << int(TransportFailureKind::timeout)
                                  << u"세션 API 응답 시간 초과"_qs << 0;
        StandinFault unavailable;
        unavailable.httpStatus = 503;
        QTest::newRow("503") << unavailable << int(TransportFailureKind::httpStatus)
                             << u"세션 API HTTP 503"_qs << 503;
        // Qt files these under error codes of its own; they are still the service's answer.
        for (const int code : {400, 407, 418}) {
            StandinFault refused;
            refused.httpStatus = code;
            QTest::addRow("%d", code) << refused << int(TransportFailureKind::httpStatus)
                                      << u"세션 API HTTP "_qs + QString::number(code) << code;
        }
        StandinFault redirect;
        redirect.httpStatus = 302;
        QTest::newRow("302 is not followed")
            << redirect << int(TransportFailureKind::httpStatus) << u"세션 API HTTP 302"_qs << 302;
        // Valid JSON whose top level is an array: parsing succeeds, so the transport's fixed
        // message applies. The HTML row below fails in the parser instead and has no fixed text to
        // compare.
        StandinFault list;
        list.body = "[1, 2]";
        QTest::newRow("JSON list") << list << int(TransportFailureKind::format)
                                   << u"세션 API JSON 객체 응답이 아닙니다."_qs << 0;
        StandinFault html;
        html.body = "<html><body>maintenance</body></html>";
        html.contentType = "text/html; charset=utf-8";
        QTest::newRow("HTML page") << html << int(TransportFailureKind::format) << QString() << 0;
        StandinFault dropped;
        dropped.dropConnection = true;
        QTest::newRow("dropped connection")
            << dropped << int(TransportFailureKind::network) << QString() << 0;
    }

    void failureKinds()
    {
        QFETCH(StandinFault, fault);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        test::ScopedTimings restore;
        m_service->setFault(u"api_session.php:heartbeat"_qs, fault);
        // The 400 ms limit lies below the 1500 ms delay of the time-out row, so the transport
        // gives up first there. It must stay above a normal round trip, or the other rows would
        // time out too instead of failing for their own reasons.
        const TransportResult result = post(newSession(), {{u"op"_qs, u"heartbeat"_qs}}, 400ms);
        QVERIFY(!result.isReply());
        QCOMPARE(int(result.failure().kind), kind);
        QCOMPARE(result.failure().httpStatus, status);
        if (!message.isEmpty())
            QCOMPARE(result.failure().message, message);
        else
            QVERIFY(!result.failure().message.isEmpty());
        if (kind == int(TransportFailureKind::network))
            QVERIFY(result.failure().networkError != QNetworkReply::NoError);
    }

    // A body that is not JSON at all is reported with the parser's own message. The fixed text is
    // kept for JSON that parses but is not an object.
    void htmlFailsWithTheParserMessage()
    {
        StandinFault html;
        html.body = "<html></html>";
        m_service->setFault(u"api_session.php:heartbeat"_qs, html);
        const TransportResult result = post(newSession(), {{u"op"_qs, u"heartbeat"_qs}});
        QCOMPARE(result.failure().kind, TransportFailureKind::format);
        QVERIFY(result.failure().message != u"세션 API JSON 객체 응답이 아닙니다."_qs);
    }

    // Only the JSON value true makes a reply ok. The number 1, the string "true" and a missing
    // member all still count as replies, because the body is an object each time, but as refused
    // ones.
    void okOnlyAsJsonTrue_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("true") << QByteArray(R"({"ok":true})") << true;
        QTest::newRow("1") << QByteArray(R"({"ok":1})") << false;
        QTest::newRow("\"true\"") << QByteArray(R"({"ok":"true"})") << false;
        QTest::newRow("missing") << QByteArray(R"({"code":"X"})") << false;
    }

    void okOnlyAsJsonTrue()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StandinFault fault;
        fault.body = body;
        m_service->setFault(u"api_session.php:heartbeat"_qs, fault);
        const TransportResult result = post(newSession(), {{u"op"_qs, u"heartbeat"_qs}});
        QVERIFY(result.isReply());
        QCOMPARE(result.isOk(), ok);
    }

    void refusalIsAReplyNotAFailure()
    {
        const TransportResult result = post(newSession(), {{u"op"_qs, u"no_such_op"_qs}});
        QVERIFY(result.isReply());
        QVERIFY(!result.isOk());
        QCOMPARE(result.reply().value(u"code"_qs).toString(), u"UNKNOWN_OP"_qs);
        QVERIFY(!result.reply().value(u"msg"_qs).toString().isEmpty());
    }

    // The offset is server time minus local time in milliseconds, so a Date one hour ahead gives
    // about 3600000. All three posts share one session because the later two check that an
    // existing value is kept.
    void clockOffsetFromTheDateHeader()
    {
        auto session = newSession();
        StandinFault ahead;
        ahead.dateSkew = 3600s;
        m_service->setFault(u"api_session.php:heartbeat"_qs, ahead);
        QVERIFY(post(session, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        QVERIFY(session->serverClockOffset.has_value());
        // Whole seconds in the header and a short round trip: within 2 s of an hour.
        QVERIFY(qAbs(session->serverClockOffset->count() - 3600000) < 2000);

        // Beyond 30 days, and no Date at all, keep the value measured before.
        StandinFault farAhead;
        // 31 days, one day past the limit.
        farAhead.dateSkew = std::chrono::hours(24 * 31);
        m_service->setFault(u"api_session.php:heartbeat"_qs, farAhead);
        QVERIFY(post(session, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        QVERIFY(qAbs(session->serverClockOffset->count() - 3600000) < 2000);
        StandinFault noDate;
        noDate.dateHeader = QByteArray();
        m_service->setFault(u"api_session.php:heartbeat"_qs, noDate);
        QVERIFY(post(session, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        QVERIFY(qAbs(session->serverClockOffset->count() - 3600000) < 2000);
    }

    // A reply that ends as a status failure still updates the offset. The header lies 600 s in the
    // past and names no zone, so it has to be read as UTC to give about -600000 ms, hence the plus
    // sign in the last check.
    void clockOffsetFromAnAsctimeDateOf503()
    {
        auto session = newSession();
        StandinFault fault;
        fault.httpStatus = 503;
        const QDateTime serverNow = QDateTime::currentDateTimeUtc().addSecs(-600);
        // The C locale gives English day and month names whatever language the machine uses.
        fault.dateHeader =
            QLocale::c().toString(serverNow, u"ddd MMM d hh:mm:ss yyyy"_qs).toLatin1();
        // In "Sun Mar 5" the day stands at index 8, so the insertion there gives "Sun Mar  5".
        // Days from 10 on already fill both places.
        if (serverNow.date().day() < 10)
            fault.dateHeader->insert(8, ' '); // asctime pads the day with a space
        m_service->setFault(u"api_session.php:heartbeat"_qs, fault);
        const TransportResult result = post(session, {{u"op"_qs, u"heartbeat"_qs}});
        QCOMPARE(result.failure().message, u"세션 API HTTP 503"_qs);
        QVERIFY(session->serverClockOffset.has_value());
        QVERIFY(qAbs(session->serverClockOffset->count() + 600000) < 2000);
    }

    void localClockShiftShowsInTheOffset()
    {
        test::ScopedTimings restore;
        shiftWallClock(-120s);
        auto session = newSession();
        QVERIFY(post(session, {{u"op"_qs, u"heartbeat"_qs}}).isOk());
        QVERIFY(qAbs(session->serverClockOffset->count() - 120000) < 2000);
    }

    // The last argument of postWaitQueueOp decides whether userpw follows op. Although the session
    // has generation 3, the expected keys contain neither the owner fields nor client_device_id,
    // which belong to session operations.
    void waitQueueTransport()
    {
        auto session = newSession(3);
        session->programExit1Pending = true; // the wait queue has no exit gate
        TransportResult result = wait(postWaitQueueOp(session, {{u"op"_qs, u"probe"_qs}}, true));
        QVERIFY(result.isOk());
        QCOMPARE(lastRequest().file, u"api_wait_queue.php"_qs);
        const QStringList probeKeys = commonKeys(true) + QStringList{u"op"_qs, u"userpw"_qs};
        QCOMPARE(lastRequest().keys(), probeKeys);

        result = wait(postWaitQueueOp(session, {{u"op"_qs, u"status"_qs}}, false));
        QVERIFY(result.isOk());
        QCOMPARE(lastRequest().keys(), commonKeys(true) + QStringList{u"op"_qs});

        StandinFault unavailable;
        unavailable.httpStatus = 503;
        unavailable.dateSkew = 3600s;
        // This fault is keyed by the file alone, not by file and operation as for api_session.php.
        // The hour of skew it carries must leave the session without an offset, since wait queue
        // replies do not set one.
        m_service->setFault(u"api_wait_queue.php"_qs, unavailable);
        result = wait(postWaitQueueOp(session, {{u"op"_qs, u"status"_qs}}, false));
        QCOMPARE(result.failure().message, u"접속 대기 API HTTP 503"_qs);
        QVERIFY(!session->serverClockOffset.has_value());
        StandinFault list;
        list.body = "[]";
        // Setting a fault under the same key replaces the 503 from before.
        m_service->setFault(u"api_wait_queue.php"_qs, list);
        result = wait(postWaitQueueOp(session, {{u"op"_qs, u"status"_qs}}, false));
        QCOMPARE(result.failure().message, u"접속 대기 API JSON 객체 응답이 아닙니다."_qs);
    }

    void untrustedCertificateIsRefused()
    {
        qunsetenv(serviceCaFileEnvironment);
        serviceNetworkAccess()->clearConnectionCache(); // a fresh handshake, not a kept-alive one
        const TransportResult result = post(newSession(), {{u"op"_qs, u"heartbeat"_qs}});
        // Set again before the checks, because a failing QVERIFY leaves the function at once and
        // the tests that follow need the CA.
        qputenv(serviceCaFileEnvironment, KAVNIR_STANDIN_CA_FILE);
        QVERIFY(!result.isReply());
        QCOMPARE(result.failure().kind, TransportFailureKind::network);
        QCOMPARE(result.failure().networkError, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(m_service->requests().isEmpty());
    }

    // The CA variable is set while this runs, so the certificate is absent for svc.example.net
    // because of the host and not because there was none to add. Loopback addresses get it with or
    // without a port.
    void testCaOnlyForLoopbackHosts()
    {
        const QList<QSslCertificate> testCa =
            QSslCertificate::fromPath(QString::fromUtf8(KAVNIR_STANDIN_CA_FILE));
        // fromPath() returns an empty list for a file it cannot read; this check keeps the first()
        // calls below valid.
        QCOMPARE(testCa.size(), 1);
        QVERIFY(serviceSslConfiguration(QUrl(u"https://127.0.0.1:4443"_qs))
                    .caCertificates()
                    .contains(testCa.first()));
        QVERIFY(serviceSslConfiguration(QUrl(u"https://localhost"_qs))
                    .caCertificates()
                    .contains(testCa.first()));
        QVERIFY(!serviceSslConfiguration(QUrl(u"https://svc.example.net"_qs))
                     .caCertificates()
                     .contains(testCa.first()));
        QCOMPARE(serviceSslConfiguration(QUrl(u"https://svc.example.net"_qs)).peerVerifyMode(),
                 QSslSocket::VerifyPeer);
    }

    // An outside host in the variable is passed over in favour of the built-in one, while a
    // loopback host is taken, even over plain http. isAcceptableServiceHost() asks a different
    // question: it accepts https for the outside host and http for ::1, but neither http for the
    // outside host nor ftp.
    void serviceHostChoice()
    {
        const QByteArray saved = qgetenv(serviceHostEnvironment);
        qputenv(serviceHostEnvironment, "https://svc.example.net");
        QCOMPARE(serviceHostUrl(), QUrl(QString::fromLatin1(build::serviceHost)));
        qputenv(serviceHostEnvironment, "http://127.0.0.1:8080");
        QCOMPARE(serviceHostUrl(), QUrl(u"http://127.0.0.1:8080"_qs));
        qputenv(serviceHostEnvironment, saved);
        QVERIFY(isAcceptableServiceHost(QUrl(u"https://svc.example.net"_qs)));
        QVERIFY(!isAcceptableServiceHost(QUrl(u"http://svc.example.net"_qs)));
        QVERIFY(isAcceptableServiceHost(QUrl(u"http://[::1]:80"_qs)));
        QVERIFY(!isAcceptableServiceHost(QUrl(u"ftp://127.0.0.1"_qs)));
        // Only the path is compared, because the host depends on the environment.
        QCOMPARE(serviceFileUrl(u"api_session.php"_qs).path(),
                 u"/client/kavnirv4/api_session.php"_qs);
    }
};

// Timers and network replies need an application object with an event loop, but no display.
QTEST_GUILESS_MAIN(TestServiceTransport)
#include "tst_servicetransport.moc"
