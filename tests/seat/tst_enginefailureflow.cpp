#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "engine/failurereports.h"
#include "engine/failuretexts.h"
#include "fakeenginefailureport.h"
#include "ledger/sessioneventledger.h"
#include "seat/enginefailureflow.h"
#include "seat/seatstart.h"
#include "standinfixture.h"
#include "standinreporthandlers.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// Set only by the black screen test, to a path inside its temporary folder. cleanup() clears it so
// that no later test sees a path whose folder is gone.
const QByteArray scenarioVariable = "KAVNIR_STANDIN_SCENARIO";
const QString sessionKeyShape = u"6f1c2a9e-1111-4222-8333-944455556666"_qs;

// Gives the first matching entry whose sequence is strictly above the mark, or nothing. Callers
// take the mark before causing the failure: with a mark of 12, entry 12 is ignored and 13 can
// match, so entries left by earlier tests do not count.
std::optional<SessionEvent> entryAfter(qint64 from, const QString &category)
{
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from && event.category == category) {
            return event;
        }
    }
    return std::nullopt;
}

StandinFault failingStatus()
{
    StandinFault fault;
    fault.httpStatus = 500;
    return fault;
}

StandinFault delayed(std::chrono::milliseconds delay)
{
    StandinFault fault;
    fault.delay = delay;
    return fault;
}

ConnectorLaunchOptions testLaunch()
{
    ConnectorLaunchOptions options;
    options.test = true;
    options.basePort = 38989;
    return options;
}

} // namespace

class TestEngineFailureFlow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::shared_ptr<StandinReportBook> m_book;
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<test::FakeEngineFailurePort> m_port;
    std::shared_ptr<ServiceSession> m_session;

    // The session operations sent since the seat start, in order.
    QStringList opsAfterStart() const
    {
        // Filters by name, not by position: a start request is dropped wherever it stands in the
        // list.
        QStringList ops;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() != u"start") {
                ops << request.op();
            }
        }
        return ops;
    }

    // Each match overwrites the one before, so the latest request wins; the result is empty when
    // the operation was never sent.
    std::optional<StandinRequest> lastOf(const QString &op) const
    {
        std::optional<StandinRequest> found;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() == op) {
                found = request;
            }
        }
        return found;
    }

    // Returns only when the whole flow has finished, so callers can check requests and port calls
    // straight away without polling.
    void fail(int code, const QString &message, const QString &source)
    {
        test::waitForTask(handleEngineFailure(
            m_port.get(), m_session,
            EngineEvent{EngineRuntimeEventType::failure, code, message, source}));
    }

