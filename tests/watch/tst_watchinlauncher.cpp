#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/serviceendpoint.h"
#include "standinseathandlers.h"
#include "standinservice.h"
#include "standinwatchframe.h"
#include "standinwatchhandlers.h"
#include "taskwait.h"
#include "testenvironment.h"
#include "watch/watchviewportcontroller.h"
#include "watchedseat.h"
#include "watchfixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

// Test data columns carry their values in a QVariant, which needs the enum as a metatype. The
// macro specialises a Qt template, so it stands outside any namespace and takes the full name.
Q_DECLARE_METATYPE(kavnir::standin::StandinWatchFault)

namespace {

// The result becomes the service's own state, in which startWatchedSeatSession() then starts the
// session that the tests watch.
StandinState fixture()
{
    QString error;
    auto state = StandinState::fromJson(
        R"({"members": [{"userid": "demo1234", "password": "demo5678", "remainingMinutes": 600}],
            "seats": [{"shopCode": "PB001", "shopName": "데모", "seatNumber": "1",
                       "address": "127.0.0.1", "pin": "4821"}]})",
        &error);
    Q_ASSERT(state);
    return *state;
}

// An item that is not there counts as having no action, so `!hasAction()` also holds once the page
// is gone.
bool hasAction(const LoadedMainWindow &main, const QString &viewKey)
{
    QObject *item = main.findByViewKey(viewKey);
    return item && item->property("hasAction").toBool();
}

bool frameShown(const LoadedMainWindow &main)
{
    // The property read relies on isShown() having turned down a missing item first. Being visible
    // is not enough: the image must also have decoded a frame.
    QObject *image = main.findByViewKey(u"watch-frame-image"_qs);
    return isShown(image) && image->property("decoded").toBool();
}

// During a switch both pages may exist for a moment, so the tests wait for this rather than check
// it once.
bool watchPageShown(const LoadedMainWindow &main)
{
    return isShown(main.findByViewKey(u"watch-workspace-page"_qs)) &&
           !isShown(main.findByViewKey(u"hidden-main-page"_qs));
}

// Stricter than the reverse of watchPageShown(): the watch page must no longer be found at all,
// not merely be hidden.
bool mainPageShown(const LoadedMainWindow &main)
{
    return isShown(main.findByViewKey(u"hidden-main-page"_qs)) &&
           !main.findByViewKey(u"watch-workspace-page"_qs);
}

// Keeps the order of the service's log. init() clears that log, so an empty list means that the
// current test sent the service nothing.
QStringList serviceOps(const StandinService &service)
{
    QStringList ops;
    for (const StandinRequest &request : service.requests())
        ops.append(request.op());
    return ops;
}

// Grants as the service issues them: for the settings asked.
QCoro::Task<WatchGrantResult> grantForSettings(WatchGrant grant, WatchSettings settings, bool)
{
    // The grant is a by-value parameter, so this changes the coroutine's own copy and the next
    // call starts from the pinned grant again.
    grant.normalSettings = settings;
    co_return ready(grant);
}

} // namespace

