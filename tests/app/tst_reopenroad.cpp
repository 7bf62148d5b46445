#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/exitconfirmationbinding.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

QString shownToasts(LauncherController *controller)
{
    return toastTexts(controller).join(u" / "_qs);
}

bool toastShows(LauncherController *controller, const QString &text)
{
    return toastTexts(controller).contains(text);
}

// The closes of the remote window the launcher noticed since the ledger's entry `from`.
int closesNoticedSince(qint64 from)
{
    int closes = 0;
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from && event.category == u"REMOTE_CLOSE" &&
            event.title.startsWith(u"원격 화면 닫힘 감지"_qs))
            ++closes;
    }
    return closes;
}

} // namespace

// The member closes the remote window while billing runs and opens it again from the
// notice, through the real window against the stand-in service and connector.
class TestReopenRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    void useScenario(const QStringList &steps)
    {
        m_connector->useScenario(steps.join(u'\n').toUtf8());
    }

    const StandinSeatSession *onlySession() const { return m_service->onlySeatSession(); }

    // Connects in `mode`, waits for billing, then lets the member close the remote window
    // and waits for the notice.
    void closeWhileBilling(const LoadedMainWindow &main, int mode)
    {
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        if (QTest::currentTestFailed())
            return;
        controller->chooseGameMode(mode);
        QCOMPARE(controller->gameMode(), mode);
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->billedTime().stopwatch.isValid(), 15000);
        const StandinSeatSession *session = onlySession();
        QVERIFY(session);
        QVERIFY(m_service->state().isBilling(*session));

        m_connector->cueWindowClose();
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"detached-notice-header"_qs)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-notice-value-현재 상태"_qs),
                                  u"서버 과금 계속 진행 중"_qs, 10000);
        QTRY_VERIFY(
            main.findByViewKey(u"detached-reopen-button"_qs)->property("hasAction").toBool());
        // The member's billed clock keeps counting while the window is closed.
        QVERIFY(controller->seat()->billedTime().stopwatch.isValid());
    }

    // The viewer states of the heartbeats the service received after the first `skip`.
    QStringList viewerStatesAfter(qsizetype skip) const
    {
        QStringList states;
        const QList<StandinRequest> beats = m_service->requestsOf(u"heartbeat"_qs);
        for (qsizetype i = skip; i < beats.size(); ++i)
            states << beats.at(i).value(u"viewer_state"_qs).value_or(QString());
        return states;
    }

    // The stand-in connector's own stream log, as the connector of the run wrote it.
    QByteArray connectorStreamLog() const
    {
        QFile log(m_connector->filePath(u"stremlog.txt"_qs));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    void pressReopen(const LoadedMainWindow &main)
    {
        click(itemOf(main.findByViewKey(u"detached-reopen-button"_qs)));
    }

    void verifySessionLiveAndBilling()
    {
        const StandinSeatSession *session = onlySession();
        QVERIFY(session);
        QVERIFY(!session->ended);
        QCOMPARE(session->endRequests, 0);
        QVERIFY(m_service->state().isBilling(*session));
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        timings().watchdogConnectLimit = 10000ms;
        timings().viewerCommandWait = 1500ms;
        timings().viewerGracefulExitWait = 600ms;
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

    // A viewer of mode 21 outlives its window and is shown again in place; one that will
    // not show again ends in order and the seat gets one new connector; in a direct mode
    // the viewer went with its window and the same seat gets a new connector under the
    // reopen's own watchdog.
    void reopenBringsTheStreamBack_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("viewerAnswers");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("viewer stays, mode 21") << 21 << QStringList() << true;
        QTest::newRow("viewer refuses the restore, mode 21")
            << 21 << QStringList{u"answer RESTORE BUSY window is locked"_qs} << false;
        QTest::newRow("direct, mode 11") << 11 << QStringList() << false;
    }

    void reopenBringsTheStreamBack()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, viewerAnswers);
        QFETCH(bool, inPlace);
        useScenario(viewerAnswers + QStringList{u"preset member-closes-window"_qs});
        const qint64 from = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        closeWhileBilling(main, mode);
        if (QTest::currentTestFailed())
            return;
        LauncherController *controller = controllerOf(main);
        QCOMPARE(
            main.findByViewKey(u"detached-usage-orbit-opacity"_qs)->property("opacity").toReal(),
            1.0);
        verifySessionLiveAndBilling();
        saveScreenshot(main.window(), u"remote-closed-"_qs + QString::number(mode) + u".png"_qs);

        QPointer<QProcess> keptViewer = m_connector->engine()->process();
        QCOMPARE(keptViewer != nullptr, mode == 21);
        const int attemptBefore = controller->seat()->connectionScreen().attempt;

        pressReopen(main);
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(main.findByViewKey(u"detached-notice-header"_qs)), 10000);
        if (!inPlace) {
            QCOMPARE(controller->seat()->connectionScreen().progressLimitSeconds, 15);
            QCOMPARE(controller->seat()->connectionScreen().attempt, attemptBefore + 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().connected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  10000);
        QVERIFY(m_connector->engine()->process());
        if (!inPlace)
            QVERIFY(m_connector->engine()->process() != keptViewer.data());
        if (inPlace) {
            QCOMPARE(m_connector->engine()->process(), keptViewer.data());
            QCOMPARE(controller->seat()->connectionScreen().statusText,
                     u"기존 GFE 연결의 원격 화면을 다시 열었습니다."_qs);
            QCOMPARE(controller->seat()->connectionScreen().attempt, attemptBefore);
            QVERIFY(!m_connector->engine()->gfeViewerClosed());
        }
        QVERIFY(!controller->seat()->isConnecting());
        QCOMPARE(onlySession()->reopenChecks, 1);
        QCOMPARE(m_service->state().seatSessions().size(), 1);

        // The member closed the window once, and the viewer streams again: the launcher
        // noticed one close, the notice stays down, and once the picture is confirmed the
        // service hears "streaming" and never "detached" again.
        const qsizetype beatsBefore = m_service->requestsOf(u"heartbeat"_qs).size();
        QTRY_VERIFY_WITH_TIMEOUT(viewerStatesAfter(beatsBefore).count(u"streaming"_qs) >= 3, 15000);
        QVERIFY2(!viewerStatesAfter(beatsBefore).contains(u"detached"_qs),
                 qPrintable(viewerStatesAfter(beatsBefore).join(u' ')));
        QCOMPARE(viewerStatesAfter(beatsBefore).constLast(), u"streaming"_qs);
        if (inPlace)
            QCOMPARE(viewerStatesAfter(beatsBefore).count(u"streaming"_qs),
                     viewerStatesAfter(beatsBefore).size());
        QCOMPARE(closesNoticedSince(from), 1);
        QVERIFY(!isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        QCOMPARE(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs);
        if (inPlace)
            QCOMPARE(connectorStreamLog().count("Window close event"), 1);
        verifySessionLiveAndBilling();
        stopConnector(controller, m_connector->engine());
    }

    // The member closes the restored window again while the service is still asked to
    // take the picture back: that close's notice stands with its buttons, and the service
    // hears that the viewer is detached.
    void closeDuringTheRestoreKeepsTheNotice()
    {
        useScenario({u"close-after-restore 200"_qs, u"preset member-closes-window"_qs});
        const qint64 from = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        closeWhileBilling(main, 21);
        if (QTest::currentTestFailed())
            return;
        LauncherController *controller = controllerOf(main);
        StandinFault slowReady;
        slowReady.delay = 1500ms;
        slowReady.times = 1;
        m_service->setFault(u"api_session.php:ready"_qs, slowReady);

        pressReopen(main);
        QTRY_COMPARE_WITH_TIMEOUT(closesNoticedSince(from), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->seat()->isConnecting(), 10000);
        QTRY_VERIFY(!controller->isBusy());
        // Past the answer of the ready: the notice is what the member sees, and it can be
        // used.
        QTest::qWait(300);
        QVERIFY(isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"connection-progress-pane"_qs)));
        QVERIFY(!controller->seat()->connectionScreen().connected);
        QTRY_VERIFY(
            main.findByViewKey(u"detached-reopen-button"_qs)->property("hasAction").toBool());
        QVERIFY(main.findByViewKey(u"detached-logout-button"_qs)->property("hasAction").toBool());
        const qsizetype beatsBefore = m_service->requestsOf(u"heartbeat"_qs).size();
        QTRY_VERIFY_WITH_TIMEOUT(viewerStatesAfter(beatsBefore).size() >= 2, 10000);
        QCOMPARE(viewerStatesAfter(beatsBefore).constLast(), u"detached"_qs);
        QCOMPARE(connectorStreamLog().count("Window close event"), 2);
        verifySessionLiveAndBilling();
        stopConnector(controller, m_connector->engine());
    }

    // Program exit 1 from the notice ends the session on the service as a program-exit
    // intent, and then closes the launcher. While its end is on its way it holds the busy
    // lock: nothing reopens a viewer for the seat being ended.
    void exitFromNoticeEndsTheSession()
    {
        useScenario({u"preset member-closes-window"_qs});
        LoadedMainWindow main;
        QVERIFY(main.window());
        closeWhileBilling(main, 21);
        if (QTest::currentTestFailed())
            return;
        LauncherController *controller = controllerOf(main);
        int exits = 0;
        controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
        QObject *exitButton = main.findByViewKey(u"detached-logout-button"_qs);
        QVERIFY(exitButton->property("hasAction").toBool());

        click(itemOf(exitButton));
        // It asks first, as every program exit 1 does.
        QTRY_VERIFY(controller->exitConfirmation()->isOpen());
        QCOMPARE(controller->exitConfirmation()->view().title, u"프로그램 종료①"_qs);
        QVERIFY(!onlySession()->ended);
        QObject *yes = main.findByViewKey(u"connection-end-yes-button"_qs);
        QTRY_VERIFY(yes && isShown(yes));
        // The service holds its answer a moment.
        StandinFault slowEnd;
        slowEnd.delay = 800ms;
        slowEnd.times = 1;
        m_service->setFault(u"api_session.php:end"_qs, slowEnd);
        click(itemOf(yes));
        QTRY_COMPARE_WITH_TIMEOUT(onlySession()->endRequests, 1, 5000);
        QVERIFY(exits == 0 && controller->isBusy());
        QVERIFY(!main.findByViewKey(u"detached-reopen-button"_qs)->property("hasAction").toBool());
        controller->remoteScreen()->reopen();
        QTRY_VERIFY_WITH_TIMEOUT(onlySession()->ended, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        const StandinSeatSession *session = onlySession();
        QCOMPARE(session->endRequests, 1);
        QCOMPARE(session->endKind, u"normal"_qs);
        QVERIFY(session->endedByProgramExit);
        QCOMPARE(session->reopenChecks, 0);
        QVERIFY(!m_connector->engine()->process());
    }

    // A seat the service will not reopen keeps the notice and starts nothing; a second
    // press right after it is only told to wait and asks the service nothing.
    void refusedReopenAndSecondPress()
    {
        useScenario({u"preset member-closes-window"_qs});
        LoadedMainWindow main;
        QVERIFY(main.window());
        closeWhileBilling(main, 11);
        if (QTest::currentTestFailed())
            return;
        LauncherController *controller = controllerOf(main);
        QTRY_VERIFY(!m_connector->engine()->process());
        m_service->onlySeatSession()->reopenRefused = true;

        pressReopen(main);
        QTRY_VERIFY2_WITH_TIMEOUT(
            toastShows(controller,
                       u"좌석 온라인 · 동일 PC 재열기 가능. 잠시 후 상태를 다시 확인해 주세요."_qs),
            qPrintable(shownToasts(controller)), 5000);
        QTRY_VERIFY(!controller->isBusy());
        QCOMPARE(onlySession()->reopenChecks, 1);
        QVERIFY(!m_connector->engine()->process());
        QVERIFY(isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        QVERIFY(!controller->seat()->isConnecting());

        pressReopen(main);
        QTRY_VERIFY(
            toastShows(controller, u"재열기 요청을 처리했습니다. 잠시 후 다시 눌러 주세요."_qs));
        QTest::qWait(300);
        QCOMPARE(onlySession()->reopenChecks, 1);
        QVERIFY(!m_connector->engine()->process());
        QVERIFY(isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        verifySessionLiveAndBilling();
    }

    // A kept viewer that refuses to show again and then does not end after acknowledging
    // its graceful exit is left running, the seat is not paired again, and the screen
    // shows 4402.
    void viewerThatWillNotEndBlocksTheRelaunch()
    {
        QStringList steps{u"answer RESTORE BUSY window is locked"_qs,
                          u"keep-running-after-exit"_qs};
        steps << u"preset member-closes-window"_qs;
        useScenario(steps);
        LoadedMainWindow main;
        QVERIFY(main.window());
        closeWhileBilling(main, 21);
        if (QTest::currentTestFailed())
            return;
        LauncherController *controller = controllerOf(main);
        QPointer<QProcess> keptViewer = m_connector->engine()->process();
        QVERIFY(keptViewer);

        pressReopen(main);
        QTRY_COMPARE_WITH_TIMEOUT(controller->seat()->connectionScreen().errorCode, 4402, 10000);
        QTRY_VERIFY(!controller->isBusy());
        const ConnectionScreenState &screen = controller->seat()->connectionScreen();
        QCOMPARE(screen.errorMessage,
                 u"GFE 정상 종료 응답 뒤 프로세스가 4초 안에 종료되지 않았습니다."_qs);
        QCOMPARE(screen.statusText,
                 u"기존 GFE 연결을 안전하게 정리하지 못해 재실행하지 않았습니다."_qs);
        QVERIFY(toastShows(controller, screen.errorMessage));
        QVERIFY(isShown(main.findByViewKey(u"detached-notice-header"_qs)));
        QTest::qWait(500);
        // The same viewer, still running, and no second one.
        QVERIFY(keptViewer && keptViewer->state() == QProcess::Running);
        QCOMPARE(m_connector->engine()->process(), keptViewer.data());
        QVERIFY(!controller->seat()->isConnecting());
        verifySessionLiveAndBilling();
        stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestReopenRoad)
#include "tst_reopenroad.moc"
