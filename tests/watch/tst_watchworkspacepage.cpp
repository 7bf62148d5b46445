#include "../ui/widgetharness.h"
#include "common/timings.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "standinwatchframe.h"
#include "testenvironment.h"
#include "watch/watchleave.h"
#include "watch/watchviewportcontroller.h"
#include "watchedseat.h"
#include "watchfixture.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

// Needed to carry the fault through the data table; it must stand at global scope.
Q_DECLARE_METATYPE(kavnir::standin::StandinWatchFault)

namespace {

// Both permissions are switched on, so the tests of the page's buttons don't depend on the shell's
// own rules.
const QString pageBody =
    u"WatchWorkspacePage { objectName: \"page\"; anchors.fill: parent; closeAllowed: true; "
    u"reopenAllowed: true }"_qs;

QString textOf(const WidgetHarness &harness, const QString &key)
{
    QQuickItem *item = harness.item(key);
    // A missing item gives a text that no expected value uses, so the comparison fails with a
    // clear cause instead of a null access.
    return item ? item->property("text").toString() : u"<missing>"_qs;
}

} // namespace

// Stands in for the shell: answers the page's close button as the launcher will.
class PageShell : public QObject
{
    Q_OBJECT

public:
    // A QPointer, so it turns null by itself if the controller is destroyed before the shell.
    QPointer<WatchViewportController> viewport;
    std::shared_ptr<ServiceSession> session;
    QList<bool> closeInProgress;
    bool mainPageShown = false;

public Q_SLOTS:
    void onCloseRequested()
    {
        // The first callback records each change of the progress flag, the second answers false,
        // and the third notes that the main page was asked for. Two of them capture this, so the
        // shell must outlive the closing work that may still run after the slot returns.
        WatchPageHost host{[this](bool on) { closeInProgress.append(on); }, [] { return false; },
                           [this] {
                               mainPageShown = true;
                           }};
        closeWatchSpectating(viewport, session, host);
    }
};

