#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "fakeseatshell.h"
#include "ledger/sessioneventledger.h"
#include "seat/connectflow.h"
#include "seat/seatcollaborators.h"
#include "seat/sessionendcleanup.h"
#include "standinfixture.h"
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

// Names the environment variable that carries the path of the scenario file. It is cleared around
// every test, so a scenario lasts for one test.
const QByteArray scenarioVariable = "KAVNIR_STANDIN_SCENARIO";

// The categories of the ledger entries written since `from`, in order, without repeats
// of the same category in a row.
QStringList categoriesSince(qint64 from)
{
    QStringList categories;
    for (const SessionEvent &event : ledgerEntries()) {
        // CONNECT, CONNECT, ENGINE, CONNECT becomes CONNECT, ENGINE, CONNECT: a category that
        // comes back later is listed again. The entry numbered `from` itself is left out.
        if (event.sequence > from &&
            (categories.isEmpty() || categories.constLast() != event.category)) {
            categories << event.category;
        }
    }
    return categories;
}

// Both category and title must match exactly, and the entry must be newer than `from`, so entries
// of earlier tests cannot satisfy a check.
bool hasEntry(qint64 from, const QString &category, const QString &title)
{
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from && event.category == category && event.title == title) {
            return true;
        }
    }
    return false;
}

// Records which sessions the seat session settled for the queue.
class RecordingQueueEntrance : public WaitQueueEntrance
{
public:
    // Queue entry plays no part in these tests, so no value is returned.
    std::optional<QString> enterWaitQueue(const QJsonObject &) override { return std::nullopt; }
    bool clearClaimRecordOf(const ServiceSession &session) override
    {
        // The start request key identifies the seat. A second clearing of the same seat would add
        // a second item, which the size check would catch.
        cleared << session.startRequestKey;
        return true;
    }

    QStringList cleared;
};

} // namespace

class TestConnectRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Uses the folder and talks to the service, so cleanup() destroys it before either of them.
    std::unique_ptr<test::FakeSeatShell> m_host;

    // Writes the connector's steps one per line and publishes the file's path. Call it before
    // connect(), because that is when the connector is started.
    void setScenario(const QStringList &steps)
    {
        const QString path = m_folder->filePath(u"scenario.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(steps.join(u'\n').toUtf8());
        // Closing flushes the steps, so the file is complete before its path is handed on.
        file.close();
        qputenv(scenarioVariable, path.toUtf8());
    }

    // Asks the service afresh on every call, so the result grows during a test. The order is that
    // of the service's own list, so first() and constLast() give the earliest and latest request.
    QList<StandinRequest> requestsOf(const QString &op) const
    {
        QList<StandinRequest> found;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() == op) {
                found << request;
            }
        }
        return found;
    }

    // Returns when the connect flow has finished, which can be before the first frame or billing;
    // tests wait for those with the QTRY macros. The name hides QObject::connect inside this
    // class.
    void connect() { test::waitForTask(runConnectFlow(&m_host->seat)); }

