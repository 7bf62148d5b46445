#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/parkingbinding.h"
#include "continuity/recoverystore.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "scopeduserfolder.h"
#include "seat/seatsession.h"
#include "seat/sessionengineevents.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "standinparkhandlers.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Set in a launcher process that a test starts: "exit" parks and lets the process end,
// "prepare" and "commit" park and wait to be killed at that step.
const char parkingLauncherEnvironment[] = "KAVNIR_TEST_PARKING_LAUNCHER";

bool inParkingLauncher()
{
    return qEnvironmentVariableIsSet(parkingLauncherEnvironment);
}

ParkedTicketArtifactRead storedTicket()
{
    return readParkedArtifact(openRecoveryStore());
}

std::optional<ParkedSessionTicketState> storedState()
{
    const ParkedTicketArtifactRead read = storedTicket();
    return read.record ? std::optional(read.record->state) : std::nullopt;
}

bool toastShown(LauncherController *controller, const QString &part)
{
    return !toastTexts(controller).filter(part).isEmpty();
}

std::optional<SessionEvent> entrySince(qint64 from, const QString &title)
{
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from && event.title == title)
            return event;
    }
    return std::nullopt;
}

// The exit buttons of the screen the member is on, pressed and answered with yes.
void pressExit(const LoadedMainWindow &main, const char *method)
{
    const QString name = QString::fromLatin1(method);
    QString button;
    QString yes = u"park-exit-yes-button"_qs;
    if (name == u"parkExitFromLobby") {
        button = u"parked-lobby-park-exit-button"_qs;
    } else if (name == u"endParkedSessionFromLobby") {
        button = u"parked-lobby-full-exit-button"_qs;
        yes = u"connection-end-yes-button"_qs;
    } else {
        // The remote-screen-closed notice lies over the connected screen when it shows.
        QObject *notice = main.findByViewKey(u"detached-park-exit-button"_qs);
        button = notice && isShown(notice) ? u"detached-park-exit-button"_qs
                                           : u"connected-park-exit-button"_qs;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(isShown(main.findByViewKey(button)), qPrintable(button), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(itemOf(main.findByViewKey(button))->isEnabled(), qPrintable(button),
                              5000);
    click(itemOf(main.findByViewKey(button)));
    QTRY_VERIFY2_WITH_TIMEOUT(isShown(main.findByViewKey(yes)), qPrintable(yes), 5000);
    click(itemOf(main.findByViewKey(yes)));
}

} // namespace

// Program exit 2 and the resume of the kept seat, through the real window, the stand-in
// service and the real stand-in connector, with one user folder across two windows.
class TestParkRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;
    std::optional<ScopedUserFolder> m_userFolder;

    // Logs in, connects and waits until the service bills the seat and offers the park.
    void reachParkableBilling(const LoadedMainWindow &main)
    {
        reachBilling(main, m_connector->engine());
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(controllerOf(main)->parking()->isParkOffered(), 5000);
    }

    StandinParkRecord *record(const QString &sessionKey)
    {
        return m_service->parkBook()->recordOfSession(sessionKey);
    }

    const StandinSeatSession *seatSession(const QString &sessionKey)
    {
        return m_service->state().seatSession(sessionKey);
    }

    // The window's program exits are counted instead of ending this process; then it
    // bills like reachParkableBilling.
    LauncherController *billCountingExits(const LoadedMainWindow &main, int &exits)
    {
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
        reachParkableBilling(main);
        return controller;
    }

    // The park's commit either reaches the service and is answered only after the launcher
    // is gone, or is refused with a code that leaves the park prepared.
    void holdParkCommit(bool commitDone, std::chrono::milliseconds answerDelay)
    {
        if (commitDone) {
            StandinFault late;
            late.delay = answerDelay;
            late.times = 1;
            m_service->setFault(u"api_session.php:park_commit"_qs, late);
        } else {
            m_service->state().refuseNext(u"park_commit"_qs, u"PARK_COMMIT_BUSY"_qs);
        }
    }

    // The closed screen's first refresh has answered, so the seat offers the park as on
    // the connected screen; the park is asked for, and before the member says yes another
    // refresh of the closed screen goes out, held at the service, and takes those facts
    // back until it answers. The heartbeats stand still meanwhile so that the held answer
    // is the refresh's.
    void answerYesWhileTheClosedScreenRefreshes(const LoadedMainWindow &main,
                                                LauncherController *controller)
    {
        SeatSession *seat = controller->seat();
        const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(!seat->currentSession().detachedSync, 10000);
        seat->cancelHeartbeatTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!seat->heartbeat().flight.isInFlight(), 10000);
        QVERIFY(session->billing);
        QCOMPARE(session->seatHealth, u"alive"_qs);

        press(main, u"detached-park-exit-button"_qs);
        const QString yes = u"park-exit-yes-button"_qs;
        QTRY_VERIFY2_WITH_TIMEOUT(isShown(main.findByViewKey(yes)), qPrintable(yes), 5000);
        StandinFault held;
        held.delay = 1000ms;
        held.times = 1;
        m_service->setFault(u"api_session.php:heartbeat"_qs, held);
        runDetached(syncDetachedStateOnce(seat, session), lcSeat, "closed-screen refresh");
        QVERIFY(!session->billing);
        click(itemOf(main.findByViewKey(yes)));
    }

    // With no launcher attached the service goes on billing the seat.
    void verifyBilledWithoutLauncher(const QString &sessionKey)
    {
        const qint64 billedBefore = m_service->state().billedSeconds(*seatSession(sessionKey));
        QTest::qWait(1100);
        QVERIFY(!seatSession(sessionKey)->ended);
        QVERIFY(m_service->state().isBilling(*seatSession(sessionKey)));
        QVERIFY(m_service->state().billedSeconds(*seatSession(sessionKey)) > billedBefore);
    }

    // A park its launcher left half done: a new window's login commits it again with the
    // same key, and the seat is a kept seat that the ticket on disk knows.
    void verifyParkSettledAtTheNextLogin(const QString &sessionKey)
    {
        forgetLoginFields();
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInToTheKeptSeat(main);
        if (QTest::currentTestFailed())
            return;
        const QList<StandinRequest> commits = m_service->requestsOf(u"park_commit"_qs);
        QCOMPARE(commits.size(), 2);
        QCOMPARE(commits.at(0).value(u"event_key"_qs), commits.at(1).value(u"event_key"_qs));
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::parked));
        QCOMPARE(record(sessionKey)->stage, StandinParkRecord::Stage::parked);
        QVERIFY(!seatSession(sessionKey)->ended);
        QVERIFY(controllerOf(main)->parking()->hasTicket());
    }

    // The remote-connect button resumed the kept seat: the picture is online on it.
    void verifyResumedOnline(const LoadedMainWindow &main, const QString &sessionKey)
    {
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QCOMPARE(*controllerOf(main)->seat()->currentSession().session->sessionKey, sessionKey);
        saveScreenshot(main.window(), u"resumed.png"_qs);
    }

    // Parks a billed seat from a window of its own, which then goes away.
    void parkInAWindow(QString &sessionKey, QString &token)
    {
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = billCountingExits(main, exits);
        sessionKey = *controller->seat()->currentSession().session->sessionKey;
        pressExit(main, "parkAndExit");
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        token = storedTicket().record->resumeToken;
        // The next window meets the login form as the first did.
        forgetLoginFields();
    }

    // A second window that logged in and shows the kept seat.
    void logInToTheKeptSeat(const LoadedMainWindow &main)
    {
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isParkedConfirmed(), 10000);
        saveScreenshot(main.window(), u"parked-lobby.png"_qs);
    }

    // Logs in to the kept seat and presses the remote-connect button, which resumes it.
    void askToResume(const LoadedMainWindow &main)
    {
        logInToTheKeptSeat(main);
        if (QTest::currentTestFailed())
            return;
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
    }

    // Starts this test program as a launcher process that parks its billed seat.
    void startParkingLauncher(QProcess &launcher, const QString &mode)
    {
        startTestProcess(launcher, parkingLauncherEnvironment, mode, u"parkingLauncher"_qs);
    }

    // A new window logs in and resumes the kept seat with a connector whose picture
    // shows but is never confirmed, so the park is not cleared and the ticket stays
    // `resuming`; the window's exits are counted in `exits`.
    LauncherController *resumeWithoutConfirmation(const LoadedMainWindow &main, int &exits,
                                                  const QByteArray &afterTheFrame = "hang\n")
    {
        m_connector->useScenario("out KAVNIR_EVENT:PROCESS_READY\n"
                                 "write zzzstart.txt started\n"
                                 "out KAVNIR_EVENT:FIRST_FRAME\n" +
                                 afterTheFrame);
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
        askToResume(main);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().connected, 15000);
            QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::resuming));
            QVERIFY(controller->parking()->hasTicket());
        }();
        return controller;
    }

    QString onlySessionKey()
    {
        const StandinSeatSession *session = m_service->onlySeatSession();
        return session ? session->sessionKey : QString();
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        timings().watchdogResumeLimit = 8000ms;
        timings().parkPrepareRetryPause = 300ms;
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        if (inParkingLauncher())
            return; // it talks to its parent's stand-in, in its parent's user folder
        m_service =
            std::make_unique<StandinFixture>(demoState(), StandinPart::seat | StandinPart::parking);
        // One billed minute a real second: a wait of a second shows the seat billing on, and
        // the member's 600 minutes outlast the slowest run, where a faster clock once ran
        // them out between a refused park and its retry.
        m_service->state().setMinutesPerSecond(1.0);
        // The recovery store of this test alone: the member's user folder.
        m_userFolder.emplace();
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        if (!m_userFolder)
            return;
        m_userFolder.reset();
        m_timings.reset();
    }

    // The launcher process the next tests start: it bills, presses program exit 2 and
    // answers yes. Its process ends the way the launcher ends it, or it is killed.
    void parkingLauncher()
    {
        if (!inParkingLauncher())
            QSKIP("runs only in the launcher process a test starts");
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        // The ledger has been flushed when the launcher asks for its exit.
        controller->sessionEnd()->setProcessExit([](int code) { std::_Exit(code); });
        reachParkableBilling(main);
        pressExit(main, "parkAndExit");
        QTest::qWait(60000);
        QFAIL("the launcher should have ended or been killed");
    }

    // Program exit 2 in a launcher process of its own: the process ends with code 0 and
    // the seat stays parked and billing; the next process resumes the same seat.
    void parkedSeatOutlivesItsLauncherProcess()
    {
        if (inParkingLauncher())
            QSKIP("only the parking launcher's own test runs in its process");
        QProcess launcher;
        startParkingLauncher(launcher, u"exit"_qs);
        // The stand-in answers it from this process's event loop, so no blocking wait.
        QTRY_COMPARE_WITH_TIMEOUT(launcher.state(), QProcess::NotRunning, 60000);
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);

        const QString sessionKey = onlySessionKey();
        QVERIFY(!sessionKey.isEmpty());
        const ParkedTicketArtifactRead stored = storedTicket();
        QCOMPARE(stored.status, ParkedSessionArtifactStatus::valid);
        QCOMPARE(stored.record->state, ParkedSessionTicketState::parked);
        QCOMPARE(stored.record->sessionKey, sessionKey);
        const QString firstToken = stored.record->resumeToken;
        QCOMPARE(record(sessionKey)->stage, StandinParkRecord::Stage::parked);
        verifyBilledWithoutLauncher(sessionKey);

        forgetLoginFields();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        askToResume(main);
        if (QTest::currentTestFailed())
            return;
        verifyResumedOnline(main, sessionKey);
        QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
        QCOMPARE(record(sessionKey)->resumes, 1);
        QVERIFY(record(sessionKey)->resumeToken != firstToken);
        QCOMPARE(m_service->requestsOf(u"resume"_qs).constFirst().value(u"resume_token"_qs),
                 std::optional(firstToken));
        QVERIFY(!seatSession(sessionKey)->ended);
        stopConnector(controller, m_connector->engine());
    }

    // A launcher process killed after the park's prepare, or after its commit but before
    // its ticket says so: the next login settles it into a parked seat that a ticket
    // knows, never a billed seat that none does.
    void launcherKilledDuringParkIsSettledAfterLogin_data()
    {
        QTest::addColumn<bool>("commitDone");
        QTest::newRow("killed after the prepare") << false;
        QTest::newRow("killed after the commit") << true;
    }

    void launcherKilledDuringParkIsSettledAfterLogin()
    {
        if (inParkingLauncher())
            QSKIP("only the parking launcher's own test runs in its process");
        QFETCH(bool, commitDone);
        holdParkCommit(commitDone, 60s);
        QProcess launcher;
        startParkingLauncher(launcher, commitDone ? u"commit"_qs : u"prepare"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"park_commit"_qs).size(), 1, 60000);
        const QString sessionKey = onlySessionKey();
        QVERIFY(!sessionKey.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(record(sessionKey)->stage,
                                  commitDone ? StandinParkRecord::Stage::parked
                                             : StandinParkRecord::Stage::prepared,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(storedState(), std::optional(ParkedSessionTicketState::prepared),
                                  10000);
        killProcess(launcher);
        if (QTest::currentTestFailed())
            return;
        m_service->clearFaults();
        QVERIFY(m_service->state().isBilling(*seatSession(sessionKey)));
        verifyParkSettledAtTheNextLogin(sessionKey);
    }

    // Program exit 2 keeps the seat billing with its ticket on disk; a new window logs
    // in, shows the kept seat and resumes the same seat with a rotated token.
    void parkedSeatIsResumedInANewWindow()
    {
        if (inParkingLauncher())
            QSKIP("only the parking launcher's own test runs in its process");
        QString sessionKey;
        QString firstToken;
        int exits = 0;
        {
            LoadedMainWindow main;
            QVERIFY(main.window());
            LauncherController *controller = controllerOf(main);
            controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
            reachParkableBilling(main);
            sessionKey = *controller->seat()->currentSession().session->sessionKey;

            // What is on disk at the moment the window goes away.
            std::optional<ParkedSessionTicketState> atHide;
            bool hidden = false;
            QObject::connect(main.window(), &QWindow::visibleChanged, main.window(),
                             [&](bool visible) {
                                 if (!visible && !hidden) {
                                     hidden = true;
                                     atHide = storedState();
                                 }
                             });
            pressExit(main, "parkAndExit");
            QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
            QVERIFY(hidden);
            QCOMPARE(atHide, std::optional(ParkedSessionTicketState::parked));
            QVERIFY(!m_connector->engine()->process());

            const ParkedTicketArtifactRead stored = storedTicket();
            QCOMPARE(stored.status, ParkedSessionArtifactStatus::valid);
            QCOMPARE(stored.record->sessionKey, sessionKey);
            QCOMPARE(stored.record->userId, u"demo1234"_qs);
            firstToken = stored.record->resumeToken;
            QVERIFY(record(sessionKey));
            QCOMPARE(record(sessionKey)->stage, StandinParkRecord::Stage::parked);
            QCOMPARE(record(sessionKey)->resumeToken, firstToken);
            QCOMPARE(record(sessionKey)->intentId, stored.record->intentId);
        }

        verifyBilledWithoutLauncher(sessionKey);

        forgetLoginFields();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
        QVERIFY(controller->parking()->hasTicket());
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isParkedConfirmed(), 10000);
        QCOMPARE(controller->parking()->statusMessage(),
                 u"사용하던 원격 PC가 계속 가동 중입니다.\n이용시간도 계속 차감됩니다."_qs);
        QCOMPARE(m_service->requestsOf(u"resume_probe"_qs).size(), 1);
        QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
        // The account card agrees with the headline: the kept seat's minutes as the check
        // found them (the seat billed on since the login's figure), and running.
        const qint64 checked = controller->member().remainingMinutes;
        QVERIFY2(checked < 600, qPrintable(QString::number(checked)));
        QTRY_COMPARE(textOf(main, u"member-remaining-value"_qs),
                     QString::number(checked) + u"분"_qs);
        QCOMPARE(textOf(main, u"member-elapsed-value"_qs), u"보존 중"_qs);
        QCOMPARE(textOf(main, u"member-clock-note"_qs),
                 u"보존 중인 원격 PC에서 이용시간이 계속 차감되고 있습니다."_qs);
        // The card fades in after the login and shows once its first frame is drawn.
        QTRY_VERIFY(isShown(main.findByViewKey(u"member-clock-note"_qs)));

        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"resume"_qs).size(), 1, 10000);
        QCOMPARE(m_service->requestsOf(u"resume"_qs).constFirst().value(u"resume_token"_qs),
                 std::optional(firstToken));
        verifyResumedOnline(main, sessionKey);
        QCOMPARE(record(sessionKey)->resumes, 1);
        QVERIFY(record(sessionKey)->resumeToken != firstToken);
        QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
        QVERIFY(!seatSession(sessionKey)->ended);

        // The ready carries the resume's key; the service clears the park and the ticket
        // is removed.
        QTRY_COMPARE_WITH_TIMEOUT(record(sessionKey)->stage, StandinParkRecord::Stage::cleared,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(storedTicket().status, ParkedSessionArtifactStatus::absent,
                                  10000);
        QVERIFY(!controller->parking()->hasTicket());
        QCOMPARE(exits, 1);
        stopConnector(controller, m_connector->engine());
    }

    // A park refused while the seat's app context is set up is asked three times, a
    // pause apart, and then fails with its code; the launcher stays with a draft.
    void prepareRetriesOnlyItsCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("prepares");
        QTest::newRow("auth required") << u"APP_CONTEXT_AUTH_REQUIRED"_qs << 3;
        QTest::newRow("other refusal") << u"PARK_NOT_ALLOWED"_qs << 1;
    }

    void prepareRetriesOnlyItsCodes()
    {
        QFETCH(QString, code);
        QFETCH(int, prepares);
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = billCountingExits(main, exits);
        m_service->state().refuseNext(u"park_prepare"_qs, code, 3);

        QElapsedTimer clock;
        clock.start();
        pressExit(main, "parkAndExit");
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(controller, u"["_qs + code + u"] "_qs), 10000);
        QCOMPARE(m_service->requestsOf(u"park_prepare"_qs).size(), prepares);
        QVERIFY(clock.elapsed() >= (prepares - 1) * 300);
        QVERIFY(m_service->requestsOf(u"park_commit"_qs).isEmpty());
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::draft));
        QCOMPARE(exits, 0);
        QVERIFY(m_connector->engine()->process());
        QVERIFY(!controller->continuity().parkPreparationRunning);
        stopConnector(controller, m_connector->engine());
    }

    // A refused commit leaves the stream closed and the prepared ticket; program exit 2
    // again sends no second prepare and the same commit key, also when a refresh of the
    // closed screen goes out while its question is open.
    void retryAfterARefusedCommitReusesThePreparedTicket_data()
    {
        QTest::addColumn<bool>("refreshUnderTheQuestion");
        QTest::newRow("pressed at once") << false;
        QTest::newRow("refresh under the question") << true;
    }

    void retryAfterARefusedCommitReusesThePreparedTicket()
    {
        QFETCH(bool, refreshUnderTheQuestion);
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = billCountingExits(main, exits);
        m_service->state().refuseNext(u"park_commit"_qs, u"PARK_COMMIT_BUSY"_qs);

        pressExit(main, "parkAndExit");
        QTRY_VERIFY_WITH_TIMEOUT(
            toastShown(controller,
                       u"보존 확정 응답을 받지 못했습니다. 프로그램은 종료하지 않았습니다."_qs),
            10000);
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::prepared));
        QVERIFY(controller->seat()->connectionScreen().remoteClosedNotice);
        QVERIFY(!m_connector->engine()->process());
        QCOMPARE(exits, 0);

        QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isParkOffered(), 5000);
        if (refreshUnderTheQuestion)
            answerYesWhileTheClosedScreenRefreshes(main, controller);
        else
            pressExit(main, "parkAndExit");
        if (QTest::currentTestFailed())
            return;
        // What the launcher said instead of leaving tells why it stayed.
        QTRY_VERIFY2_WITH_TIMEOUT(
            exits == 1,
            qPrintable(toastTexts(controller).join(u" | "_qs) + u" question open: "_qs +
                       QString::number(isShown(main.findByViewKey(u"park-exit-yes-button"_qs))) +
                       u" offered: "_qs + QString::number(controller->parking()->isParkOffered())),
            10000);
        QCOMPARE(m_service->requestsOf(u"park_prepare"_qs).size(), 1);
        const QList<StandinRequest> commits = m_service->requestsOf(u"park_commit"_qs);
        QCOMPARE(commits.size(), 2);
        QCOMPARE(commits.at(0).value(u"event_key"_qs), commits.at(1).value(u"event_key"_qs));
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::parked));
    }

    // A kept seat the service let go of is forgotten at the next login; a refusal that is
    // not a gone code keeps the ticket.
    void goneCodesRemoveTheTicket_data()
    {
        QTest::addColumn<QString>("probeCode");
        QTest::addColumn<bool>("kept");
        QTest::newRow("expired") << u"PARK_EXPIRED"_qs << false;
        QTest::newRow("expired in lower case") << u"park_expired"_qs << true;
        QTest::newRow("network busy") << u"SERVER_BUSY"_qs << true;
    }

    void goneCodesRemoveTheTicket()
    {
        QFETCH(QString, probeCode);
        QFETCH(bool, kept);
        int exits = 0;
        {
            LoadedMainWindow main;
            QVERIFY(main.window());
            billCountingExits(main, exits);
            pressExit(main, "parkAndExit");
            QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        }
        m_service->state().refuseNext(u"resume_probe"_qs, probeCode);
        forgetLoginFields();
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"resume_probe"_qs).size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->parking()->isChecking(), 10000);
        QVERIFY(!controller->parking()->isParkedConfirmed());
        QCOMPARE(controller->parking()->hasTicket(), kept);
        QCOMPARE(storedTicket().status,
                 kept ? ParkedSessionArtifactStatus::valid : ParkedSessionArtifactStatus::absent);
        QCOMPARE(controller->seat()->connectBlockers().parkedTicketHeld, kept);
    }
    // A rotated token of the wrong form is refused and the old one kept with the
    // resume's key; the next login offers the safe recovery without a probe, and the
    // recovery sends the same key.
    void badRotatedTokenKeepsTheOldTokenAndTheKey()
    {
        QString sessionKey;
        QString firstToken;
        parkInAWindow(sessionKey, firstToken);
        if (QTest::currentTestFailed())
            return;
        m_service->parkBook()->rotatedTokenLength = 63;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        askToResume(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(
            toastShown(controller, u"복구 보안표 형식이 올바르지 않습니다."_qs), 10000);
        const QList<StandinRequest> first = m_service->requestsOf(u"resume"_qs);
        QCOMPARE(first.size(), 1);
        const QString eventKey = first.constFirst().value(u"event_key"_qs).value_or(QString());
        const ParkedTicketArtifactRead kept = storedTicket();
        QCOMPARE(kept.record->state, ParkedSessionTicketState::resuming);
        QCOMPARE(kept.record->resumeToken, firstToken);
        QCOMPARE(kept.record->resumeEventKey, eventKey);
        QVERIFY(!controller->seat()->hasSession());
        QVERIFY(!controller->seat()->isConnecting());
        QVERIFY(!controller->parking()->isResumeRunning());

        // The lobby checks again first: the kept key asks for the safe recovery, and no
        // probe goes out.
        m_service->parkBook()->rotatedTokenLength = 64;
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isRecovering(), 10000);
        QCOMPARE(controller->parking()->statusMessage(),
                 u"이전 재연결 응답을 안전하게 복구해야 합니다. 재연결 응답 안전 복구 버튼을 "
                 u"눌러 주세요."_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->parking()->isChecking(), 5000);
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"resume"_qs).size(), 2, 10000);
        QCOMPARE(m_service->requestsOf(u"resume"_qs).at(1).value(u"event_key"_qs),
                 std::optional(eventKey));
        QCOMPARE(m_service->requestsOf(u"resume_probe"_qs).size(), 1);
        verifyResumedOnline(main, sessionKey);
        stopConnector(controller, m_connector->engine());
    }

    // The service reopens the kept seat and rotates its token, but the seat data it sends
    // cannot be used: the new token goes into the ticket and the reopened seat is ended,
    // never left billing behind a token only the service knows. The next check finds it
    // ended with that token and lets the ticket go.
    void aResumeWithUnusableSeatDataKeepsTheNewTokenAndEndsTheSeat()
    {
        QString sessionKey;
        QString firstToken;
        parkInAWindow(sessionKey, firstToken);
        if (QTest::currentTestFailed())
            return;
        m_service->parkBook()->unusableReopenPayload = true;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        askToResume(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(seatSession(sessionKey)->ended, 10000);
        QCOMPARE(billingRecord(m_service->state(), sessionKey)->endKind, u"resume_cancel"_qs);
        QCOMPARE(record(sessionKey)->resumes, 1);
        const QString rotated = record(sessionKey)->resumeToken;
        QVERIFY(rotated != firstToken);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->parking()->isResumeRunning(), 10000);
        const ParkedTicketArtifactRead kept = storedTicket();
        QCOMPARE(kept.status, ParkedSessionArtifactStatus::valid);
        QCOMPARE(kept.record->state, ParkedSessionTicketState::resuming);
        QCOMPARE(kept.record->resumeToken, rotated);
        QCOMPARE(kept.record->sessionKey, sessionKey);
        QVERIFY(!controller->seat()->hasSession());
        QVERIFY(!m_connector->engine()->process());
        QVERIFY(controller->seat()->connectBlockers().recoveryCleanUpOutstanding);

        m_service->parkBook()->unusableReopenPayload = false;
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(storedTicket().status, ParkedSessionArtifactStatus::absent,
                                  10000);
        QCOMPARE(m_service->requestsOf(u"resume_probe"_qs).constLast().value(u"resume_token"_qs),
                 std::optional(rotated));
        QVERIFY(!controller->parking()->hasTicket());
        QCOMPARE(m_service->requestsOf(u"resume"_qs).size(), 1);
    }

    // An answer to a resume that was overtaken meanwhile is kept (its rotated token on
    // disk) and the seat it reopened is ended as a cancelled resume.
    void overtakenResumeIsSavedAndEnded()
    {
        QString sessionKey;
        QString firstToken;
        parkInAWindow(sessionKey, firstToken);
        if (QTest::currentTestFailed())
            return;
        StandinFault slow;
        slow.delay = 1500ms;
        slow.times = 1;
        m_service->setFault(u"api_session.php:resume"_qs, slow);
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        askToResume(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isResumeRunning(), 5000);
        // Whatever overtakes a resume raises its generation.
        controller->parking()->dropResumeInFlight();

        QTRY_VERIFY_WITH_TIMEOUT(seatSession(sessionKey)->ended, 10000);
        QCOMPARE(billingRecord(m_service->state(), sessionKey)->endKind, u"resume_cancel"_qs);
        const ParkedTicketArtifactRead kept = storedTicket();
        QCOMPARE(kept.record->state, ParkedSessionTicketState::resuming);
        QVERIFY(kept.record->resumeToken != firstToken);
        QCOMPARE(kept.record->resumeToken, record(sessionKey)->resumeToken);
        // The launcher hears the end confirmed, forgets the seat and keeps new seats
        // blocked until the ticket is checked again.
        QTRY_COMPARE_WITH_TIMEOUT(
            controller->parking()->statusMessage(),
            u"취소된 재연결 세션은 종료됐습니다. 복구 정보를 다시 확인해 주세요."_qs, 10000);
        QVERIFY(!controller->seat()->hasSession());
        QVERIFY(!m_connector->engine()->process());
        QVERIFY(controller->seat()->connectBlockers().recoveryCleanUpOutstanding);
        QVERIFY(controller->seat()->connectBlockers().parkedTicketHeld);
    }

    // A ticket file that cannot be read may be another seat's only key: the park is
    // refused and the file stays as it was.
    void unreadableTicketIsNeverOverwritten()
    {
        int exits = 0;
        LoadedMainWindow main;
        LauncherController *controller = billCountingExits(main, exits);
        const QString path = openRecoveryStore().parkedArtifactPath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a protected ticket");
        }
        pressExit(main, "parkAndExit");
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(controller, u"읽을 수 없어 보존할 수 없습니다"_qs),
                                 10000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a protected ticket"));
        QVERIFY(m_service->requestsOf(u"park_prepare"_qs).isEmpty());
        QCOMPARE(exits, 0);
        QVERIFY(m_connector->engine()->process());
        stopConnector(controller, m_connector->engine());
    }
    // The launcher goes away in the middle of a park, before its ticket says `parked`:
    // after the next login the seat is a kept seat again, never a billed seat that no
    // ticket knows.
    void interruptedParkIsFinishedAfterLogin_data()
    {
        QTest::addColumn<bool>("commitDone");
        QTest::newRow("gone after the prepare") << false;
        QTest::newRow("gone after the commit, before the ticket") << true;
    }

    void interruptedParkIsFinishedAfterLogin()
    {
        QFETCH(bool, commitDone);
        QString sessionKey;
        int exits = 0;
        {
            LoadedMainWindow main;
            LauncherController *controller = billCountingExits(main, exits);
            sessionKey = *controller->seat()->currentSession().session->sessionKey;
            holdParkCommit(commitDone, 3000ms);
            pressExit(main, "parkAndExit");
            QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"park_commit"_qs).size(), 1, 10000);
            QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::prepared));
            QCOMPARE(record(sessionKey)->stage, commitDone ? StandinParkRecord::Stage::parked
                                                           : StandinParkRecord::Stage::prepared);
            stopConnector(controller, m_connector->engine());
            // The window goes away with nothing after it run, as a killed process would.
        }
        QCOMPARE(exits, 0);
        QVERIFY(m_service->state().isBilling(*seatSession(sessionKey)));
        verifyParkSettledAtTheNextLogin(sessionKey);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_service->requestsOf(u"park_prepare"_qs).size(), 1);
    }
    // The parked lobby's program exit 2 sends nothing to the service and closes only the
    // launcher; its program exit 1 ends the kept seat and removes the ticket.
    void parkedLobbyExits_data()
    {
        QTest::addColumn<bool>("endSeat");
        QTest::newRow("program exit 2") << false;
        QTest::newRow("program exit 1") << true;
    }

    void parkedLobbyExits()
    {
        QFETCH(bool, endSeat);
        QString sessionKey;
        QString token;
        parkInAWindow(sessionKey, token);
        if (QTest::currentTestFailed())
            return;
        int exits = 0;
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
        logInToTheKeptSeat(main);
        if (QTest::currentTestFailed())
            return;
        const qsizetype requestsBefore = m_service->requests().size();

        pressExit(main, endSeat ? "endParkedSessionFromLobby" : "parkExitFromLobby");
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        if (!endSeat) {
            QCOMPARE(m_service->requests().size(), requestsBefore);
            QVERIFY(!seatSession(sessionKey)->ended);
            QVERIFY(m_service->state().isBilling(*seatSession(sessionKey)));
            QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::parked));
            return;
        }
        QVERIFY(seatSession(sessionKey)->ended);
        QCOMPARE(billingRecord(m_service->state(), sessionKey)->endKind, u"parked_lobby_end"_qs);
        QCOMPARE(storedTicket().status, ParkedSessionArtifactStatus::absent);
        QVERIFY(!controller->parking()->hasTicket());
    }
    // The window's close over a kept seat, through the parking flow's own close: in the
    // parked lobby it rests, since the lobby has exit buttons of its own; from the login
    // form of a later start it asks to leave the seat running and closes only the
    // launcher, without a word to the service about ending the seat.
    void closeWithKeptSeatLeavesItRunning()
    {
        QString sessionKey;
        QString token;
        parkInAWindow(sessionKey, token);
        if (QTest::currentTestFailed())
            return;
        int exits = 0;
        {
            LoadedMainWindow main;
            QVERIFY(main.window());
            LauncherController *controller = controllerOf(main);
            controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
            logInToTheKeptSeat(main);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(controller->viewIndex(), 1);
            QVERIFY(!controller->isCloseEnabled());
            QVERIFY(!main.window()->close());
            QTest::qWait(100);
            QVERIFY(!controller->exitConfirmation()->isOpen());
            QCOMPARE(exits, 0);
        }
        forgetLoginFields();

        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
        QVERIFY(controller->parking()->hasTicket());
        QTRY_VERIFY(controller->isCloseEnabled());
        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(controller->exitConfirmation()->isOpen());
        QCOMPARE(textOf(main, u"session-exit-dialog-title"_qs), u"프로그램 종료②"_qs);
        QCOMPARE(textOf(main, u"session-exit-question-text"_qs),
                 u"원격 PC와 과금은 계속 유지됩니다.\n접속기 프로그램만 종료할까요?"_qs);
        QVERIFY(isShown(main.findByViewKey(u"connection-end-summary"_qs)));
        QCOMPARE(itemOf(main.findByViewKey(u"connection-end-yes-button"_qs))->width(), 390.0);
        const qint64 yesAt = lastLedgerSequence();
        const qsizetype requestsBefore = m_service->requests().size();
        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        const std::optional<SessionEvent> kept =
            entrySince(yesAt, u"보존 세션 유지 후 접속기 종료"_qs);
        QVERIFY(kept);
        QCOMPARE(kept->category, u"PARK_EXIT"_qs);
        QCOMPARE(kept->detail, u"창 X에서 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        // The close of the first kind writes its entry; this one left that to the parking.
        QVERIFY(!entrySince(yesAt, u"창 닫기 버튼으로 프로그램 종료"_qs));
        QCOMPARE(m_service->requests().size(), requestsBefore);
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::parked));
        verifyBilledWithoutLauncher(sessionKey);
    }

    // The member closes the window of a seat resumed from its park before the park was
    // cleared: the seat is still a kept seat, so program exit 2 on the notice closes only
    // the launcher and leaves the seat, its billing and its ticket as they are.
    void keptSeatBehindAClosedScreenExitsKeepingIt()
    {
        QString sessionKey;
        QString token;
        parkInAWindow(sessionKey, token);
        if (QTest::currentTestFailed())
            return;
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller =
            resumeWithoutConfirmation(main, exits, "sleep 300\nclose-window\n");
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"detached-notice-header"_qs)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_connector->engine()->process(), 5000);
        QTRY_VERIFY(controller->parking()->canExitKeepingParkedSeat());
        const qint64 from = lastLedgerSequence();

        pressExit(main, "parkAndExit");
        QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
        const std::optional<SessionEvent> kept =
            entrySince(from, u"보존 세션 유지 후 접속기 종료"_qs);
        QVERIFY(kept);
        QCOMPARE(kept->detail, u"이미 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
        QCOMPARE(m_service->requestsOf(u"park_prepare"_qs).size(), 1);
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::resuming));
        verifyBilledWithoutLauncher(sessionKey);
    }

    // The service ends a seat resumed from its park before the park was cleared: its
    // ticket goes with it, new seats are not held back, and the close button asks the
    // plain question instead of offering to keep a seat that has ended. When the ticket
    // file cannot be removed, the notice says new seats are held back until it is, the
    // member is told so, and the notice's new connection asks for no seat.
    void serverEndOfAResumedSeatRemovesItsTicket_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("ticket removed") << false;
        QTest::newRow("ticket file cannot be removed") << true;
    }

    void serverEndOfAResumedSeatRemovesItsTicket()
    {
        QFETCH(bool, stuck);
        QString sessionKey;
        QString token;
        parkInAWindow(sessionKey, token);
        if (QTest::currentTestFailed())
            return;
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = resumeWithoutConfirmation(main, exits);
        if (QTest::currentTestFailed())
            return;
        const QString path = openRecoveryStore().parkedArtifactPath();
        if (stuck) {
            // A folder where the ticket lies cannot be removed as a file.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path + u"/inside"_qs));
        }

        endSessionServerSide(m_service->state(), sessionKey, 3, QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().serverEndedNotice, 10000);
        QVERIFY(seatSession(sessionKey)->ended);
        const QString reason = u"PC방 좌석 컴퓨터가 종료되어 접속을 마쳤습니다."_qs;
        if (stuck) {
            const QString held =
                u"\n로컬 복구 정보 정리가 필요하며 정리 전에는 새 접속이 차단됩니다."_qs;
            QCOMPARE(controller->seat()->connectionScreen().serverEndedText, reason + held);
            const QString shown = QString::fromUtf8(
                QJsonDocument::fromVariant(controller->sessionPage()->view().notice)
                    .toJson(QJsonDocument::Compact));
            QVERIFY2(shown.contains(u"정리 전에는 새 접속이 차단됩니다."_qs), qPrintable(shown));
            QVERIFY(toastShown(controller, u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 "
                                           u"정리하지 못했습니다.\n새 접속을 시작하지 않았으니 "
                                           u"잠시 후 다시 시도해 주세요."_qs));
            QVERIFY(controller->seat()->connectBlockers().recoveryCleanUpOutstanding);
            press(main, u"connection-notice-primary"_qs);
            QTest::qWait(300);
            QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(exits, 0);
            return;
        }
        QCOMPARE(controller->seat()->connectionScreen().serverEndedText, reason);
        QCOMPARE(storedTicket().status, ParkedSessionArtifactStatus::absent);
        QVERIFY(!controller->parking()->hasTicket());
        QVERIFY(!controller->seat()->connectBlockers().parkedTicketHeld);
        QVERIFY(!controller->seat()->connectBlockers().recoveryCleanUpOutstanding);

        QTRY_VERIFY(controller->isCloseEnabled());
        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(controller->exitConfirmation()->isOpen());
        QCOMPARE(textOf(main, u"session-exit-dialog-title"_qs), u"프로그램 종료"_qs);
        QCOMPARE(textOf(main, u"session-exit-question-text"_qs),
                 u"프로그램을 정말로 종료할까요?"_qs);
        press(main, u"connection-end-no-button"_qs);
        QTRY_VERIFY(!controller->exitConfirmation()->isOpen());
        QCOMPARE(exits, 0);
    }

    // The service ends a session whose park was left half done: the notice's new
    // connection removes the ticket of the ended session before it asks for a seat.
    void newConnectAfterServerEndSettlesTheTicket()
    {
        int exits = 0;
        LoadedMainWindow main;
        LauncherController *controller = billCountingExits(main, exits);
        const QString sessionKey = *controller->seat()->currentSession().session->sessionKey;
        m_service->state().refuseNext(u"park_commit"_qs, u"PARK_COMMIT_BUSY"_qs);
        pressExit(main, "parkAndExit");
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().remoteClosedNotice, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->continuity().parkPreparationRunning, 5000);
        QCOMPARE(storedState(), std::optional(ParkedSessionTicketState::prepared));

        m_service->state().endSeatSession(*m_service->state().seatSession(sessionKey),
                                          u"관리자 종료"_qs, 3);
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->connectionScreen().serverEndedNotice, 10000);
        QObject *primary = main.findByViewKey(u"connection-notice-primary"_qs);
        QVERIFY(primary);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(primary), 5000);
        click(itemOf(primary));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"start"_qs).size(), 2, 10000);
        QCOMPARE(storedTicket().status, ParkedSessionArtifactStatus::absent);
        QVERIFY(!controller->parking()->hasTicket());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QCOMPARE(exits, 0);
        stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestParkRoad)
#include "tst_parkroad.moc"
