#include "common/clock.h"
#include "common/timings.h"
#include "standinwatchframe.h"
#include "testenvironment.h"
#include "watch/watchviewportcontroller.h"
#include "watchfixture.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

using Events = QList<WatchViewportEvent>;

// Reduces the recorded events to their types, so a test can check order and number without
// comparing messages.
QList<WatchViewportEventType> typesOf(const Events &events)
{
    QList<WatchViewportEventType> types;
    for (const WatchViewportEvent &event : events)
        types.append(event.type);
    return types;
}

} // namespace

class TestWatchViewport : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, so a test that changes its keys, faults or delays relies on init()
    // to put them back.
    std::unique_ptr<StandinWatchFrame> m_seat;
    std::shared_ptr<ScriptedGrants> m_script;
    std::shared_ptr<Events> m_events;

    WatchGrant grant() const
    {
        WatchGrant made = seatGrant(m_seat->frameUri());
        made.certificatePin = m_seat->certificateSha1();
        made.detailSettings = WatchSettings(WatchCaptureBackend::automatic,
                                            WatchAspectRatioMode::widescreen, 1280, 720, 60, 5s);
        return made;
    }

    // The client draws its grants from m_script, so a test can follow the requests through its
    // call count and recorded settings.
    std::unique_ptr<WatchViewportController> viewport(WatchSettings settings = {})
    {
        auto client = std::make_shared<WatchFrameClient>(scriptedProvider(m_script),
                                                         u"127.0.0.1"_qs, m_seat->port());
        // The callback holds its own share of the list instead of this, so events stay valid to
        // write to for as long as the controller lives.
        auto events = m_events;
        return std::make_unique<WatchViewportController>(
            client, settings, [events](const WatchViewportEvent &event) { events->append(event); });
    }

    static std::chrono::milliseconds delayOf(const WatchViewportController &controller)
    {
        // No scheduled poll reads as -1 ms, which equals none of the expected delays, so a missing
        // timer fails the comparison instead of reading an empty optional.
        return controller.scheduledDelay().value_or(-1ms);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_seat = std::make_unique<StandinWatchFrame>();
        QVERIFY(m_seat->listen(0));
        m_seat->setClientId(u"launcher-client-1"_qs);
        m_seat->setJpeg(sampleJpeg());
    }

    void init()
    {
        // Each delay gets its own length where a test must tell them apart: a next delay of 40 ms
        // means first backoff, 30 ms a pending retry, 1000 ms the normal interval.
        Timings &t = timings();
        t.watchPollFloor = 5ms;
        t.watchBackoffFirst = 40ms;
        t.watchBackoffSecond = 80ms;
        t.watchBackoffThird = 160ms;
        t.watchBackoffLast = 300ms;
        t.watchDetailInterval = 60ms;
        t.watchPendingRetry = 30ms;
        t.watchDeliveryRetry = 30ms;
        t.watchIntervalSecond = 100ms; // 10 s of the member become 1 s
        // One test removes this key, so it is added again each time.
        m_seat->addKey(u"grant-a"_qs, secretOf('A'));
        m_seat->setFault(StandinWatchFault::none);
        m_seat->setReplyDelay(0ms);
        m_seat->clearRequests();
        m_script = std::make_shared<ScriptedGrants>();
        m_script->answers = {ready(grant())};
        m_events = std::make_shared<Events>();
    }

    void cleanup()
    {
        // Timings and wall clock are global to the process. Without the reset, a shift of 61 s in
        // one test would reach the next.
        resetTimings();
        resetWallClock();
    }

    void failuresBackOffAndAFrameResetsTheCount()
    {
        const WatchGrantResult offline = answer(WatchGrantStatus::networkError);
        // Five failures are one more than there are backoff steps, which shows that the last delay
        // of 300 ms repeats. The sixth answer lets a frame through.
        m_script->answers = {offline, offline, offline, offline, offline, ready(grant())};
        auto controller = viewport();
        controller->startWatchViewport();
        const QList<std::chrono::milliseconds> expected{40ms, 80ms, 160ms, 300ms, 300ms};
        for (int failures = 1; failures <= expected.size(); ++failures) {
            QTRY_COMPARE_WITH_TIMEOUT(controller->failuresInRow(), failures, 3000);
            // The delay is read while the retry is still waiting; the first failure matches index
            // 0, hence the minus one.
            QCOMPARE(delayOf(*controller), expected.at(failures - 1));
            QCOMPARE(controller->state(), WatchViewportState::offline);
            QCOMPARE(controller->message(), u"좌석 화면을 잠시 가져오지 못했습니다."_qs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        QCOMPARE(controller->failuresInRow(), 0);
        QCOMPARE(controller->state(), WatchViewportState::running);
        QCOMPARE(controller->message(), u"저트래픽 관전 중 · 스트리밍 연결 없음"_qs);
        // Back to the normal pace: 10 s of the default interval at 100 ms per second.
        QCOMPARE(delayOf(*controller), 1000ms);

        // A failure after a frame starts again at the first delay and keeps the frame. The
        // delay is long enough here that the next request cannot overtake the check.
        timings().watchBackoffFirst = 1500ms;
        m_seat->setFault(StandinWatchFault::oversize, 1);
        QTRY_COMPARE_WITH_TIMEOUT(controller->failuresInRow(), 1, 3000);
        QCOMPARE(delayOf(*controller), 1500ms);
        // The state is stale here, while the failures before the first frame gave offline. The old
        // picture stays available beside the new message.
        QCOMPARE(controller->state(), WatchViewportState::stale);
        QCOMPARE(controller->message(), u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs);
        QVERIFY(controller->hasFrame());
    }

    void aDetailBurstIsFiveFramesThreeSecondsApart()
    {
        auto controller = viewport();
        QVERIFY(!controller->startDetailBurst()); // no frame yet
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->canStartDetailBurst(), 3000);
        // Drops the events of the normal start, so that detailStarted must be the first entry and
        // exactly five frames are counted.
        m_events->clear();
        QVERIFY(controller->startDetailBurst());
        // Cutting to whole seconds and adding one, as the cooldown rows in tst_watchsettings.cpp
        // suggest, would turn a full 60000 ms into 61. One millisecond less gives 60.
        shiftWallClock(1ms);
        QCOMPARE(controller->detailCooldownSeconds(), 60);
        QVERIFY(!controller->canStartDetailBurst());
        QTRY_COMPARE_WITH_TIMEOUT(controller->detailFramesReceived(), 5, 5000);
        QCOMPARE(controller->detailFramesLeft(), 0);
        QCOMPARE(controller->message(),
                 u"15초 상세 보기가 끝났습니다. 저트래픽 관전으로 돌아갑니다."_qs);
        // After the fifth frame the next poll is planned at the normal interval again, not at the
        // 60 ms of the burst.
        QCOMPARE(delayOf(*controller), 1000ms);
        const auto types = typesOf(*m_events);
        QCOMPARE(types.first(), WatchViewportEventType::detailStarted);
        QCOMPARE(types.count(WatchViewportEventType::frameReceived), 5);
        QCOMPARE(types.last(), WatchViewportEventType::detailCompleted);
        QCOMPARE(m_events->last().message, u"5장 확인"_qs);

        // Counts at the seat too, so the five frames are proven to have been requested with the
        // grant's detail settings and not just reported by the controller.
        int detailRequests = 0;
        for (const StandinWatchRequest &seen : m_seat->requests()) {
            if (seen.detail) {
                ++detailRequests;
                QCOMPARE(seen.width, 1280);
                QCOMPARE(seen.quality, 60);
            }
        }
        QCOMPARE(detailRequests, 5);
        // The next burst waits for the cooldown.
        QVERIFY(!controller->canStartDetailBurst());
        QVERIFY(controller->detailCooldownSeconds() > 0);
        // Moves past the 60 s cooldown without waiting for it.
        shiftWallClock(61s);
        QTRY_VERIFY_WITH_TIMEOUT(controller->canStartDetailBurst(), 3000);
    }

    void aBurstEndsAfterItsSpan()
    {
        // A full second between detail frames leaves time to shift the clock after the first one,
        // before the second is requested.
        timings().watchDetailInterval = 1000ms;
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->canStartDetailBurst(), 3000);
        QVERIFY(controller->startDetailBurst());
        QTRY_COMPARE_WITH_TIMEOUT(controller->detailFramesReceived(), 1, 3000);
        // The burst ends by time as well as by count: once 15 s have passed, the remaining four
        // frames are dropped, and the closing event reports the one frame received.
        shiftWallClock(15s);
        QTRY_COMPARE_WITH_TIMEOUT(controller->detailFramesLeft(), 0, 3000);
        QCOMPARE(controller->detailFramesReceived(), 1);
        QCOMPARE(m_events->last().message, u"1장 확인"_qs);
    }

    void aFailureDuringABurstWaitsTheDetailInterval()
    {
        timings().watchDetailInterval = 1000ms;
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->canStartDetailBurst(), 3000);
        // Set before the burst starts, so that its first request meets the fault.
        m_seat->setFault(StandinWatchFault::serverError, 1);
        QVERIFY(controller->startDetailBurst());
        QTRY_COMPARE_WITH_TIMEOUT(controller->failuresInRow(), 1, 3000);
        // Inside a burst the wait is the detail interval of 1000 ms, not the first backoff of 40
        // ms.
        QCOMPARE(delayOf(*controller), 1000ms);
        // The failed request uses up one of the five frames, which keeps a burst against a failing
        // seat limited.
        QCOMPARE(controller->detailFramesLeft(), 4);
        QCOMPARE(controller->message(), u"좌석 화면 캡처가 잠시 지연되고 있습니다."_qs);
    }

    void aPendingAnswerDuringABurstGivesTheFrameBack()
    {
        // Set far from the pending retry of 30 ms, so the delay checked at the end shows which of
        // the two was used.
        timings().watchDeliveryRetry = 2s;
        WatchGrant made = grant();
        // The deadline lies 600 s ahead on the shiftable clock, so the seat's refusal below still
        // falls in the time in which the grant may be on its way.
        made.deliveryDeadline = wallClockNow().addSecs(600);
        m_script->answers = {ready(made)};
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->canStartDetailBurst(), 3000);
        // The first frame needed this key. Taking it away now makes the seat refuse a grant that
        // worked a moment ago.
        m_seat->removeKey(u"grant-a"_qs);
        QVERIFY(controller->startDetailBurst());
        QTRY_COMPARE_WITH_TIMEOUT(controller->state(), WatchViewportState::accessPending, 3000);
        // Unlike a failure, which leaves four, waiting for delivery costs no frame: the burst
        // still has all five.
        QCOMPARE(controller->detailFramesLeft(), 5);
        QCOMPARE(controller->message(), u"관전 권한을 좌석에 전달 중입니다."_qs);
        QCOMPARE(delayOf(*controller), 2000ms);
    }

    void pendingRetriesFor25sThenStops()
    {
        m_script->answers = {answer(WatchGrantStatus::pending)};
        auto controller = viewport();
        controller->startWatchViewport();
        // Checked without waiting: the scripted answer is handled before startWatchViewport()
        // returns.
        QCOMPARE(controller->state(), WatchViewportState::accessPending);
        QCOMPARE(controller->message(), u"관전 권한을 좌석에 전달 중입니다."_qs);
        QCOMPARE(delayOf(*controller), 30ms);
        // At 24 s the retries must still go on. At least three calls show that polling continued
        // after the shift and didn't just keep its old state.
        shiftWallClock(24s);
        QTRY_VERIFY_WITH_TIMEOUT(m_script->calls >= 3, 3000);
        QCOMPARE(controller->state(), WatchViewportState::accessPending);
        QVERIFY(controller->isActive());
        // Reaches 25 s in total. The next retry gives up, and with no timer left nothing starts
        // again by itself.
        shiftWallClock(1s);
        QTRY_COMPARE_WITH_TIMEOUT(controller->state(), WatchViewportState::error, 3000);
        QCOMPARE(controller->message(), u"25초 안에 좌석 관전 권한이 활성화되지 않았습니다."_qs);
        QVERIFY(!controller->isActive());
        QVERIFY(!controller->scheduledDelay());
        QCOMPARE(m_events->last().type, WatchViewportEventType::recoverableError);
    }

    void aZeroRetryHintWaitsTheTimerFloor()
    {
        // Raised from 5 ms so that the floor differs clearly from the pending retry of 30 ms. A
        // hint of 0 ms is lifted to it, which prevents a loop without pause.
        timings().watchPollFloor = 250ms;
        m_script->answers = {
            WatchGrantResult{WatchGrantStatus::pending, nullptr, u"좌석 준비 중"_qs, 0ms}};
        auto controller = viewport();
        controller->startWatchViewport();
        QCOMPARE(delayOf(*controller), 250ms);
        // A message that comes with the answer replaces the standard pending text.
        QCOMPARE(controller->message(), u"좌석 준비 중"_qs);
    }

    void aRateLimitWaitsTheSeatsHint()
    {
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        m_seat->setFault(StandinWatchFault::retryHint, 1);
        controller->pollWatchNow();
        QTRY_COMPARE_WITH_TIMEOUT(controller->state(), WatchViewportState::rateLimited, 3000);
        // The 7 s come with the seat's reply and are used as they are; none of the shortened
        // timings has that length.
        QCOMPARE(delayOf(*controller), 7000ms);
    }

    void denialAndEndStopForGoodKeepingTheFrame_data()
    {
        QTest::addColumn<StandinWatchFault>("fault");
        QTest::addColumn<WatchViewportState>("state");
        QTest::addColumn<WatchViewportEventType>("event");
        QTest::newRow("denied") << StandinWatchFault::denied << WatchViewportState::accessDenied
                                << WatchViewportEventType::accessDenied;
        QTest::newRow("ended") << StandinWatchFault::sessionEnded
                               << WatchViewportState::sessionEnded
                               << WatchViewportEventType::sessionEnded;
    }
    void denialAndEndStopForGoodKeepingTheFrame()
    {
        QFETCH(StandinWatchFault, fault);
        QFETCH(WatchViewportState, state);
        QFETCH(WatchViewportEventType, event);
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        // Set without a count, unlike the single faults above.
        m_seat->setFault(fault);
        controller->pollWatchNow();
        QTRY_COMPARE_WITH_TIMEOUT(controller->state(), state, 3000);
        QVERIFY(!controller->isActive());
        QVERIFY(!controller->scheduledDelay());
        QVERIFY(controller->hasFrame());
        QCOMPARE(m_events->last().type, event);
        const qsizetype requests = m_seat->requests().size();
        // 100 ms is longer than the first backoff and the pending retry, so a wrongly planned
        // retry would reach the seat within it.
        QTest::qWait(100);
        QCOMPARE(m_seat->requests().size(), requests);
    }

    void closingDuringARequestIgnoresTheLateReply()
    {
        // Keeps the request open long enough to close the viewport in the middle of it.
        m_seat->setReplyDelay(500ms);
        auto controller = viewport();
        controller->startWatchViewport();
        QVERIFY(controller->isRequestInFlight());
        controller->closeWatchViewport();
        QCOMPARE(controller->state(), WatchViewportState::closed);
        QCOMPARE(controller->message(), u"관전 화면을 닫았습니다."_qs);
        QCOMPARE(m_events->last().type, WatchViewportEventType::stopped);
        // Outlasts the reply delay of 500 ms. The late reply must neither add a frame nor an event
        // after stopped.
        QTest::qWait(800);
        QCOMPARE(controller->state(), WatchViewportState::closed);
        QVERIFY(!controller->hasFrame());
        QCOMPARE(m_events->last().type, WatchViewportEventType::stopped);
    }

    void aSettingsChangeAsksForANewGrantAndPollsAtOnce()
    {
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        // Lets the running request finish first, so the call count read next stays still.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isRequestInFlight(), 3000);
        const int calls = m_script->calls;
        // Applying equal settings is no change and asks for no grant; a new grant is fetched only
        // for the real change below.
        controller->applyWatchSettings(controller->settings());
        QCOMPARE(m_script->calls, calls);
        // Takes the index in the option bar, not a quality: choice 2 stands for 60.
        controller->chooseJpegQuality(2);
        QCOMPARE(controller->settings().jpegQuality(), 60);
        QTRY_COMPARE_WITH_TIMEOUT(m_script->calls, calls + 1, 3000);
        QCOMPARE(m_script->settings.last().jpegQuality(), 60);
    }

    void disposingIsSilentAndFinal()
    {
        auto controller = viewport();
        controller->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasFrame(), 3000);
        const qsizetype events = m_events->size();
        const WatchViewportState state = controller->state();
        // Differs from closing, which sends a stopped event and changes the state. Here both stay
        // as they were, and later calls to poll or start a burst have no effect.
        controller->disposeWatchViewport();
        controller->pollWatchNow();
        QVERIFY(!controller->startDetailBurst());
        QTest::qWait(100);
        QCOMPARE(m_events->size(), events);
        QCOMPARE(controller->state(), state);
        QVERIFY(!controller->scheduledDelay());
    }
};

QTEST_MAIN(TestWatchViewport)
#include "tst_watchviewport.moc"