private Q_SLOTS:
    // Gets the address lookup over with before the first test, outside the shortened timings that
    // init() sets.
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        m_timings.emplace();
        // Short intervals let billing checks, heartbeats and repeated ends happen within a test. A
        // test that needs other limits sets them itself before it connects.
        timings().sessionOpDefault = 3000ms;
        timings().billingCheckInterval = 50ms;
        timings().heartbeatInterval = 200ms;
        timings().endRetryPause = 10ms;
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_folder = std::make_unique<QTemporaryDir>();
        // The supervisor is given this folder, so the connector has to be in place before a test
        // connects. The folder is new each time, which matters because QFile::copy does not
        // overwrite.
        QVERIFY(QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR),
                            m_folder->filePath(u"VaskelV4.exe"_qs)));
        qunsetenv(scenarioVariable);
        m_host = std::make_unique<test::FakeSeatShell>(m_folder->path());
    }

    void cleanup()
    {
        // init() makes the shell last, so m_host is still null if the copy check stopped init()
        // early.
        if (m_host && m_host->engine->process()) {
            // Set before the stop, so the latch already stands when the connector's exit is
            // noticed.
            m_host->seat.currentSession().failureLatch = true;
            // The connector runs from the temporary folder and Windows does not delete a running
            // executable, so the process must be gone before the folder is.
            test::waitForTask(m_host->engine->stopEngineProcess());
        }
        m_host.reset();
        m_service.reset();
        m_folder.reset();
        m_timings.reset();
        qunsetenv(scenarioVariable);
    }

    // Connect, seat, connector events, ready, billing, heartbeats running the minutes down.
    void mainRoadRunsToBillingAndHeartbeats()
    {
        // At 60 minutes a second, one heartbeat interval of 200 ms uses up about 12 minutes, far
        // more than the 3 minutes this test waits for.
        m_service->state().setMinutesPerSecond(60.0);
        const qint64 from = test::lastLedgerSequence();
        connect();
        QCOMPARE(m_host->viewIndex, 2);
        QVERIFY(m_host->seat.currentSession().session);
        QVERIFY(m_host->engine->process());
        // The connect flow has returned by now, while billing is confirmed later by the service. A
        // valid stopwatch marks that moment, so the checks below may follow at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_host->seat.billedTime().stopwatch.isValid(), 15000);
        QVERIFY(m_host->seat.connectionScreen().connected);
        QCOMPARE(m_host->seat.connectionScreen().progressStep, 4);
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 0);
        QVERIFY(m_host->seat.currentSession().session->billing);
        QVERIFY(!m_host->seat.currentSession().connecting);
        QCOMPARE(requestsOf(u"ready"_qs).size(), 1);

        // The member starts with 600 minutes. The fall to 597 or less must come through the
        // session's update of the shell, since the test itself does not touch the value.
        QTRY_VERIFY_WITH_TIMEOUT(m_host->memberState.remainingMinutes <= 597, 15000);
        QVERIFY(requestsOf(u"heartbeat"_qs).size() >= 2);
        QVERIFY(m_host->seat.currentSession().session);

        const QStringList categories = categoriesSince(from);
        const QStringList road{u"CONNECT"_qs, u"ALLOCATE"_qs, u"WATCHDOG"_qs,
                               u"ENGINE"_qs,  u"VIDEO"_qs,    u"BILLING"_qs};
        // Starting at -1 makes the first search begin at index 0.
        qsizetype at = -1;
        for (const QString &category : road) {
            const qsizetype next = categories.indexOf(category, at + 1);
            // Looks for the road as a subsequence, so other categories may stand in between: with
            // CONNECT, another entry, ALLOCATE the index goes from 0 to 2. A missing category
            // gives -1, which is not greater than `at`, and the failure prints the real list.
            QVERIFY2(next > at, qPrintable(categories.join(u' ')));
            at = next;
        }
        QVERIFY(hasEntry(from, u"BILLING"_qs, u"서버 과금 시작 확인"_qs));
        QVERIFY(hasEntry(from, u"ENGINE"_qs, u"원격 엔진 준비 완료"_qs));
        QVERIFY(hasEntry(from, u"VIDEO"_qs, u"원격 화면 연결 확인"_qs));
    }

    // A seat that a queue claim started keeps its claim record until its end is settled:
    // a confirmed end and the service's own end each let the record go, once.
    void aSettledEndLetsTheClaimRecordGo_data()
    {
        QTest::addColumn<bool>("byService");
        QTest::addColumn<bool>("endRefused");
        // The expected number of clearings: 1 for an end that is settled, 0 while it is not.
        QTest::addColumn<int>("clears");
        QTest::newRow("confirmed end") << false << false << 1;
        QTest::newRow("unconfirmed end") << false << true << 0;
        QTest::newRow("ended by the service") << true << false << 1;
    }

    void aSettledEndLetsTheClaimRecordGo()
    {
        QFETCH(bool, byService);
        QFETCH(bool, endRefused);
        QFETCH(int, clears);
        RecordingQueueEntrance queue;
        // Set before the connect, so the check after it can show that starting a seat clears no
        // record.
        m_host->seat.setWaitQueue(&queue);
        connect();
        // Keeps the session alive past its end, because its start request key is still compared
        // after the seat session may have let it go.
        const std::shared_ptr<ServiceSession> session = m_host->seat.currentSession().session;
        QVERIFY(session);
        QVERIFY(queue.cleared.isEmpty());
        if (byService) {
            test::waitForTask(m_host->seat.handleServerSessionEnd(session, u"세션종료"_qs));
        } else {
            // Up to 50 refusals cover the repeated attempts of the same end as well; a single
            // refusal could be made good by the retry.
            if (endRefused)
                m_service->state().refuseNext(u"end"_qs, u"END_FAILED"_qs, 50);
            const bool confirmed =
                test::waitForTask(endSessionAndCleanUp(&m_host->seat, u"test"_qs, u"normal"_qs));
            QCOMPARE(confirmed, !endRefused);
        }
        QCOMPARE(queue.cleared.size(), clears);
        if (clears)
            QCOMPARE(queue.cleared.first(), session->startRequestKey);
        // The queue is a local object and the shell lives on until cleanup(), so the pointer is
        // taken back here.
        m_host->seat.setWaitQueue(nullptr);
    }

    void seatRefusalShowsItsMessageAndCode()
    {
        m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
        connect();
        QCOMPARE(m_host->viewIndex, 2);
        // The service's refusal NO_FREE_SEAT reaches the screen as 4103 with a Korean message.
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 4103);
        QVERIFY2(m_host->seat.connectionScreen().errorMessage.contains(u"좌석이 없습니다"_qs),
                 qPrintable(m_host->seat.connectionScreen().errorMessage));
        QVERIFY(!m_host->seat.connectionScreen().connected);
        QVERIFY(!m_host->seat.currentSession().connecting);
        QVERIFY(!m_host->seat.currentSession().session);
        // No connector was started, because the flow stopped at the refused start.
        QVERIFY(!m_host->engine->process());
    }

    // The reply comes after another flow cleared the connecting flag: the seat the
    // service created is ended, not forgotten.
    void replyAfterTheRunWasAbandonedEndsTheSeat()
    {
        StandinFault slow;
        // The delay holds the reply back long enough for the test to see the start request and
        // clear the flag before the answer arrives.
        slow.delay = 400ms;
        slow.times = 1;
        m_service->setFault(u"api_session.php:start"_qs, slow);
        // A QCoro task runs at once up to its first suspension, so the flow is under way before
        // anyone waits for it. It is kept in a variable so that the test can act in the middle.
        QCoro::Task<> run = runConnectFlow(&m_host->seat);
        QTRY_VERIFY_WITH_TIMEOUT(!requestsOf(u"start"_qs).isEmpty(), 5000);
        // This is what abandons the run: when the reply comes, the flow finds that it is no longer
        // connecting.
        m_host->seat.currentSession().connecting = false;
        test::waitForTask(std::move(run));

        const QList<StandinRequest> ends = requestsOf(u"end"_qs);
        // One end is enough here, because the service confirms the first attempt.
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().value(u"end_kind"_qs), std::optional(u"connect_cancel"_qs));
        QCOMPARE(ends.first().value(u"exit_code"_qs), std::optional(u"4102"_qs));
        QVERIFY(m_service->state().seatSessions().first().ended);
        QVERIFY(!m_host->seat.currentSession().session);
        QVERIFY(!m_host->engine->process());
        // The code 4102 goes to the service with the end but is not shown, since a confirmed
        // cancel leaves nothing for the member to settle.
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 0);
    }

    // The end of an abandoned seat that the service does not confirm keeps it tracked.
    void unconfirmedEndKeepsTheSeatTracked()
    {
        StandinFault slow;
        slow.delay = 400ms;
        slow.times = 1;
        m_service->setFault(u"api_session.php:start"_qs, slow);
        StandinFault down;
        // The start is slow but succeeds, while ends and heartbeats get 503. A seat therefore
        // exists, and its end cannot be confirmed.
        down.httpStatus = 503;
        m_service->setFault(u"api_session.php:end"_qs, down);
        m_service->setFault(u"api_session.php:heartbeat"_qs, down);
        QCoro::Task<> run = runConnectFlow(&m_host->seat);
        QTRY_VERIFY_WITH_TIMEOUT(!requestsOf(u"start"_qs).isEmpty(), 5000);
        m_host->seat.currentSession().connecting = false;
        test::waitForTask(std::move(run));

        // The first attempt and one repeat, with the 10 ms pause from init() as the time between
        // them.
        QCOMPARE(requestsOf(u"end"_qs).size(), 2);
        QVERIFY(m_host->seat.currentSession().session);
        QVERIFY(m_host->seat.currentSession().failedAttemptEndUnconfirmed);
        // The heartbeat timer stays because the service may still count the seat as taken.
        QVERIFY(m_host->seat.heartbeat().timer);
        // Unlike a confirmed cancel, this one shows 4102 and tells the member that tracking goes
        // on.
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 4102);
        QVERIFY(m_host->seat.connectionScreen().errorMessage.contains(u"추적을 유지"_qs));

        // The next press repeats the same end first, and only then asks for a seat.
        m_service->clearFaults();
        // Requests add up over the test, so the new start is counted from here. The faults had to
        // be lifted first, or the repeated end would fail again.
        const qsizetype startsBefore = requestsOf(u"start"_qs).size();
        connect();
        const QList<StandinRequest> ends = requestsOf(u"end"_qs);
        QCOMPARE(ends.constLast().value(u"end_kind"_qs), std::optional(u"connect_cancel"_qs));
        // An equal event key means that the same end was repeated and not a second one invented.
        QCOMPARE(ends.constLast().value(u"event_key"_qs), ends.first().value(u"event_key"_qs));
        QVERIFY(!m_host->seat.currentSession().failedAttemptEndUnconfirmed);
        QCOMPARE(requestsOf(u"start"_qs).size(), startsBefore + 1);
    }

    void exitBeforeTheFirstFrameEndsTheSeat()
    {
        // The connector reports that its process is ready, waits, and quits with code 0 without a
        // first frame. Even a clean exit counts as a failed launch at this stage.
        setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"sleep 100"_qs, u"exit 0"_qs});
        connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_host->seat.connectionScreen().errorCode, 4040, 10000);
        const QList<StandinRequest> ends = requestsOf(u"end"_qs);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().value(u"end_kind"_qs), std::optional(u"launch_failed"_qs));
        QCOMPARE(ends.first().value(u"exit_code"_qs), std::optional(u"4040"_qs));
        QVERIFY(!m_host->seat.currentSession().session);
        // There was no remote picture yet, so its closing is not announced; the error code speaks
        // instead.
        QVERIFY(!m_host->seat.connectionScreen().remoteClosedNotice);
    }

    void exitAfterTheFirstFrameKeepsTheSeat()
    {
        // The added FIRST_FRAME step is the difference from the test before. It turns the same
        // exit from a failed launch into a closed window that keeps the seat.
        setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"out KAVNIR_EVENT:FIRST_FRAME"_qs,
                     u"sleep 100"_qs, u"exit 0"_qs});
        const qint64 from = test::lastLedgerSequence();
        connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_host->seat.connectionScreen().remoteClosedNotice, 10000);
        QCOMPARE(m_host->seat.connectionScreen().remoteClosedText,
                 u"원격 화면 창이 닫혔습니다."_qs);
        QCOMPARE(m_host->seat.connectionScreen().remoteClosedCount, 1);
        QCOMPARE(m_host->seat.connectionScreen().remoteClosedCode, 4400);
        QVERIFY(m_host->seat.currentSession().session);
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 0);
        // The seat is left running at the service, which is why no end may have been sent.
        QVERIFY(requestsOf(u"end"_qs).isEmpty());
        QVERIFY(hasEntry(from, u"REMOTE_CLOSE"_qs, u"원격 화면 닫힘 감지 (1회)"_qs));
    }

    void watchdogLimits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("code");
        // Nothing is printed at all, so the startup check at 400 ms fails with 4004.
        QTest::newRow("no start signal") << QStringList{u"hang"_qs} << 4004;
        // The ready line satisfies the startup check, and the connect limit of 1200 ms then fails
        // with 4003. In the next row the line comes after 150 ms, still inside the 400 ms, so the
        // code stays 4003.
        QTest::newRow("no first frame")
            << QStringList{u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"hang"_qs} << 4003;
        QTest::newRow("ready late but in time, no first frame")
            << QStringList{u"sleep 150"_qs, u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"hang"_qs}
            << 4003;
    }

    void watchdogLimits()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, code);
        // The tick is much shorter than both limits, so they are noticed soon after they pass.
        timings().watchdogTick = 20ms;
        timings().watchdogStartupCheck = 400ms;
        timings().watchdogConnectLimit = 1200ms;
        setScenario(steps);
        connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_host->seat.connectionScreen().errorCode, code, 10000);
        QVERIFY(!m_host->seat.currentSession().connecting);
        QVERIFY(!m_host->seat.connectionScreen().watchdogTickTimer);
        // One failure sends one end, although ticks could have come again after the limit passed.
        QCOMPARE(requestsOf(u"end"_qs).size(), 1);
        // The hanging connector does not leave by itself, so its absence shows that it was
        // stopped. That may take a moment after the code is set.
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->engine->process(), 5000);
    }

    // A first frame inside the limit stops the watchdog for good.
    void firstFrameStopsTheWatchdog()
    {
        timings().watchdogTick = 20ms;
        timings().watchdogStartupCheck = 400ms;
        // The first frame comes after about 500 ms, inside this limit. The 600 ms waited
        // afterwards carry the test to about 1100 ms, where a running watchdog would have failed
        // the seat.
        timings().watchdogConnectLimit = 800ms;
        setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"sleep 500"_qs,
                     u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"hang"_qs});
        connect();
        QTRY_VERIFY_WITH_TIMEOUT(m_host->seat.connectionScreen().connected, 10000);
        QTest::qWait(600);
        QCOMPARE(m_host->seat.connectionScreen().errorCode, 0);
        QVERIFY(m_host->seat.currentSession().session);
    }

    void billingNeverStartsEndsTheSeatWith4310()
    {
        // With -1 the service does not start billing, however many heartbeats arrive.
        m_service->state().setBillingAfterHeartbeats(-1);
        connect();
        QTRY_COMPARE_WITH_TIMEOUT(m_host->seat.connectionScreen().errorCode, 4310, 15000);
        const QList<StandinRequest> ends = requestsOf(u"end"_qs);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().value(u"end_kind"_qs),
                 std::optional(u"billing_start_unconfirmed"_qs));
        // The closed-screen flag is raised before the failure, so that notice shows.
        QVERIFY(m_host->seat.connectionScreen().remoteClosedNotice);
        // The stopwatch stays invalid, so no billed time was counted for this seat.
        QVERIFY(!m_host->seat.billedTime().stopwatch.isValid());
        QVERIFY(!m_host->engine->process());
    }
};

QTEST_GUILESS_MAIN(TestConnectRoad)
#include "tst_connectroad.moc"