// The spectating viewer as the launcher holds it: opened through the controller, drawn
// in the real window against the stand-in seat endpoint and the stand-in service.
class TestWatchInLauncher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinService> m_service;
    std::unique_ptr<StandinWatchFrame> m_seat;
    // Set again by init() before each test, because a test may write to it, as the program exit
    // row does with programExit1Pending.
    std::shared_ptr<ServiceSession> m_session;
    QString m_sessionKey;

    // Returns null when the controller refuses, as it does while a viewer is already held. The
    // controller is the viewer's parent and deletes it after a close, so a test that looks at it
    // later keeps a QPointer.
    WatchViewportController *openViewer(const LoadedMainWindow &main)
    {
        return controllerOf(main)->watch()->openWatchViewer(
            scriptedProvider(seatGrantScript(*m_seat)), u"127.0.0.1"_qs, m_seat->port(), m_session);
    }

    // The service's own record of the watched seat's session: running and billing.
    void verifySeatSessionRuns()
    {
        // Asks the service's state, not the launcher's ServiceSession, so a wrong belief on the
        // client side cannot pass. A failed QVERIFY returns from this helper only, and the calling
        // test runs on.
        const StandinSeatSession *seatSession = m_service->state().seatSession(m_sessionKey);
        QVERIFY(seatSession);
        QVERIFY(!seatSession->ended);
        QVERIFY(m_service->state().isBilling(*seatSession));
    }

    // The count must hold still for half a second. A request that lands late would fail it, so
    // callers first wait until the viewer object is gone.
    void verifySeatRequestsStopped()
    {
        const qsizetype after = m_seat->requests().size();
        QTest::qWait(500);
        QCOMPARE(m_seat->requests().size(), after);
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        m_service = std::make_unique<StandinService>(fixture());
        installSeatHandlers(*m_service);
        installWatchHandlers(*m_service);
        // Port 0 lets the system choose a free port. The base URL is therefore known only after
        // listen(), and the environment must be set after it but before a test loads a window.
        QVERIFY(m_service->listen(0));
        qputenv(serviceHostEnvironment, m_service->baseUrl().toString().toUtf8());
        qputenv(serviceCaFileEnvironment, KAVNIR_STANDIN_CA_FILE);
        // Started directly in the service's state, without a request. The key stays the same for
        // the whole run, so each test watches this one session.
        m_sessionKey = startWatchedSeatSession(m_service->state(), u"start-key-watch-0002"_qs);
        QVERIFY(!m_sessionKey.isEmpty());

        m_seat = listeningSeatFrame();
        QVERIFY(m_seat);
    }

    void init()
    {
        // Shortens the pace of the polls so that several fit into the waits below.
        timings().watchIntervalSecond = 100ms;
        // A row that fails half way never reaches its own reset, so the fault is cleared here
        // before the next one starts.
        m_seat->setFault(StandinWatchFault::none);
        m_service->clearFaults();
        m_service->clearRequests();
        m_session = watchingSession(m_sessionKey);
    }

    // Runs after a failed test too, so the shortened timing does not stay behind.
    void cleanup() { resetTimings(); }

    void theHeldViewerShowsSeatFramesInTheWindow()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        QVERIFY(!main.findByViewKey(u"watch-workspace-page"_qs));

        WatchViewportController *viewport = openViewer(main);
        QVERIFY(viewport);
        // The controller holds the viewer and is its parent, and the page index goes to 1. Closing
        // brings it back to 0.
        QCOMPARE(controller->watchViewport(), viewport);
        QCOMPARE(viewport->parent(), controller);
        QCOMPARE(controller->spectatingPageIndex(), 1);
        // A second viewer is refused while one is held.
        QVERIFY(!openViewer(main));

        QTRY_VERIFY_WITH_TIMEOUT(watchPageShown(main), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);
        QCOMPARE(textOf(main, u"watch-status-message"_qs),
                 u"저트래픽 관전 중 · 스트리밍 연결 없음"_qs);
        QVERIFY(textOf(main, u"watch-frame-chip"_qs).contains(u" 촬영 · "_qs));
        QVERIFY(textOf(main, u"watch-traffic-line"_qs).startsWith(u"최근 "_qs));
        QVERIFY(hasAction(main, u"watch-close-button"_qs));
        // The window's close is answered `disabled` while the page is open.
        QVERIFY(!controller->isCloseEnabled());

        // The frames keep coming from the seat.
        const qsizetype before = m_seat->requests().size();
        // Two more requests are needed, not one: the first may have been on its way when the count
        // was read. With 4 counted before, the wait ends at 6.
        QTRY_VERIFY_WITH_TIMEOUT(m_seat->requests().size() > before + 1, 5000);
        QVERIFY(frameShown(main));
    }

    // Each row pairs one seat fault with the status text it must bring. The body expects the page
    // to stay open in every row, so even an ended session is only reported here and does not close
    // the viewer.
    void eachFaultShowsItsStatusOverTheLastFrame_data()
    {
        QTest::addColumn<StandinWatchFault>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("bad tag") << StandinWatchFault::badTag
                                 << u"좌석 화면의 암호화 인증에 실패했습니다."_qs;
        QTest::newRow("wrong header echo")
            << StandinWatchFault::wrongHeaderEcho
            << u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs;
        QTest::newRow("stale capture time")
            << StandinWatchFault::staleCaptureTime
            << u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs;
        QTest::newRow("oversize") << StandinWatchFault::oversize
                                  << u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs;
        QTest::newRow("denied") << StandinWatchFault::denied
                                << u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs;
        QTest::newRow("session ended")
            << StandinWatchFault::sessionEnded
            << u"원격 사용 세션 또는 좌석 관전 권한이 종료되었습니다."_qs;
        QTest::newRow("retry hint") << StandinWatchFault::retryHint
                                    << u"좌석 보호를 위해 다음 화면 요청을 잠시 늦춥니다."_qs;
        QTest::newRow("server error")
            << StandinWatchFault::serverError << u"좌석 화면 캡처가 잠시 지연되고 있습니다."_qs;
    }
    void eachFaultShowsItsStatusOverTheLastFrame()
    {
        QFETCH(StandinWatchFault, fault);
        QFETCH(QString, status);
        LoadedMainWindow main;
        QVERIFY(main.window());
        QVERIFY(openViewer(main));
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);
        // Kept from before the fault, to prove later that a refused reply did not replace the
        // frame or its capture time.
        const QString chip = textOf(main, u"watch-frame-chip"_qs);

        // Set only after a good frame has been shown, or there would be no last frame to keep.
        m_seat->setFault(fault);
        // The button may have no action for a while, and a click then would be lost. Clicking it
        // asks for a frame without waiting for the next poll.
        QTRY_VERIFY_WITH_TIMEOUT(hasAction(main, u"watch-refresh-now-button"_qs), 3000);
        click(itemOf(main.findByViewKey(u"watch-refresh-now-button"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"watch-status-message"_qs), status, 5000);
        QVERIFY(watchPageShown(main));
        QVERIFY(frameShown(main));
        // The chip still names the last good frame's capture time.
        QCOMPARE(textOf(main, u"watch-frame-chip"_qs).left(8), chip.left(8));
        // The badge takes the same amber tone for each fault; only the text tells them apart.
        QCOMPARE(main.findByViewKey(u"watch-status-badge"_qs)->property("tone").value<QColor>(),
                 QColor(u"#FFB547"_qs));
        m_seat->setFault(StandinWatchFault::none);
    }

    void closingByItsKeyRevokesAndTheSeatSessionGoesOn()
    {
        // The revoke takes a moment, so the close in progress can be seen.
        StandinFault slowRevoke;
        slowRevoke.delay = 600ms;
        m_service->setFault(u"api_session.php:watch_revoke"_qs, slowRevoke);
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        // Becomes null when the viewer is deleted, which lets the test wait for the deletion
        // without touching a dangling pointer.
        QPointer<WatchViewportController> viewport = openViewer(main);
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);
        // The ledger is one object for the whole process and may hold entries of earlier tests, so
        // only the growth is compared.
        const int ledgerBefore = SessionEventLedger::instance()->entryCount();

        click(itemOf(main.findByViewKey(u"watch-close-button"_qs)));
        // Checked without waiting: the viewer is closed within the click itself, while the revoke
        // is still held up at the service.
        QCOMPARE(viewport->stateName(), u"closed"_qs);
        QCOMPARE(textOf(main, u"watch-status-message"_qs), u"관전 화면을 닫았습니다."_qs);
        QVERIFY(controller->watch()->isCloseInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!hasAction(main, u"watch-close-button"_qs), 2000);
        // Other flows wait for the close: a connect is refused meanwhile.
        controller->requestConnect();
        QVERIFY(!controller->isBusy());

        QTRY_VERIFY_WITH_TIMEOUT(mainPageShown(main), 5000);
        QCOMPARE(controller->spectatingPageIndex(), 0);
        QCOMPARE(controller->watchViewport(), nullptr);
        QVERIFY(!controller->watch()->isCloseInProgress());
        // The controller lets go of the viewer before the object is deleted, so the deletion gets
        // a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(viewport.isNull(), 2000);
        verifySeatRequestsStopped();

        // Exactly one request: closing revoked once, and the refused connect sent nothing.
        QCOMPARE(serviceOps(*m_service), QStringList{u"watch_revoke"_qs});
        QCOMPARE(m_service->requests().constFirst().value(u"session_key"_qs), m_sessionKey);
        verifySeatSessionRuns();
        // Closing the viewer ends only the watching, so the session must not be marked as ended.
        QVERIFY(!m_session->endConfirmed);
        const QList<SessionEvent> entries = SessionEventLedger::instance()->entries();
        QCOMPARE(entries.size(), ledgerBefore + 1);
        QCOMPARE(entries.constLast().category, u"WATCH"_qs);
        QCOMPARE(entries.constLast().title, u"저트래픽 관전 닫힘"_qs);
    }

    // Each drop-down of the option bar, stepped with the keyboard in the real window,
    // changes what the next frame request asks the seat for.
    void eachOptionPickedInTheBarReachesTheSeat_data()
    {
        // The rows start from auto capture, 960×540 and quality 45. Each changes at most one of
        // these, so a picked option that disturbs another is noticed.
        QTest::addColumn<QString>("boxKey");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("shown");
        QTest::newRow("capture") << u"watch-capture-choice-box"_qs << u"wgc"_qs << QSize(960, 540)
                                 << 45 << u"WGC"_qs;
        QTest::newRow("size") << u"watch-size-choice-box"_qs << u"auto"_qs << QSize(1280, 720) << 45
                              << u"1280×720"_qs;
        QTest::newRow("quality") << u"watch-quality-choice-box"_qs << u"auto"_qs << QSize(960, 540)
                                 << 60 << u"60 · 선명"_qs;
        // The width stays at 960 and the height follows the ratio: 960 × 3 / 4 = 720.
        QTest::newRow("aspect") << u"watch-aspect-choice-box"_qs << u"auto"_qs << QSize(960, 720)
                                << 45 << u"4:3 호환"_qs;
        // The interval shows in the pace of the polls, not in the request.
        QTest::newRow("interval") << u"watch-interval-choice-box"_qs << u"auto"_qs
                                  << QSize(960, 540) << 45 << u"10초마다"_qs;
    }
    void eachOptionPickedInTheBarReachesTheSeat()
    {
        QFETCH(QString, boxKey);
        QFETCH(QString, capture);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(QString, shown);
        LoadedMainWindow main;
        QVERIFY(main.window());
        const WatchGrant grant = pinnedSeatGrant(*m_seat);
        // A plain lambda that forwards to a coroutine with by-value parameters. If the lambda were
        // the coroutine, the captured grant would be read through the closure, which may be gone
        // when the coroutine resumes.
        WatchGrantProvider provider = [grant](WatchSettings settings, bool force) {
            return grantForSettings(grant, settings, force);
        };
        QVERIFY(controllerOf(main)->watch()->openWatchViewer(provider, u"127.0.0.1"_qs,
                                                             m_seat->port(), m_session));
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);
        // The bar can be disabled even with a frame on show, and a disabled box would not take the
        // key.
        QTRY_VERIFY_WITH_TIMEOUT(
            main.findByViewKey(u"watch-option-bar"_qs)->property("enabled").toBool(), 3000);
        const StandinWatchRequest first = m_seat->requests().constFirst();
        QCOMPARE(first.capture, u"auto"_qs);
        QCOMPARE(QSize(first.width, first.height), QSize(960, 540));
        QCOMPARE(first.quality, 45);

        QQuickItem *box = itemOf(main.findByViewKey(boxKey));
        QVERIFY(isShown(box));
        // Key events go to the item with active focus, so without the wait the key press could
        // reach another item.
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        const qsizetype before = m_seat->requests().size();
        QTest::keyClick(box->window(), Qt::Key_Down);

        // Proves that the single step down landed on the expected entry before the requests are
        // looked at.
        QTRY_VERIFY_WITH_TIMEOUT(box->property("displayText").toString().startsWith(shown), 2000);
        // A poll already on its way may still carry the old settings; the next must not.
        QTRY_VERIFY_WITH_TIMEOUT(m_seat->requests().size() > before + 1, 5000);
        const StandinWatchRequest next = m_seat->requests().constLast();
        QCOMPARE(next.capture, capture);
        QCOMPARE(QSize(next.width, next.height), size);
        QCOMPARE(next.quality, quality);
    }

    void leavingForTheStreamIsDisabledWithoutAReopen()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        QVERIFY(openViewer(main));
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);
        // The button is tried first without an action, and then leaveForStream() is called
        // directly, since that path does not pass through the button.
        QVERIFY(!hasAction(main, u"watch-reopen-stream-button"_qs));
        click(itemOf(main.findByViewKey(u"watch-reopen-stream-button"_qs)));
        controllerOf(main)->watch()->leaveForStream();
        // A fixed wait, because that nothing happens cannot be polled for.
        QTest::qWait(200);
        QVERIFY(watchPageShown(main));
        QVERIFY(serviceOps(*m_service).isEmpty());
    }

    void theViewerClosesWithoutRevoking_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("the service ended the session") << u"server end"_qs;
        QTest::newRow("program exit 1 recorded") << u"program exit 1"_qs;
    }
    void theViewerClosesWithoutRevoking()
    {
        QFETCH(QString, cause);
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        QPointer<WatchViewportController> viewport = openViewer(main);
        QTRY_VERIFY_WITH_TIMEOUT(frameShown(main), 5000);

        // Both causes must close the viewer, but they enter differently: one through the seat
        // controller's handler, the other through a flag on the session that is followed by a
        // rebuild.
        if (cause == u"server end") {
            // Closed first, whatever session the service ended.
            auto ended = std::make_shared<ServiceSession>(*m_session);
            // The handler gets a copy, so the ended session is not the same object as the one the
            // viewer was opened with. waitForTask() lets the handler finish before the window is
            // checked.
            waitForTask(controller->seat()->handleServerSessionEnd(ended, u"gone"_qs));
        } else {
            m_session->programExit1Pending = true;
            controller->rebuild();
        }
        QTRY_VERIFY_WITH_TIMEOUT(mainPageShown(main), 3000);
        QCOMPARE(controller->watchViewport(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(viewport.isNull(), 2000);
        verifySeatRequestsStopped();
        // Unlike closing by the button, neither cause may send a revoke.
        QVERIFY(serviceOps(*m_service).isEmpty());
        // Holds for the server end row as well, since the end was only reported to the launcher
        // and not made in the service's state.
        verifySeatSessionRuns();
    }
};

// The tests load a real window, which needs a GUI application object and not just an event loop.
QTEST_MAIN(TestWatchInLauncher)
#include "tst_watchinlauncher.moc"