private Q_SLOTS:
    // Qt Test calls this once before the first init(), so the lookup is over before any test
    // shortens the timings.
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        // Has to come before the writes below, which belong to this scope; cleanup() ends the
        // scope last.
        m_timings.emplace();
        // Limits that stay well above the 300 ms answer delay used in overtakenWhileReporting, yet
        // keep the tests with failing answers short.
        timings().sessionOpDefault = 3000ms;
        timings().endOp = 1500ms;
        timings().endRetryPause = 10ms;
        timings().endStatusProbe = 1500ms;
        // The service must be up before startDemoSeat(), which sends it the start request that
        // opsAfterStart() later leaves out.
        m_service = std::make_unique<test::StandinFixture>(
            test::oneSeatState(), test::StandinPart::seat | test::StandinPart::reports);
        m_book = m_service->reportBook();
        m_session = test::startDemoSeat();
        // A failed check in init() makes Qt Test skip the test function, so the tests can use
        // m_session without checking it again.
        QVERIFY(m_session);
        m_port = std::make_unique<test::FakeEngineFailurePort>();
        // The flow acts only for the session the port holds as live, so the same object is put
        // here and passed by fail().
        m_port->live = m_session;
        m_port->state.hasLaunchOptions = true;
        m_port->state.watchdogLimitSeconds = 45;
    }

    void cleanup()
    {
        // The exact reverse of init(): the port goes before the session it refers to, and the
        // timings last, after everything that may still read them.
        m_port.reset();
        m_session.reset();
        m_book.reset();
        m_service.reset();
        m_timings.reset();
        qunsetenv(scenarioVariable);
    }

    // The first six columns are input, the last five the expected plan. Each row must stream its
    // values in this order and with these types.
    void plan_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("firstFrameSeen");
        QTest::addColumn<bool>("videoReady");
        QTest::addColumn<bool>("exitPending");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<int>("legacyCode");
        QTest::addColumn<int>("supportCode");
        QTest::addColumn<QString>("endKind");
        QTest::addColumn<QString>("reportType");
        QTest::addColumn<bool>("seatSwitch");

        // A number outside the 4000 range is not passed on: 12 becomes legacy code 4499 with
        // support code 699.
        QTest::newRow("bare engine number")
            << 12 << u"decoder lost"_qs << false << false << false << true << 4499 << 699
            << u"launch_failed"_qs << QString() << false;
        // The two seat faults, 4001 and 4002, keep their code and name a report type. The other
        // rows have an empty type, meaning no failure report, and end as launch_failed.
        QTest::newRow("black screen")
            << 4001 << u"블랙화면이 감지되었습니다."_qs << true << false << false << true << 4001
            << 244 << u"seat_fault"_qs << u"black_screen"_qs << false;
        QTest::newRow("display capture")
            << 4002 << u"capture lost"_qs << false << false << false << true << 4002 << 255
            << u"seat_fault"_qs << u"display_capture"_qs << false;
        // For 4096 the message decides: OWNER_CONFLICT turns it into 4077, INVALID_TIME_WINDOW
        // leaves it at 4096, and a text with neither, such as "bind timed out", gives 4088.
        QTest::newRow("owner conflict is a seat lock")
            << 4096 << u"OWNER_CONFLICT"_qs << false << false << false << true << 4077 << 523
            << u"launch_failed"_qs << QString() << false;
        QTest::newRow("reboot-required conflict moves to another seat")
            << 4077 << u"OWNER_CONFLICT_REBOOT_REQUIRED"_qs << false << false << false << true
            << 4077 << 522 << u"launch_failed"_qs << QString() << true;
        QTest::newRow("unconfirmed owner moves to another seat")
            << 4096 << u"bind timed out"_qs << false << false << false << true << 4088 << 533
            << u"launch_failed"_qs << QString() << true;
        // This row and the next repeat the event above with one flag changed each, so the lost
        // seat switch can only come from that flag. The codes stay 4088 and 533.
        QTest::newRow("not after the first frame")
            << 4096 << u"bind timed out"_qs << true << false << false << true << 4088 << 533
            << u"launch_failed"_qs << QString() << false;
        QTest::newRow("not with the picture confirmed")
            << 4096 << u"bind timed out"_qs << false << true << false << true << 4088 << 533
            << u"launch_failed"_qs << QString() << false;
        // Has videoReady set like the row above, but the pending exit cancels its effect and the
        // switch is allowed again.
        QTest::newRow("a confirmed picture does not count once program exit is pending")
            << 4096 << u"bind timed out"_qs << false << true << true << true << 4088 << 533
            << u"launch_failed"_qs << QString() << true;
        // The switch needs a key because the port is handed the old session's key when it looks
        // for another seat, as ownerConflictMovesToAnotherSeat checks.
        QTest::newRow("not without a session key")
            << 4096 << u"bind timed out"_qs << false << false << false << false << 4088 << 533
            << u"launch_failed"_qs << QString() << false;
        QTest::newRow("time window stays a clock failure")
            << 4096 << u"INVALID_TIME_WINDOW"_qs << false << false << false << true << 4096 << 511
            << u"launch_failed"_qs << QString() << false;
    }

    void plan()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, firstFrameSeen);
        QFETCH(bool, videoReady);
        QFETCH(bool, exitPending);
        QFETCH(bool, withKey);
        QFETCH(int, legacyCode);
        QFETCH(int, supportCode);
        QFETCH(QString, endKind);
        QFETCH(QString, reportType);
        QFETCH(bool, seatSwitch);

        // A session of its own rather than m_session, so that nothing but the row's flags and key
        // influences the plan. Without withKey the optional key stays empty.
        ServiceSession session;
        session.videoReady = videoReady;
        session.programExit1Pending = exitPending;
        if (withKey) {
            session.sessionKey = sessionKeyShape;
        }
        EngineFailureAttempt attempt;
        attempt.firstFrameSeen = firstFrameSeen;
        const EngineFailurePlan plan = planEngineFailure(
            EngineEvent{EngineRuntimeEventType::failure, code, message, u"stderr"_qs}, session,
            attempt);
        QCOMPARE(plan.legacyCode, legacyCode);
        QCOMPARE(plan.supportCode, supportCode);
        QCOMPARE(plan.endKind, endKind);
        QCOMPARE(plan.failureReportType, reportType);
        QCOMPARE(plan.seatSwitch, seatSwitch);
        // The same source and message are joined in two ways: "stderr · decoder lost" for the
        // description and "stderr: decoder lost" for the end detail.
        QCOMPARE(plan.description, QString(u"stderr · "_qs + message));
        QCOMPARE(plan.endDetail, QString(u"stderr: "_qs + message));
        // The member's text follows the mapped code, not the engine's: the row with 12 expects the
        // text for 4499.
        QCOMPARE(plan.message, connectFailureMessage(legacyCode, message, {}));
    }

    // The connector reports a black screen; the failure is reported twice and the seat
    // session ended as a seat fault, in that order, and the connector is stopped.
    void blackScreenFromTheConnector()
    {
        // Declared before the supervisor, so it is destroyed after it and the folder outlives the
        // object that launches from it.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR),
                            folder.filePath(u"VaskelV4.exe"_qs)));
        QFile scenario(folder.filePath(u"scenario.txt"_qs));
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write("preset black-screen\n");
        // Closed before the launch so that the line is written out to disk when the connector
        // reads it.
        scenario.close();
        // Must be set before the launch, because a process receives its environment when it
        // starts.
        qputenv(scenarioVariable, scenario.fileName().toUtf8());

        EngineSupervisor supervisor(folder.path());
        m_port->supervisor = &supervisor;
        const qint64 from = test::lastLedgerSequence();
        // Keeps the flow that the event callback starts, so the test can wait for it after
        // launchConnector has returned.
        std::optional<QCoro::Task<>> flow;
        test::FakeEngineFailurePort *port = m_port.get();
        auto session = m_session;
        const EngineLaunchResult launched = test::waitForTask(supervisor.launchConnector(
            [&flow, port, session](const EngineEvent &event) {
                // Only the first failure starts a flow; a further failure event would otherwise
                // replace the one still running.
                if (event.type == EngineRuntimeEventType::failure && !flow) {
                    flow.emplace(handleEngineFailure(port, session, event));
                }
            },
            [](int) {}, testLaunch()));
        QVERIFY2(launched.ok, qPrintable(launched.message));
        // The failure may arrive after the launch has succeeded, so events are processed for up to
        // ten seconds until the callback has run.
        QTRY_VERIFY_WITH_TIMEOUT(flow.has_value(), 10000);
        test::waitForTask(std::move(*flow));

        // A failed comparison leaves the test function, so this list also guarantees that the
        // lastOf() reads below find a request.
        QCOMPARE(opsAfterStart(),
                 (QStringList{u"connection_error"_qs, u"failure_report"_qs, u"end"_qs}));
        const StandinRequest end = lastOf(u"end"_qs).value();
        QCOMPARE(end.value(u"end_kind"_qs), u"seat_fault"_qs);
        // Request fields are compared as text. The end carries the legacy code 4001, while the
        // connection error carries the support code 244.
        QCOMPARE(end.value(u"exit_code"_qs), u"4001"_qs);
        QCOMPARE(end.value(u"detail"_qs), u"black_screen.txt: 블랙화면이 감지되었습니다."_qs);
        const StandinRequest report = lastOf(u"failure_report"_qs).value();
        QCOMPARE(report.value(u"failure_type"_qs), u"black_screen"_qs);
        QCOMPARE(report.value(u"detail"_qs), end.value(u"detail"_qs));
        const StandinRequest error = lastOf(u"connection_error"_qs).value();
        QCOMPARE(error.value(u"support_code_v2"_qs), u"244"_qs);
        QCOMPARE(error.value(u"error_category"_qs), u"ENGINE_ERROR"_qs);
        QCOMPARE(error.value(u"error_detail"_qs),
                 u"black_screen.txt · 블랙화면이 감지되었습니다."_qs);
        QVERIFY(!error.value(u"session_log"_qs).value_or(QString()).isEmpty());

        // Polled because the process may still be going down when the flow is done.
        QTRY_VERIFY(!supervisor.process());
        // The whole list is compared, so an extra call or another order fails too: watching stops
        // before the engine does, and the failure is shown only after the session is forgotten.
        QCOMPARE(m_port->calls, (QStringList{u"begin"_qs, u"stopWatching"_qs, u"stopEngine"_qs,
                                             u"forget"_qs, u"showFailure"_qs, u"front"_qs}));
        QCOMPARE(m_port->shownCode, 4001);
        // The message is built without the engine's text, which reaches the member separately as
        // the detail.
        QCOMPARE(m_port->shownMessage, connectFailureMessage(4001, QString(), {}));
        QCOMPARE(m_port->shownDetail, u"블랙화면이 감지되었습니다."_qs);
        const std::optional<SessionEvent> entry = entryAfter(from, u"ENGINE_ERROR"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->title, u"블랙화면"_qs);
        QCOMPARE(entry->code, 244);

        // A later report of the same black screen in this session is the same report.
        test::waitForTask(sendFailureReport(m_session, u"again"_qs, u"black_screen"_qs, 4001));
        // The second report has a different text but the same type and code, and still gets the
        // same key; the key must therefore not depend on the text.
        QCOMPARE(lastOf(u"failure_report"_qs)->value(u"event_key"_qs),
                 report.value(u"event_key"_qs));
        QVERIFY(m_book->reports().constLast().repeat);
    }

    // The picture was confirmed: the engine goes, the seat session stays for a reopen.
    void failureAfterThePictureKeepsTheSession()
    {
        // Both places that record a picture are set: the session and the port's state.
        m_session->videoReady = true;
        m_port->state.firstFrameSeen = true;
        m_port->state.resumedPark = true;
        const qint64 from = test::lastLedgerSequence();
        // None of this engine text, with its line break, appears in the closing text expected
        // below.
        fail(4401, u"stream lost\nafter 20 min"_qs, u"stderr"_qs);

        // Neither a failure report nor an end is sent, which is what keeps the seat session
        // usable.
        QCOMPARE(opsAfterStart(), QStringList{u"connection_error"_qs});
        QCOMPARE(m_port->calls,
                 (QStringList{u"begin"_qs, u"detachedRefresh"_qs, u"remoteClosed"_qs,
                              u"stopInProgress"_qs, u"stopEngine"_qs, u"clearLatch"_qs,
                              u"stopDone"_qs, u"front"_qs, u"keptView"_qs}));
        // The latch has to be open again, since a latched port ignores failures and a reopened
        // engine could fail later.
        QVERIFY(!m_port->state.failureLatch);
        QCOMPARE(m_port->remoteClosedCode, 4401);
        QCOMPARE(m_port->remoteClosedText,
                 u"원격 접속이 예기치 않게 종료되었습니다. 잠시 후 다시 접속해 주세요."_qs);
        QCOMPARE(m_port->keptViewText,
                 u"원격 화면 재연결에 실패했지만 사용 세션은 유지 중입니다."_qs);
        const std::optional<SessionEvent> closed = entryAfter(from, u"REMOTE_CLOSE"_qs);
        QVERIFY(closed);
        QCOMPARE(closed->title, u"재연결 화면 닫힘/실패 (1회)"_qs);
        QCOMPARE(closed->detail, QString(u"사용 세션은 유지됨 · "_qs + m_port->remoteClosedText));
        QCOMPARE(closed->code, 266);
    }

    void ownerConflictMovesToAnotherSeat()
    {
        const qint64 from = test::lastLedgerSequence();
        // The message has no known marker, so 4096 becomes 4088 with support code 533, as in the
        // plan table.
        fail(4096, u"소유자 결합 응답이 없습니다"_qs, u"stdout"_qs);

        QCOMPARE(opsAfterStart(), (QStringList{u"connection_error"_qs, u"end"_qs}));
        QCOMPARE(lastOf(u"end"_qs)->value(u"end_kind"_qs), u"launch_failed"_qs);
        QCOMPARE(lastOf(u"end"_qs)->value(u"exit_code"_qs), u"4088"_qs);
        QVERIFY(!m_port->calls.contains(u"showFailure"_qs));
        // The key is still in the session after the end was sent, and the search for another seat
        // receives it.
        QCOMPARE(m_port->alternateSeatKey, *m_session->sessionKey);
        const std::optional<SessionEvent> entry = entryAfter(from, u"ALLOCATE"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->title, u"좌석 소유확인 실패 · 다른 좌석 전환"_qs);
        QCOMPARE(entry->code, 533);
    }

    // The service never confirms the end: the seat stays watched and the member is told
    // not to start a new connection.
    void unconfirmedEndKeepsWatchingTheSeat()
    {
        m_service->setFault(u"api_session.php:end"_qs, failingStatus());
        // Heartbeats fail as well, so that they cannot confirm the end in place of the failed end
        // request.
        m_service->setFault(u"api_session.php:heartbeat"_qs, failingStatus());
        // With a confirmed end this failure would move to another seat, so the missing
        // alternateSeat call below comes from the unconfirmed end alone.
        fail(4096, u"bind timed out"_qs, u"stdout"_qs);

        QVERIFY(m_port->calls.contains(u"keepWatching"_qs));
        QVERIFY(!m_port->calls.contains(u"stopEngine"_qs));
        QVERIFY(!m_port->calls.contains(u"forget"_qs));
        QVERIFY(!m_port->calls.contains(u"alternateSeat"_qs));
        QCOMPARE(m_port->toastText, failedEndUnconfirmedText());
        QCOMPARE(m_port->shownCode, 4088);
        // The warning is shown twice: alone as a toast, and after a blank line below the usual
        // text for 4088.
        QCOMPARE(m_port->shownMessage, QString(connectFailureMessage(4088, QString(), {}) +
                                               u"\n\n"_qs + failedEndUnconfirmedText()));
    }

    // Each row breaks exactly one of the three conditions and leaves the other two met.
    void handledOnlyForTheLiveUnlatchedSession_data()
    {
        QTest::addColumn<bool>("latched");
        QTest::addColumn<bool>("serverEnded");
        QTest::addColumn<bool>("current");

        QTest::newRow("already latched") << true << false << true;
        QTest::newRow("ended by the service") << false << true << true;
        QTest::newRow("not the live session") << false << false << false;
    }

    void handledOnlyForTheLiveUnlatchedSession()
    {
        QFETCH(bool, latched);
        QFETCH(bool, serverEnded);
        QFETCH(bool, current);
        m_port->state.failureLatch = latched;
        m_port->state.serverEnded = serverEnded;
        if (!current) {
            // Another session object becomes live while fail() still passes m_session, so the
            // event belongs to a session that is no longer current.
            m_port->live = std::make_shared<ServiceSession>();
        }
        fail(4001, u"black"_qs, u"black_screen.txt"_qs);
        // An ignored failure leaves no trace at all: nothing is reported, and not even the port's
        // begin call is made.
        QVERIFY(opsAfterStart().isEmpty());
        QVERIFY(m_port->calls.isEmpty());
    }

    // Something else happens while the report is on its way: the window closes, the
    // service ends the session, or another session becomes the live one. The failure
    // flow then leaves the session to whoever took it over.
    void overtakenWhileReporting_data()
    {
        QTest::addColumn<QString>("overtaking");
        QTest::newRow("window closed") << u"vanish"_qs;
        QTest::newRow("ended by the service") << u"serverEnded"_qs;
        QTest::newRow("another live session") << u"replaced"_qs;
    }

    void overtakenWhileReporting()
    {
        QFETCH(QString, overtaking);
        m_service->setFault(u"api_session.php:connection_error"_qs, delayed(300ms));
        // A QCoro task runs at once up to its first suspension. The flow has therefore passed its
        // entry checks and called begin before the port is changed below.
        QCoro::Task<> flow = handleEngineFailure(
            m_port.get(), m_session,
            EngineEvent{EngineRuntimeEventType::failure, 4002, u"capture lost"_qs, u"stdout"_qs});
        if (overtaking == u"vanish") {
            m_port->vanish();
        } else if (overtaking == u"serverEnded") {
            m_port->state.serverEnded = true;
        } else {
            m_port->live = std::make_shared<ServiceSession>();
        }
        test::waitForTask(std::move(flow));
        // After the delayed answer the flow looks at the port again and stops: begin stays the
        // only call and no end is sent.
        QCOMPARE(m_port->calls, QStringList{u"begin"_qs});
        QVERIFY(!opsAfterStart().contains(u"end"_qs));
    }
};

// Runs on a core application without a GUI, which still supplies the event loop that the tasks and
// the process need.
QTEST_GUILESS_MAIN(TestEngineFailureFlow)
#include "tst_enginefailureflow.moc"