class TestWatchWorkspacePage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::unique_ptr<StandinWatchFrame> m_seat;
    std::shared_ptr<ServiceSession> m_session;
    QString m_sessionKey;

    // No event callback is given: these tests read the page and the controller, not the event
    // list. The default settings are used, with an interval of 10 s.
    std::unique_ptr<WatchViewportController> makeViewport()
    {
        auto client = std::make_shared<WatchFrameClient>(scriptedProvider(seatGrantScript(*m_seat)),
                                                         u"127.0.0.1"_qs, m_seat->port());
        return std::make_unique<WatchViewportController>(client, WatchSettings(), nullptr);
    }

    static void show(WidgetHarness &harness, WatchViewportController *viewport)
    {
        // The QML property takes an object pointer, so the controller is wrapped as QObject. The
        // page doesn't get ownership; the test's unique_ptr keeps it.
        harness.item(u"page"_qs)->setProperty("viewport", QVariant::fromValue<QObject *>(viewport));
    }

    static bool frameShown(const WidgetHarness &harness)
    {
        QQuickItem *image = harness.item(u"watch-frame-image"_qs);
        // Three things must hold: the item exists, it is visible, and the picture was decoded.
        // Visibility alone would also accept an image that could not be drawn.
        return image && image->isVisible() && image->property("decoded").toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<test::StandinFixture>(
            test::oneSeatState(), test::StandinPart::seat | test::StandinPart::watch);
        m_sessionKey = startWatchedSeatSession(m_service->state(), u"start-key-watch-0001"_qs);
        QVERIFY(!m_sessionKey.isEmpty());

        m_seat = listeningSeatFrame();
        QVERIFY(m_seat);
    }

    void init()
    {
        // Shortens the 10 s between frames to 1 s. The other timings keep their normal values.
        timings().watchIntervalSecond = 100ms;
        // A failed check leaves a test at once and skips the clean-up at its end, so the seat is
        // put in order here as well.
        m_seat->setFault(StandinWatchFault::none);
        m_seat->setReplyDelay(0ms);
        m_service->clearRequests();
        m_session = watchingSession(m_sessionKey);
    }

    void cleanup() { resetTimings(); }

    void framesShowWithTheirChipAndTraffic()
    {
        WidgetHarness harness(pageBody);
        QVERIFY(harness.root());
        auto viewport = makeViewport();
        show(harness, viewport.get());
        // Before the start, the page shows its placeholder title and the traffic line for the case
        // without a frame.
        QCOMPARE(textOf(harness, u"watch-placeholder-title"_qs), u"원격 PC 정지화면 관전"_qs);
        QVERIFY(
            textOf(harness, u"watch-traffic-line"_qs)
                .startsWith(u"NAS 이미지 중계 없음 · 좌석 PC와 암호화 직접 연결 · 기본 10초"_qs));
        viewport->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(harness), 5000);
        QVERIFY(!harness.item(u"watch-placeholder"_qs)->isVisible());
        QCOMPARE(textOf(harness, u"watch-status-message"_qs),
                 u"저트래픽 관전 중 · 스트리밍 연결 없음"_qs);
        QVERIFY(textOf(harness, u"watch-frame-chip"_qs).contains(u" 촬영 · "_qs));
        QVERIFY(textOf(harness, u"watch-traffic-line"_qs).startsWith(u"최근 "_qs));
        QCOMPARE(textOf(harness, u"watch-capture-policy-note"_qs),
                 u"자동 캡처는 DXGI를 우선하고 WGC를 사용하며, GDI로 자동 전환하지 않습니다."_qs);
        QCOMPARE(textOf(harness, u"watch-detail-button"_qs), u"15초간 큰 화면으로 자세히 보기"_qs);
        // Offered only when a burst can start, which may take a moment after the first frame,
        // hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(
            harness.item(u"watch-detail-button"_qs)->property("hasAction").toBool(), 3000);

        // The picture is redrawn from the next frames too.
        const qsizetype before = m_seat->requests().size();
        // Growth of the request count proves that polling went on after the first picture.
        QTRY_VERIFY_WITH_TIMEOUT(m_seat->requests().size() > before, 5000);
        QVERIFY(frameShown(harness));
    }

    void eachFaultShowsItsStatusOverTheLastFrame_data()
    {
        QTest::addColumn<StandinWatchFault>("fault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("state");
        // A reply that fails its checks, by tag, header echo or capture time, ends in accessDenied
        // just like a refusal by the seat. An oversized picture or a server error only makes the
        // view stale.
        QTest::newRow("bad tag") << StandinWatchFault::badTag
                                 << u"좌석 화면의 암호화 인증에 실패했습니다."_qs
                                 << u"accessDenied"_qs;
        QTest::newRow("wrong header echo")
            << StandinWatchFault::wrongHeaderEcho
            << u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs
            << u"accessDenied"_qs;
        QTest::newRow("stale capture time")
            << StandinWatchFault::staleCaptureTime
            << u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs << u"accessDenied"_qs;
        QTest::newRow("oversize") << StandinWatchFault::oversize
                                  << u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs
                                  << u"stale"_qs;
        QTest::newRow("denied") << StandinWatchFault::denied
                                << u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs
                                << u"accessDenied"_qs;
        QTest::newRow("session ended")
            << StandinWatchFault::sessionEnded
            << u"원격 사용 세션 또는 좌석 관전 권한이 종료되었습니다."_qs << u"sessionEnded"_qs;
        QTest::newRow("retry hint")
            << StandinWatchFault::retryHint
            << u"좌석 보호를 위해 다음 화면 요청을 잠시 늦춥니다."_qs << u"rateLimited"_qs;
        QTest::newRow("server error")
            << StandinWatchFault::serverError << u"좌석 화면 캡처가 잠시 지연되고 있습니다."_qs
            << u"stale"_qs;
    }
    void eachFaultShowsItsStatusOverTheLastFrame()
    {
        QFETCH(StandinWatchFault, fault);
        QFETCH(QString, status);
        QFETCH(QString, state);
        WidgetHarness harness(pageBody);
        QVERIFY(harness.root());
        auto viewport = makeViewport();
        show(harness, viewport.get());
        viewport->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(harness), 5000);
        // Kept from before the fault, to show later that the same picture is still on screen.
        const QString chip = textOf(harness, u"watch-frame-chip"_qs);

        m_seat->setFault(fault);
        QQuickItem *refresh = harness.item(u"watch-refresh-now-button"_qs);
        // The button is clicked only once it has an action; an earlier click could be lost and the
        // test would wait for the next normal poll.
        QTRY_VERIFY_WITH_TIMEOUT(refresh->property("hasAction").toBool(), 3000);
        click(refresh);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(harness, u"watch-status-message"_qs), status, 5000);
        QCOMPARE(viewport->stateName(), state);
        QVERIFY(frameShown(harness));
        // The first eight characters are the capture time, such as 07:05:09. The rest may change,
        // since an old frame gets an extra note in its chip.
        QCOMPARE(textOf(harness, u"watch-frame-chip"_qs).left(8), chip.left(8));
        // Every fault in the table shares this one badge colour; text and state tell them apart.
        QCOMPARE(harness.item(u"watch-status-badge"_qs)->property("tone").value<QColor>(),
                 QColor(u"#FFB547"_qs));
        m_seat->setFault(StandinWatchFault::none);
    }

    void aPictureThatCannotBeDecodedShowsThePlaceholder()
    {
        // Starts and ends like a JPEG, so the seat's answer passes; the page cannot draw it.
        m_seat->setJpeg(QByteArray::fromHex("ffd8ffe000104a46494600ffd9"));
        WidgetHarness harness(pageBody);
        QVERIFY(harness.root());
        auto viewport = makeViewport();
        show(harness, viewport.get());
        viewport->startWatchViewport();
        // The controller accepts the frame, so hasFrame() is true although nothing can be drawn.
        // Only the page learns that decoding failed, and it brings the placeholder back with
        // another title.
        QTRY_VERIFY_WITH_TIMEOUT(viewport->hasFrame(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(harness, u"watch-placeholder-title"_qs),
                                  u"화면 이미지를 표시하지 못했습니다."_qs, 3000);
        QVERIFY(harness.item(u"watch-placeholder"_qs)->isVisible());
        QVERIFY(!harness.item(u"watch-frame-image"_qs)->isVisible());
        // init() doesn't set the picture, so it is put back here for the tests that follow.
        m_seat->setJpeg(sampleJpeg());
    }

    void closingRevokesAndKeepsTheSession()
    {
        WidgetHarness harness(pageBody);
        QVERIFY(harness.root());
        auto viewport = makeViewport();
        show(harness, viewport.get());
        PageShell shell;
        shell.viewport = viewport.get();
        shell.session = m_session;
        // closeRequested is a signal declared in QML without a C++ member to point to, so the
        // connection is made by name. A misspelt name would fail only at run time, hence the check
        // of the result.
        QVERIFY(QObject::connect(harness.item(u"page"_qs), SIGNAL(closeRequested()), &shell,
                                 SLOT(onCloseRequested())));
        viewport->startWatchViewport();
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(harness), 5000);
        // The ledger is one object for the whole process, so the test counts from its present size
        // instead of from zero.
        const int ledgerBefore = SessionEventLedger::instance()->entryCount();

        click(harness.item(u"watch-close-button"_qs));
        // The viewport closes within the click itself, before the service has answered. Polling
        // therefore stops at once, and the rest follows later.
        QCOMPARE(viewport->stateName(), u"closed"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(shell.mainPageShown, 5000);
        // Waiting for the disposal also keeps shell and viewport alive until the closing work is
        // done with them.
        QTRY_VERIFY_WITH_TIMEOUT(viewport->isDisposed(), 2000);
        // The flag is raised once and not lowered after a successful close, because the main page
        // takes over.
        QCOMPARE(shell.closeInProgress, QList<bool>{true});

        QStringList ops;
        for (const StandinRequest &request : m_service->requests())
            ops.append(request.op());
        // Exactly one request, and it only withdraws the watch grant. Closing the view must not
        // end the paid seat session, so the checks below expect it to be neither ended nor out of
        // billing.
        QCOMPARE(ops, QStringList{u"watch_revoke"_qs});
        QCOMPARE(m_service->requests().first().value(u"session_key"_qs), m_sessionKey);
        const StandinSeatSession *seatSession = m_service->state().seatSession(m_sessionKey);
        QVERIFY(seatSession);
        QVERIFY(!seatSession->ended);
        QVERIFY(m_service->state().isBilling(*seatSession));
        // The grant is forgotten on the client side too, while the session isn't marked as ended.
        QVERIFY(m_session->watchGrantId.isEmpty());
        QVERIFY(!m_session->endConfirmed);

        const QList<SessionEvent> entries = SessionEventLedger::instance()->entries();
        QCOMPARE(entries.size(), ledgerBefore + 1);
        QCOMPARE(entries.last().category, u"WATCH"_qs);
        QCOMPARE(entries.last().title, u"저트래픽 관전 닫힘"_qs);
    }

    void leavingForTheStreamRevokesAndReopensWithoutALedgerEntry()
    {
        // Holds the first reply back so that the request is surely still open when leaving is
        // tried.
        m_seat->setReplyDelay(400ms);
        auto viewport = makeViewport();
        bool mainPageShown = false;
        const WatchPageHost host{[](bool) {}, [] { return false; },
                                 [&mainPageShown] {
                                     mainPageShown = true;
                                 }};
        // Shared, so that the counter stays valid for each copy of the callback.
        auto reopened = std::make_shared<int>(0);
        // The outer function counts at once and isn't a coroutine itself. The inner one captures
        // nothing, because captures belong to the lambda object and not to the coroutine's frame,
        // and would dangle once that object is gone.
        const auto reopen = [reopened]() -> QCoro::Task<> {
            ++*reopened;
            return []() -> QCoro::Task<> {
                co_return;
            }();
        };
        viewport->startWatchViewport();
        QVERIFY(viewport->isRequestInFlight());
        // Refused while a frame request runs.
        QVERIFY(!test::waitForTask(
            leaveWatchForStream(viewport.get(), m_session, host, false, reopen)));
        // The refusal changed nothing: the viewport runs on and its request may finish.
        QCOMPARE(viewport->stateName(), u"running"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(viewport->hasFrame(), 5000);
        // With true as the fourth argument leaving is refused as well, even though a frame has
        // arrived.
        QVERIFY(
            !test::waitForTask(leaveWatchForStream(viewport.get(), m_session, host, true, reopen)));

        const int ledgerBefore = SessionEventLedger::instance()->entryCount();
        QVERIFY(
            test::waitForTask(leaveWatchForStream(viewport.get(), m_session, host, false, reopen)));
        // A count of 1 after three attempts shows that the two refused ones didn't call reopen.
        // The single request further down shows the same for the revoke.
        QCOMPARE(*reopened, 1);
        QVERIFY(mainPageShown);
        QCOMPARE(viewport->stateName(), u"closed"_qs);
        // Closing with the button adds one entry; moving on to the stream adds none.
        QCOMPARE(SessionEventLedger::instance()->entryCount(), ledgerBefore);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().first().op(), u"watch_revoke"_qs);
        QVERIFY(!m_service->state().seatSession(m_sessionKey)->ended);
        m_seat->setReplyDelay(0ms);
    }

    void aSessionWithoutKeyRevokesNothing()
    {
        // Without a key there is nothing to revoke at the service. The call still reports success
        // and leaves no grant id behind, so a caller can go on as usual.
        m_session->sessionKey.reset();
        QVERIFY(test::waitForTask(revokeWatchGrant(m_session)));
        QVERIFY(m_session->watchGrantId.isEmpty());
        QVERIFY(m_service->requests().isEmpty());
    }

    void aRefusedRevokeAnswersFalse()
    {
        // The key is present but unknown to the service, so the request does go out and its
        // refusal comes back as false, in contrast to the missing key above.
        m_session->sessionKey = u"no-such-session"_qs;
        QVERIFY(!test::waitForTask(revokeWatchGrant(m_session)));
        QCOMPARE(m_service->requests().size(), 1);
    }

    void revokeStillGoesOutAfterProgramExit1()
    {
        // This flag must not hold the revoke back: the request is still sent, once, and succeeds.
        m_session->programExit1Pending = true;
        QVERIFY(test::waitForTask(revokeWatchGrant(m_session)));
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().first().op(), u"watch_revoke"_qs);
    }
};

QTEST_MAIN(TestWatchWorkspacePage)
#include "tst_watchworkspacepage.moc"
