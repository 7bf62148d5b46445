#include "../platform/fakeplatform.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// A text the member can see that contains `part`.
bool showsTextContaining(const LoadedMainWindow &main, const QString &part)
{
    for (QQuickItem *item : itemsUnder(main.window()->contentItem())) {
        if (item->isVisible() && item->property("text").toString().contains(part) &&
            item->opacity() > 0)
            return true;
    }
    return false;
}

QRectF sceneRectOf(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QByteArray viewClosedScenario()
{
    return "out KAVNIR_EVENT:PROCESS_READY\n"
           "out KAVNIR_EVENT:FIRST_FRAME\n"
           "sleep 300\n"
           "out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed\n"
           "sleep 1500\n"
           "out KAVNIR_EVENT:VIEW_CLOSED|4400|viewer window closed by member\n"
           "hang\n";
}

} // namespace

// The connection screen's and the account card's controls through the real window,
// against the stand-in service and the real stand-in connector.
class TestSessionScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        m_service = std::make_unique<StandinFixture>(demoState(), StandinPart::seat);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    // The closed remote screen shows what the session knows of the close, offers its
    // reopen and program exit 1 but not program exit 2 while the park flow is missing,
    // and holds the close button.
    void remoteClosedNoticeShowsTheClose()
    {
        m_connector->useScenario(viewClosedScenario());
        LoadedMainWindow main;
        QVERIFY(main.window());
        connectToBilling(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QVERIFY(controller->isCloseEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"detached-notice-header"_qs)), 15000);
        QCOMPARE(textOf(main, u"connection-notice-value-화면 닫힘 누적"_qs), u"1회"_qs);
        QCOMPARE(textOf(main, u"connection-notice-value-상태 코드"_qs), u"4400"_qs);
        QCOMPARE(textOf(main, u"connection-notice-value-화면 상태"_qs),
                 u"viewer window closed by member"_qs);
        const QDateTime closed = QDateTime::fromString(
            textOf(main, u"connection-notice-value-화면 닫힘 시각"_qs), u"yyyy-MM-dd HH:mm:ss"_qs);
        QVERIFY(closed.isValid());
        QVERIFY(qAbs(closed.secsTo(QDateTime::currentDateTime())) < 60);
        // The heartbeat answers the seat's health and billing: the notice follows them.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-notice-value-원격 PC 상태"_qs),
                                  u"좌석 온라인 · 동일 PC 재열기 가능"_qs, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-notice-value-현재 상태"_qs),
                                  u"서버 과금 계속 진행 중"_qs, 10000);
        QCOMPARE(textOf(main, u"detached-notice-header-message"_qs),
                 u"원격PC는 계속 돌아가고 있으며\n서버 과금도 계속 진행 중입니다."_qs);
        QCOMPARE(
            main.findByViewKey(u"detached-usage-orbit-opacity"_qs)->property("opacity").toReal(),
            1.0);

        // No close while the notice shows.
        QTRY_VERIFY(!controller->isCloseEnabled());

        for (const QString &key : {u"detached-reopen-button"_qs, u"detached-logout-button"_qs}) {
            QObject *button = main.findByViewKey(key);
            QVERIFY2(isShown(button), qPrintable(key));
            QVERIFY2(button->property("hasAction").toBool(), qPrintable(key));
        }
        // Program exit 2 is offered too; its question answered no leaves the notice as it was.
        QObject *parkButton = main.findByViewKey(u"detached-park-exit-button"_qs);
        QVERIFY(isShown(parkButton));
        QTRY_VERIFY(parkButton->property("hasAction").toBool());
        click(itemOf(parkButton));
        QTRY_VERIFY(isShown(main.findByViewKey(u"park-exit-no-button"_qs)));
        click(itemOf(main.findByViewKey(u"park-exit-no-button"_qs)));
        QTRY_VERIFY(!isShown(main.findByViewKey(u"park-exit-no-button"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        const StandinSeatSession *session = m_service->onlySeatSession();
        QVERIFY(session);
        QVERIFY(!session->ended);
        QCOMPARE(session->endRequests, 0);

        // Nothing of the notice is drawn outside its place: the rail's buttons hold their
        // labels and sit beside the details box, not over it.
        saveScreenshot(main.window(), u"remote-closed.png"_qs);
        QQuickItem *rail = itemOf(main.findByViewKey(u"detached-action-rail"_qs));
        QVERIFY(rail);
        // The normal notice carries a details box of the same key; this one is the rail's.
        QQuickItem *details = rail->parentItem()->childItems().constFirst();
        QCOMPARE(details->objectName(), u"connection-notice-details"_qs);
        QVERIFY2(sceneRectOf(details).right() <= sceneRectOf(rail).left(),
                 qPrintable(
                     u"%1 %2"_qs.arg(sceneRectOf(details).right()).arg(sceneRectOf(rail).left())));
        for (const QString &key : {u"detached-reopen-button"_qs, u"detached-logout-button"_qs,
                                   u"detached-park-exit-button"_qs}) {
            QQuickItem *button = itemOf(main.findByViewKey(key));
            const QString label = button->property("label").toString();
            QQuickItem *text = nullptr;
            for (QQuickItem *part : itemsUnder(button)) {
                if (part->objectName() == u"notice-action-label-"_qs + label)
                    text = part;
            }
            QVERIFY2(text, qPrintable(label));
            QVERIFY2(sceneRectOf(button).contains(sceneRectOf(text)), qPrintable(key));
        }
        QVERIFY(sceneRectOf(main.window()->contentItem()).contains(sceneRectOf(rail)));
        saveScreenshot(main.window(), u"remote-closed.png"_qs);
        stopConnector(controller, m_connector->engine());
    }

    // The account card's two buttons ask the service for its own count.
    void accountCardChecksTheServerTime_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast");
        QTest::newRow("elapsed") << u"member-elapsed-check-button"_qs
                                 << u"서버 확인 · 접속후 경과시간"_qs;
        QTest::newRow("remaining")
            << u"member-remaining-check-button"_qs << u"서버 확인 · 실제 남은시간"_qs;
    }

    void accountCardChecksTheServerTime()
    {
        QFETCH(QString, button);
        QFETCH(QString, toast);
        timings().heartbeatInterval = 60s;
        LoadedMainWindow main;
        QVERIFY(main.window());
        connectToBilling(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QObject *check = main.findByViewKey(button);
        QTRY_VERIFY(isShown(check));
        QTRY_VERIFY(check->property("enabled").toBool());
        const int before = m_service->state().seatSessions().constFirst().heartbeatsSinceReady;
        click(itemOf(check));
        QTRY_VERIFY_WITH_TIMEOUT(showsTextContaining(main, toast), 5000);
        QVERIFY(m_service->state().seatSessions().constFirst().heartbeatsSinceReady > before);
        stopConnector(controller, m_connector->engine());
    }

    // An end by the service stops the account card's count; the next session counts from
    // its own start.
    void serverEndResetsTheBilledClock()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        connectToBilling(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QVERIFY(controller->remainingTime().clockRunning);
        StandinSeatSession *session = m_service->state().seatSession(
            m_service->state().seatSessions().constFirst().sessionKey);
        QVERIFY(session);
        m_service->state().endSeatSession(*session, u"관리자 종료"_qs, 3);
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().serverEndedNotice, 10000);
        QTRY_VERIFY(!controller->remainingTime().clockRunning);
        QVERIFY(!controller->seat()->billedTime().stopwatch.isValid());
        QVERIFY(showsTextContaining(main, u"아직 접속 전입니다."_qs));
        QVERIFY(!isShown(main.findByViewKey(u"member-elapsed-check-button"_qs)));
        stopConnector(controller, m_connector->engine());
    }

    // Start-up removes the engine executables of earlier launchers beside the program.
    void startUpDeletesRetiredEngines()
    {
        const QString retired =
            QDir(QCoreApplication::applicationDirPath()).filePath(u"brisk.exe"_qs);
        {
            QFile file(retired);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old engine");
        }
        LoadedMainWindow main;
        QVERIFY(main.window());
        QVERIFY(!QFile::exists(retired));
    }

    // The red inquiry button stays red under the pointer.
    void redInquiryButtonStaysRedUnderThePointer()
    {
        m_service->state().refuseNext(u"start"_qs, u"NO_FREE_SEAT"_qs);
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_connector->engine());
        QObject *screen = main.findByViewKey(u"connection-screen"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(
            isShown(main.findByViewKey(u"connection-failure-inquiry-button"_qs)), 10000);
        QQuickItem *lobby = itemOf(main.findByViewKey(u"connection-failure-lobby-button"_qs));
        QCOMPARE(lobby->width(), 205.0);
        QCOMPARE(lobby->height(), 50.0);
        QQuickItem *inquiry = itemOf(main.findByViewKey(u"connection-failure-inquiry-button"_qs));
        QCOMPARE(inquiry->height(), 42.0);
        // The inquiry flow is not here yet; the screen is told it is to show its look.
        screen->setProperty("inquiriesAvailable", true);
        QObject *fill = main.findByViewKey(u"connection-inquiry-장애 문의하기-fill"_qs);
        QVERIFY(fill);
        const QPointF centre = inquiry->mapToScene({inquiry->width() / 2, inquiry->height() / 2});
        QTest::mouseMove(main.window(), centre.toPoint());
        QTRY_VERIFY(inquiry->property("hovered").toBool());
        QTest::qWait(300); // the fill's 200 ms change
        const QColor hovered = fill->property("color").value<QColor>();
        QVERIFY2(hovered.red() > 180 && hovered.green() < 120 && hovered.blue() < 120,
                 qPrintable(hovered.name()));
    }

    // The LOG page wraps a long line instead of scrolling it out of sight.
    void logPageNeverScrollsSideways()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        logIn(main);
        logSessionEvent(u"TEST"_qs, u"긴 줄"_qs, QString(400, u'x'), std::nullopt,
                        SessionEventLevel::system);
        controllerOf(main)->selectTab(LauncherView::SessionLogTab);
        QQuickItem *text = itemOf(main.findByViewKey(u"session-log-text"_qs));
        QTRY_VERIFY(isShown(text));
        QTRY_VERIFY(text->property("text").toString().contains(QString(400, u'x')));
        QTRY_VERIFY(text->property("contentWidth").toReal() <= text->width());
        saveScreenshot(main.window(), u"log.png"_qs);
    }

    // The login button shows its spinner while a login is in flight.
    void loginSpinnerShowsWhileLoggingIn()
    {
        StandinFault slow;
        slow.delay = 1500ms;
        m_service->setFault(u"api_login_try.php"_qs, slow);
        LoadedMainWindow main;
        QVERIFY(main.window());
        submitLoginForm(main);
        QObject *spinner = main.findByViewKey(u"login-start-spinner"_qs);
        QTRY_VERIFY(isShown(spinner));
        QVERIFY(spinner->property("running").toBool());
        saveScreenshot(main.window(), u"login-spinner.png"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(controllerOf(main)->viewIndex(), 1, 10000);
    }

    // "접속후 경과" and its value never share the same pixels.
    void accountCardRowsDoNotCollide()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        connectToBilling(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QObject *value = main.findByViewKey(u"member-elapsed-value"_qs);
        QTRY_COMPARE(value->property("text").toString(), u"약 1분 미만"_qs);
        // Rows place their children when the scene is next drawn; a picture draws it now,
        // so the places read below are the ones the member sees.
        main.window()->grabWindow();
        QQuickItem *row = itemOf(main.findByViewKey(u"member-elapsed-row"_qs));
        QQuickItem *label = nullptr;
        for (QQuickItem *child : row->childItems()) {
            if (child->property("text").toString() == u"접속후 경과"_qs)
                label = child;
        }
        QVERIFY(label);
        const QRectF labelRect = sceneRectOf(label);
        const QRectF valueRect = sceneRectOf(itemOf(value));
        const QRectF labelInk(labelRect.topLeft(), QSizeF(label->property("implicitWidth").toReal(),
                                                          labelRect.height()));
        QVERIFY2(!labelInk.intersects(valueRect), qPrintable(u"%1,%2 %3,%4"_qs.arg(labelInk.right())
                                                                 .arg(labelInk.bottom())
                                                                 .arg(valueRect.left())
                                                                 .arg(valueRect.top())));
        QVERIFY(sceneRectOf(itemOf(main.findByViewKey(u"member"_qs))).contains(valueRect));
        saveScreenshot(main.window(), u"connected.png"_qs);
        stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestSessionScreens)
#include "tst_sessionscreens.moc"
