#include "common/timings.h"
#include "fakeseatshell.h"
#include "seat/billingconfirm.h"
#include "seat/heartbeattick.h"
#include "seat/seatstart.h"
#include "seat/sessionengineevents.h"
#include "standinfixture.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// Every flow that heartbeats the live session.
enum class Beat
{
    tick,
    billingCheck,
    detachedSync,
    timeCheck
};

const char *nameOf(Beat beat)
{
    switch (beat) {
    case Beat::tick:
        return "tick";
    case Beat::billingCheck:
        return "billing check";
    case Beat::detachedSync:
        return "detached sync";
    case Beat::timeCheck:
        return "time check";
    }
    return "?";
}

// The local shared_ptr lives in the coroutine frame, so the session stays alive while the flow is
// suspended. Two of the flows take it as an argument; the tick and the time check get only the
// seat.
QCoro::Task<> runBeat(SeatSession *seat, Beat beat)
{
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    switch (beat) {
    case Beat::tick:
        co_await heartbeatTick(seat);
        break;
    case Beat::billingCheck:
        co_await billingCheckHeartbeat(seat, session);
        break;
    case Beat::detachedSync:
        co_await syncDetachedStateOnce(seat, session);
        break;
    case Beat::timeCheck:
        co_await runServerTimeCheck(seat, false);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Beat)

// The seat session's heartbeats share one flight: whichever flow starts a heartbeat,
// no other flow puts a second one on the wire while it is out.
class TestHeartbeatSingleFlight : public QObject
{
    Q_OBJECT

private:
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<test::StandinFixture> m_service;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<test::FakeSeatShell> m_shell;

    qsizetype heartbeatsSeen() const { return m_service->requestsOf(u"heartbeat"_qs).size(); }

private Q_SLOTS:
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        m_timings.emplace();
        timings().sessionOpDefault = 3000ms;
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_folder = std::make_unique<QTemporaryDir>();
        m_shell = std::make_unique<test::FakeSeatShell>(m_folder->path());
        auto session = std::make_shared<ServiceSession>(initServiceSession(
            u"demo1234"_qs, u"demo5678"_qs, u"device-0123456789abcdefghijklmnopqrst"_qs));
        // A session goes live only after its seat start succeeded. If this check fails, init
        // returns early and Qt Test does not run the test function.
        QVERIFY(test::waitForTask(sendSeatStart(session, std::nullopt, QString())).ok);
        setLiveSession(m_shell->seat.currentSession(), session);
    }

    void cleanup()
    {
        // Reverse order of init: the shell goes before the folder whose path it was given.
        m_shell.reset();
        m_folder.reset();
        m_service.reset();
        m_timings.reset();
    }

    void oneHeartbeatOnTheWire_data()
    {
        QTest::addColumn<Beat>("first");
        QTest::addColumn<Beat>("second");
        // A detached sync does not skip: it sends its own once another kind settled, and
        // shares only another detached one.
        QTest::addColumn<int>("afterSettling");
        const Beat beats[] = {Beat::tick, Beat::billingCheck, Beat::detachedSync, Beat::timeCheck};
        for (const Beat first : beats) {
            for (const Beat second : beats) {
                // Of the 16 pairs, three expect 2 requests: a detached sync during a tick, a
                // billing check or a time check. The other 13 expect 1, among them a detached sync
                // during a detached sync.
                const bool ownAfterwards = second == Beat::detachedSync && first != second;
                QTest::addRow("%s during %s", nameOf(second), nameOf(first))
                    << first << second << (ownAfterwards ? 2 : 1);
            }
        }
    }

    void oneHeartbeatOnTheWire()
    {
        QFETCH(Beat, first);
        QFETCH(Beat, second);
        QFETCH(int, afterSettling);
        StandinFault slow;
        slow.delay = 800ms;
        // Only one heartbeat is slowed, so the extra one of a detached sync is answered without
        // the delay.
        slow.times = 1;
        m_service->setFault(u"api_session.php:heartbeat"_qs, slow);
        SeatSession *seat = &m_shell->seat;

        QCoro::Task<> firstRun = runBeat(seat, first);
        // Runs the event loop until the service has recorded the first request. From here on its
        // reply is still up to 800 ms away.
        QTRY_COMPARE(heartbeatsSeen(), 1);
        QCoro::Task<> secondRun = runBeat(seat, second);
        // The second flow gets its turns while the first reply is held back.
        QTest::qWait(150);
        // 150 ms of waiting is well inside the 800 ms delay, so the first heartbeat must still be
        // out.
        QVERIFY(seat->isHeartbeatInFlight());
        QCOMPARE(heartbeatsSeen(), 1);

        // Both tasks must finish before the final count, because a detached sync sends its own
        // request only after the first flow has settled.
        test::waitForTask(std::move(secondRun));
        test::waitForTask(std::move(firstRun));
        QCOMPARE(heartbeatsSeen(), afterSettling);
        QVERIFY(!seat->isHeartbeatInFlight());
    }
};

QTEST_GUILESS_MAIN(TestHeartbeatSingleFlight)
#include "tst_heartbeatsingleflight.moc"
