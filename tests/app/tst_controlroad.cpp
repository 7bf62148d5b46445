#include "common/clock.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "seat/controlsocketclient.h"
#include "standincontrolchannel.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"
#include "ui/connectiondatetime.h"

#include <QDateTime>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

using Acks = QList<std::pair<QString, QString>>;

// The target is named by session key, and ts is in milliseconds while ttl is in seconds. The time
// goes into JSON as a double, which holds present-day millisecond values exactly.
QJsonObject terminateCommand(const QString &sessionKey, const QString &commandId, qint64 ts,
                             int ttl = 60)
{
    return QJsonObject{
        {u"type"_qs, u"command"_qs},
        {u"action"_qs, u"terminate_session"_qs},
        {u"ts"_qs, double(ts)},
        {u"data"_qs, QJsonObject{{u"command_id"_qs, commandId},
                                 {u"ttl_sec"_qs, ttl},
                                 {u"targets"_qs, QJsonObject{{u"session_key"_qs, sessionKey}}}}}};
}

// A release as the service pushes it when another computer takes the seat over.
QJsonObject releaseCommand(const QString &sessionKey, const QString &commandId,
                           const QString &handoffId, qint64 ownerGeneration)
{
    // Unlike a terminate, a release carries its session under "params", together with the
    // hand-over's id and the owner generation. It is stamped with the current time, so it is fresh
    // when pushed.
    const QJsonObject params{{u"session_key"_qs, sessionKey},
                             {u"handoff_id"_qs, handoffId},
                             {u"owner_generation"_qs, double(ownerGeneration)}};
    return QJsonObject{
        {u"type"_qs, u"command"_qs},
        {u"action"_qs, u"transfer_release"_qs},
        {u"ts"_qs, double(QDateTime::currentMSecsSinceEpoch())},
        {u"data"_qs,
         QJsonObject{{u"command_id"_qs, commandId}, {u"ttl_sec"_qs, 120}, {u"params"_qs, params}}}};
}

QByteArray healthySteps()
{
    // The events come in the order ready, first frame, picture confirmed. The last step keeps the
    // process running, so the stream lasts until the test or the launcher ends it.
    return "out KAVNIR_EVENT:PROCESS_READY\n"
           "sleep 100\n"
           "out KAVNIR_EVENT:FIRST_FRAME\n"
           "sleep 200\n"
           "out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed\n"
           "serve\n";
}

} // namespace

// The push control socket, the seat-reassignment retry and the end reservation through
// the real window, against the stand-in service (with its push channel on its own TLS
// port) and the real stand-in connector.
class TestControlRoad : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test, so sessions, requests and pushed commands of one test never show up
    // in the counts of the next.
    std::unique_ptr<StandinFixture> m_service;
    // An optional, so that its scope can begin in init() and end in cleanup() instead of lasting
    // as long as the test object.
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    // Connects, waits for billing and for the push channel's hello; the session's key.
    QString connectWithSocket(const LoadedMainWindow &main)
    {
        // Sets the scenario itself, replacing one chosen earlier. A test that needs another
        // scenario has to connect on its own.
        m_connector->useScenario(healthySteps());
        connectToBilling(main, m_connector->engine());
        // A failed check inside connectToBilling() leaves only that function, so the failure is
        // asked for here and turned into an empty key.
        if (QTest::currentTestFailed())
            return {};
        // The QTRY macros leave with a plain return on failure, which a function returning a
        // QString cannot do. The lambda returns nothing and so can hold the check.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!m_service->controlChannel().hellos().isEmpty(), 10000);
        }();
        // The newest session is the last in the list. Without one the key is empty, which the
        // callers check before going on.
        const QList<StandinSeatSession> &sessions = m_service->state().seatSessions();
        return sessions.isEmpty() ? QString() : sessions.constLast().sessionKey;
    }

    // Opens the set dialog and chooses one minute, up to the confirm step.
    void openAndChooseOneMinute(const LoadedMainWindow &main)
    {
        EndReservationBinding *binding = controllerOf(main)->endReservation();
        // The click opens the dialog through the controller's binding, so the binding and the
        // shown button are both awaited before the fields are used.
        click(itemOf(main.findByViewKey(u"connected-end-reservation-set"_qs)));
        QTRY_VERIFY(binding->isDialogOpen());
        QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-next"_qs)));
        // The dialog opens on 2 hours: the hours are typed over, the minutes stepped up.
        QQuickItem *hours = itemOf(main.findByViewKey(u"session-end-reservation-hours"_qs));
        QQuickItem *minutes = itemOf(main.findByViewKey(u"session-end-reservation-minutes"_qs));
        QVERIFY(hours && minutes);
        QCOMPARE(binding->dialogHours(), 2);
        typeOver(hours, u"0"_qs);
        // Return commits the typed hours; the binding is then polled until it has taken the 0.
        QTest::keyClick(main.window(), Qt::Key_Return);
        QTRY_COMPARE(binding->dialogHours(), 0);
        QCOMPARE(binding->dialogMinutes(), 0);
        // At 0 hours and 0 minutes there is nothing to reserve, so the next button has no action.
        // One step up to 1 minute gives it one.
        QVERIFY(!main.findByViewKey(u"session-end-reservation-next"_qs)
                     ->property("hasAction")
                     .toBool());
        // The spin box keeps its up button in a grouped property, whose indicator is the item to
        // click. The minutes go from 0 to 1.
        QObject *up = minutes->property("up").value<QObject *>();
        QVERIFY(up);
        click(up->property("indicator").value<QQuickItem *>());
        QTRY_COMPARE(binding->dialogMinutes(), 1);
        QCOMPARE(binding->dialogHours(), 0);
        QTRY_VERIFY(
            main.findByViewKey(u"session-end-reservation-next"_qs)->property("hasAction").toBool());
        saveScreenshot(main.window(), u"end-reservation-choose.png"_qs);
        click(itemOf(main.findByViewKey(u"session-end-reservation-next"_qs)));
        QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-confirm"_qs)));
    }

    void chooseOneMinuteAndConfirm(const LoadedMainWindow &main)
    {
        openAndChooseOneMinute(main);
        // The confirm step exists only if the choice went through, so a failed choice ends this
        // helper here. Callers make the same check after it.
        if (QTest::currentTestFailed())
            return;
        saveScreenshot(main.window(), u"end-reservation-confirm.png"_qs);
        click(itemOf(main.findByViewKey(u"session-end-reservation-confirm"_qs)));
        QTRY_VERIFY(!controllerOf(main)->endReservation()->isDialogOpen());
    }

    int reopenChecks() const
    {
        int count = 0;
        // Counts the heartbeats that ask whether the session may be reopened. A request without
        // the field compares unequal to "1" and adds 0.
        for (const StandinRequest &request : m_service->requestsOf(u"heartbeat"_qs))
            count += request.value(u"reopen_check"_qs) == std::optional(u"1"_qs) ? 1 : 0;
        return count;
    }

    StandinSeatSession *record(const QString &sessionKey)
    {
        // Looked up again on each call, so a polled check sees the service's present state. The
        // record belongs to the service, not to the caller.
        return m_service->state().seatSession(sessionKey);
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        // The single values below are set after the general ones, so they are the ones that hold.
        useRoadTimings();
        // The unit of the reconnect series: aSocketClosedAtItsHelloWaitsLongerEachTime() expects
        // waits of 1, 2, 5, 10 and 15 times this value.
        timings().controlSocketReconnectSecond = 40ms;
        timings().controlAckRetryPause = 20ms;
        timings().endReservationRetryPause = 20ms;
        // Long enough for the countdown to be seen, short enough for its end to be awaited in
        // ownerConflictRetriesOnAnotherSeat().
        timings().seatReassignmentWait = 900ms;
        timings().endRetryPause = 10ms;
        m_service = std::make_unique<StandinFixture>(demoState(), StandinPart::seat);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        // Released in the opposite order to init(): the connector goes while its service still
        // stands, and the shortened timings last until both are gone.
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    // An administrator's end pushed over the socket: the launcher ends the session as
    // the service's own end, shows the notice, and acknowledges "received" then
    // "applied" exactly once, although the command arrives twice.
    void pushedTerminateIsAppliedAndAcknowledgedOnce()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        const StandinControlChannel::Hello hello =
            m_service->controlChannel().hellos().constFirst();
        // The message is compared as text, so the order of its fields counts. Only the ticket
        // between the two parts differs from run to run.
        QVERIFY(hello.text.startsWith(R"({"type":"hello","ticket":")"));
        QVERIFY(hello.text.endsWith(R"(","nickname":"kavnir-client"})"));

        // The service ends the seat and tells the launcher.
        endSessionServerSide(m_service->state(), key, 9, u"ADMIN_REQUEST"_qs,
                             u"관리자에 의해 접속이 종료되었습니다."_qs);
        const QJsonObject command =
            terminateCommand(key, u"ADMIN-KICK-0001"_qs, QDateTime::currentMSecsSinceEpoch());
        // With one socket open for the session the push must report 1. The second push repeats the
        // same command id, which is what makes it a duplicate.
        QCOMPARE(m_service->controlChannel().push(key, command), 1);
        m_service->controlChannel().push(key, command);

        QTRY_VERIFY_WITH_TIMEOUT(controller->seatSession().connectionScreen().serverEndedNotice,
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->controlAcks.size(), 2, 10000);
        // Two acknowledgements are already there; the pause gives a third, caused by the
        // duplicate, time to arrive and spoil the comparison.
        QTest::qWait(300);
        // The id was sent in capitals and is recorded in lower case. The order matters as well:
        // received comes before applied.
        QCOMPARE(record(key)->controlAcks, (Acks{{u"admin-kick-0001"_qs, u"received"_qs},
                                                 {u"admin-kick-0001"_qs, u"applied"_qs}}));
        QCOMPARE(textOf(main, u"connection-notice-title"_qs),
                 u"원격 사용 세션이 종료 처리되었습니다."_qs);
        QVERIFY(!controller->seatSession().currentSession().session);
        // The service ended it; the launcher sent no end of its own.
        QCOMPARE(record(key)->endRequests, 0);
        // The socket is closed with the session.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->controlChannel().openSockets(key), 0, 5000);
        QVERIFY(!controller->controlSocket()->client());
        stopConnector(controller, m_connector->engine());
    }

    // Another computer takes the seat over: this one stops its connector first, only
    // then says "applied", sends no end, and shows the lobby with the hand-over toast;
    // the same command delivered twice stops the engine once.
    void pushedReleaseStopsTheStreamAndKeepsTheSession()
    {
        // Notes what was true at the moment the service got the acknowledgement. Looking at the
        // connector afterwards could not show that it had stopped first.
        struct Ack
        {
            QString state;
            bool connectorRunning = false;
        };
        // Shared with the handler, which the service keeps until cleanup(), after the locals of
        // this test are gone.
        auto acks = std::make_shared<QList<Ack>>();
        EngineSupervisor *engine = m_connector->engine();
        m_service->setSessionHandler(
            u"handoff_release_ack"_qs,
            [acks, engine](StandinService &, const StandinRequest &request, StandinMember &) {
                // No process object and a process that is not running both count as stopped.
                const QProcess *process = engine->process();
                acks->append(Ack{request.value(u"ack_state"_qs).value_or(QString()),
                                 process && process->state() != QProcess::NotRunning});
                return QJsonObject{{u"ok"_qs, true}, {u"acknowledged"_qs, true}};
            });
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        QVERIFY(m_connector->engine()->process());
        // The release has to name the generation of the running session, so it is read from the
        // session instead of being written as a number.
        const qint64 generation =
            controller->seatSession().currentSession().session->ownerGeneration;

        const QJsonObject command =
            releaseCommand(key, u"7d1c2b1e-0000-4000-8000-000000000001"_qs,
                           u"6a9f0c3d-0000-4000-8000-000000000002"_qs, generation);
        QCOMPARE(m_service->controlChannel().push(key, command), 1);
        m_service->controlChannel().push(key, command);

        QTRY_VERIFY_WITH_TIMEOUT(!acks->isEmpty(), 10000);
        QCOMPARE(acks->constFirst().state, u"applied"_qs);
        QVERIFY(!acks->constFirst().connectorRunning);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->seatSession().currentSession().session, 10000);
        QTest::qWait(300);
        // The duplicate may bring further acknowledgements; each must say applied and must have
        // come with the connector stopped.
        for (const Ack &ack : std::as_const(*acks)) {
            QCOMPARE(ack.state, u"applied"_qs);
            QVERIFY(!ack.connectorRunning);
        }
        QVERIFY(!m_connector->engine()->process() ||
                m_connector->engine()->process()->state() == QProcess::NotRunning);
        // The session goes on elsewhere: nothing ended it here.
        QCOMPARE(record(key)->endRequests, 0);
        QVERIFY(!record(key)->ended);
        QTRY_VERIFY(toastTexts(controller)
                        .contains(u"원격 접속을 다른 컴퓨터로 안전하게 이전했습니다."_qs));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->controlChannel().openSockets(key), 0, 5000);
    }

    // The member closed the remote window, and the seat is handed over while the service
    // is slow to confirm: the reopen pressed meanwhile is refused, and once the service
    // confirms, no connector of this computer streams the seat that moved.
    void reopenWhileTheSeatIsHandedOverIsRefused()
    {
        m_service->setSessionHandler(
            u"handoff_release_ack"_qs,
            [](StandinService &, const StandinRequest &, StandinMember &) {
                return QJsonObject{{u"ok"_qs, true}, {u"acknowledged"_qs, true}};
            });
        // The first acknowledgement is answered 1.5 s late, and only that one. This is the gap in
        // which the member presses reopen.
        StandinFault slow;
        slow.delay = 1500ms;
        slow.times = 1;
        m_service->setFault(u"api_session.php:handoff_release_ack"_qs, slow);
        m_connector->useScenario("preset member-closes-window\n");
        LoadedMainWindow main;
        QVERIFY(main.window());
        // Connects without connectWithSocket(), which would replace the scenario that lets the
        // member close the window.
        connectToBilling(main, m_connector->engine());
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->controlChannel().hellos().isEmpty(), 10000);
        LauncherController *controller = controllerOf(main);
        // A shared pointer of its own: the controller drops its session during the test, and this
        // copy stays valid.
        const std::shared_ptr<ServiceSession> session =
            controller->seatSession().currentSession().session;
        QVERIFY(session);
        const QString key = *session->sessionKey;
        // The scenario closes the window on this cue. The reopen button getting its action shows
        // that the launcher has noticed.
        m_connector->cueWindowClose();
        QTRY_VERIFY_WITH_TIMEOUT(
            main.findByViewKey(u"detached-reopen-button"_qs)->property("hasAction").toBool(),
            10000);

        QCOMPARE(m_service->controlChannel().push(
                     key, releaseCommand(key, u"7d1c2b1e-0000-4000-8000-000000000003"_qs,
                                         u"6a9f0c3d-0000-4000-8000-000000000004"_qs,
                                         session->ownerGeneration)),
                 1);
        // Once the request has arrived, its late answer is still outstanding, so the click below
        // falls within the hand-over.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requestsOf(u"handoff_release_ack"_qs).size(), 1, 5000);
        const int checksBefore = reopenChecks();
        click(itemOf(main.findByViewKey(u"detached-reopen-button"_qs)));
        // The toast says that the session is being moved to another computer; it is the refusal
        // the member sees.
        QTRY_VERIFY(
            toastTexts(controller).contains(u"다른 컴퓨터로 원격 접속을 이전하고 있습니다."_qs));

        QTRY_VERIFY_WITH_TIMEOUT(!controller->seatSession().currentSession().session, 10000);
        QTRY_VERIFY(toastTexts(controller)
                        .contains(u"원격 접속을 다른 컴퓨터로 안전하게 이전했습니다."_qs));
        QTest::qWait(300);
        // An unchanged count shows that the refused press sent no reopen check to the service,
        // neither at once nor after the hand-over.
        QCOMPARE(reopenChecks(), checksBefore);
        const QProcess *process = m_connector->engine()->process();
        QVERIFY(!process || process->state() == QProcess::NotRunning);
        QCOMPARE(m_service->requestsOf(u"handoff_release_ack"_qs).size(), 1);
        QCOMPARE(
            m_service->requestsOf(u"handoff_release_ack"_qs).constFirst().value(u"ack_state"_qs),
            std::optional(u"applied"_qs));
        QCOMPARE(record(key)->endRequests, 0);
        QVERIFY(!record(key)->ended);
    }

    // A service that takes the socket and closes it at the hello: the waits grow as for
    // any drop. A socket the service keeps (it answers the ping) starts the series over.
    void aSocketClosedAtItsHelloWaitsLongerEachTime()
    {
        // Long beside a close at the hello, short beside the test.
        timings().controlSocketPing = 1000ms;
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        ControlSocketClient *client = controller->controlSocket()->client();
        QVERIFY(client);
        int accepted = 0;
        QList<qint64> waits;
        // The receiver of both connections. Declared after the values the lambdas refer to, it is
        // destroyed before them and takes the connections with it.
        QObject listener;
        connect(client, &ControlSocketClient::accepted, &listener, [&accepted] { ++accepted; });
        connect(client, &ControlSocketClient::reconnectScheduled, &listener,
                [&waits](std::chrono::milliseconds delay) { waits.append(delay.count()); });

        // The first drop waits the shortest time, kept or not: the series starts here.
        StandinControlChannel &channel = m_service->controlChannel();
        // Switched on before the drop, so the very first reconnect already meets a service that
        // closes at the hello.
        channel.setClosingAtHello(true);
        channel.drop(key);
        QTRY_COMPARE_WITH_TIMEOUT(waits.size(), 6, 10000);
        // In units of 40 ms these are 1, 2, 5, 10, 15 and 15: the series ends at 15 and stays
        // there.
        QCOMPARE(waits, (QList<qint64>{40, 80, 200, 400, 600, 600}));
        // The first wait follows the drop and the five others each follow a failed attempt, so at
        // least five tickets were fetched. A sixth attempt may already be under way.
        QVERIFY(record(key)->socketAccessRequests >= 5);

        const int acceptedBefore = accepted;
        channel.setClosingAtHello(false);
        // The drop has to wait until the launcher counts the new socket as accepted; before that
        // the series would simply go on.
        QTRY_VERIFY_WITH_TIMEOUT(accepted > acceptedBefore, 10000);
        channel.drop(key);
        QTRY_COMPARE_WITH_TIMEOUT(waits.size(), 7, 5000);
        // The seventh wait is one unit again, so an accepted socket has set the series back to its
        // start.
        QCOMPARE(waits.constLast(), 40);
        stopConnector(controller, m_connector->engine());
    }

    // Commands that fail their checks change nothing and get no answer.
    void staleFarFutureAndForeignCommandsAreDropped()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The command lives for 60 s and is stamped 61 s ago, so it is one second past its time.
        m_service->controlChannel().push(key,
                                         terminateCommand(key, u"stale-0001"_qs, now - 61'000));
        // Stamped two minutes ahead, so an age computed from it is negative and would pass a check
        // for old commands alone.
        m_service->controlChannel().push(key,
                                         terminateCommand(key, u"future-0001"_qs, now + 120'000));
        // Fresh and well formed, and it arrives on this session's socket, but it names another
        // session as its target.
        m_service->controlChannel().push(
            key,
            terminateCommand(u"00000000-0000-0000-0000-000000000000"_qs, u"other-0001"_qs, now));
        // A binary message with unfinished JSON and a byte that cannot occur in UTF-8.
        m_service->controlChannel().pushBinary(key, QByteArray("{\"type\":\"command\xff"));
        // Dropped commands leave no event to wait for, so the test allows a fixed time for a wrong
        // answer to show up.
        QTest::qWait(800);
        QVERIFY(record(key)->controlAcks.isEmpty());
        QVERIFY(controller->seatSession().currentSession().session);
        QVERIFY(!controller->seatSession().connectionScreen().serverEndedNotice);

        // The same socket still takes a valid one.
        m_service->controlChannel().push(
            key, terminateCommand(key, u"fresh-0001"_qs, QDateTime::currentMSecsSinceEpoch()));
        // The two acknowledgements belong to the valid command, since the list was still empty
        // before it.
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->controlAcks.size(), 2, 10000);
        stopConnector(controller, m_connector->engine());
    }

    // The service drops the socket: the launcher fetches a fresh ticket and says hello
    // with it on a new socket, which then carries commands.
    void droppedSocketReconnectsWithAFreshTicket()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        StandinControlChannel &channel = m_service->controlChannel();
        const QString firstTicket = channel.hellos().constFirst().ticket;

        channel.drop(key);
        QTRY_COMPARE_WITH_TIMEOUT(channel.hellos().size(), 2, 10000);
        // The count is 1 after the first reconnect, so the ticket of the first connection was not
        // fetched by such a request.
        QCOMPARE(record(key)->socketAccessRequests, 1);
        const QString secondTicket = channel.hellos().constLast().ticket;
        QVERIFY(secondTicket != firstTicket);
        QVERIFY(record(key)->socketTickets.contains(secondTicket));
        // The new socket must be open before the next drop, or there would be nothing to close.
        QTRY_COMPARE_WITH_TIMEOUT(channel.openSockets(key), 1, 5000);

        channel.drop(key);
        QTRY_COMPARE_WITH_TIMEOUT(channel.hellos().size(), 3, 10000);
        // Two drops, two requests: each reconnect fetches exactly one ticket.
        QCOMPARE(record(key)->socketAccessRequests, 2);
        QTRY_COMPARE_WITH_TIMEOUT(channel.openSockets(key), 1, 5000);
        channel.push(
            key, terminateCommand(key, u"after-drop-01"_qs, QDateTime::currentMSecsSinceEpoch()));
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->controlAcks.size(), 2, 10000);
        stopConnector(controller, m_connector->engine());
    }

    // A seat that refuses its owner: the failed session is ended, the panel counts down
    // with its retry disabled, and its one retry names the failed session, so the
    // service gives another seat and the picture comes up there.
    void ownerConflictRetriesOnAnotherSeat()
    {
        // The seat with this PIN plays the failing preset, and a seat with another PIN goes on to
        // the healthy steps. The same connector thus fails first and succeeds after the retry.
        m_connector->useScenario("on-pin 4821 preset owner-ack-timeout\n" + healthySteps());
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        // A reference to the controller's own state, so the later checks read its present values
        // without fetching it again.
        const ConnectionScreenState &screen = controller->seatSession().connectionScreen();

        QTRY_VERIFY_WITH_TIMEOUT(!screen.reassignmentText.isEmpty(), 15000);
        QObject *retry = main.findByViewKey(u"connection-notice-primary"_qs);
        QVERIFY(isShown(retry));
        // The whole wait is 900 ms and may be nearly over by now, so the disabled button is
        // checked only while the countdown still shows a second.
        if (screen.reassignmentSeconds >= 1) {
            QVERIFY(!retry->property("hasAction").toBool());
            saveScreenshot(main.window(), u"reassignment-counting.png"_qs);
            // Pressed while it has no action. The session count of 1 checked below shows that this
            // started nothing.
            click(itemOf(retry));
        }
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-notice-title"_qs),
                                  u"이제 다시 접속을 시도해 보세요."_qs, 5000);
        saveScreenshot(main.window(), u"reassignment-ready.png"_qs);
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        // A copy, because the retry adds a second session to the list and a reference into it
        // might not survive that.
        const StandinSeatSession failed = m_service->state().seatSessions().constFirst();
        QVERIFY(failed.ended);
        QCOMPARE(failed.endKind, u"launch_failed"_qs);
        QCOMPARE(failed.seatIndex, 0);

        QVERIFY(retry->property("hasAction").toBool());
        click(itemOf(retry));
        // The running stopwatch means that billing has begun, so the second seat has come up
        // fully.
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->billedTime().stopwatch.isValid(), 15000);
        QVERIFY(screen.reassignmentText.isEmpty());
        QCOMPARE(m_service->state().seatSessions().size(), 2);
        const StandinSeatSession &second = m_service->state().seatSessions().constLast();
        QVERIFY(second.seatIndex != 0);
        QVERIFY(!second.ended);
        const QList<StandinRequest> starts = m_service->requestsOf(u"start"_qs);
        QCOMPARE(starts.size(), 2);
        // The first start names no failed session. The retry names the one that failed, by the key
        // the service recorded for it.
        QVERIFY(!starts.constFirst().value(u"retry_failed_session_key"_qs));
        QCOMPARE(starts.constLast().value(u"retry_failed_session_key"_qs),
                 std::optional(failed.sessionKey));
        stopConnector(controller, m_connector->engine());
    }

    // The connected screen's box: a reservation set and cancelled by its buttons, each
    // as the service records it; then one that the service carries out at its time.
    void endReservationIsSetCancelledAndCarriedOut()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        QObject *setButton = main.findByViewKey(u"connected-end-reservation-set"_qs);
        QObject *cancelButton = main.findByViewKey(u"connected-end-reservation-cancel"_qs);
        // The button can be shown before it can be used, so both conditions are awaited together.
        QTRY_VERIFY_WITH_TIMEOUT(isShown(setButton) && setButton->property("hasAction").toBool(),
                                 5000);
        QVERIFY(!cancelButton->property("hasAction").toBool());

        // Done before billed time is sped up, so the reservation cannot fall due before it is
        // cancelled.
        chooseOneMinuteAndConfirm(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->reservationSets, 1, 5000);
        QVERIFY(record(key)->reservationActive);
        // Built from the time in the service's record, so the screen must show what the service
        // accepted and not a time reckoned by the launcher.
        const QString timeText =
            u"⏰ "_qs +
            formatShortDateTime(QDateTime::fromMSecsSinceEpoch(record(key)->reservationAtMs)) +
            u"에 자동 종료됩니다."_qs;
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connected-end-reservation-time"_qs), timeText,
                                  5000);
        QVERIFY(isShown(main.findByViewKey(u"connected-end-reservation-time"_qs)));
        saveScreenshot(main.window(), u"end-reservation-set.png"_qs);

        QTRY_VERIFY(cancelButton->property("hasAction").toBool());
        click(itemOf(cancelButton));
        // The first click merely opens the question. The service hears of the cancellation after
        // the yes below.
        QTRY_VERIFY(controller->endReservation()->isCancelQuestionOpen());
        QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-cancel-yes"_qs)));
        click(itemOf(main.findByViewKey(u"session-end-reservation-cancel-yes"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->reservationCancels, 1, 5000);
        QVERIFY(!record(key)->reservationActive);
        QTRY_VERIFY(!isShown(main.findByViewKey(u"connected-end-reservation-time"_qs)));
        QTRY_VERIFY(!cancelButton->property("hasAction").toBool());

        // Billed time now runs 30 times as fast: the reserved minute passes in 2 s.
        m_service->state().setMinutesPerSecond(30);
        chooseOneMinuteAndConfirm(main);
        if (QTest::currentTestFailed())
            return;
        // The count runs on over the whole session: one set from the first half and one from here
        // make 2.
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->reservationSets, 2, 5000);
        // This time nobody presses anything: the notice has to come from the service ending the
        // session when the reservation falls due.
        QTRY_VERIFY_WITH_TIMEOUT(controller->seatSession().connectionScreen().serverEndedNotice,
                                 15000);
        QVERIFY(record(key)->ended);
        QCOMPARE(record(key)->detailCode, u"END_RESERVATION"_qs);
        // One end, the service's own: the launcher did not end it a second time.
        QCOMPARE(record(key)->endRequests, 0);
        stopConnector(controller, m_connector->engine());
    }

    // Every way back out of the two dialogs leaves the reservation as it was on the
    // service: cancel at the choice, back and then cancel at the confirmation, and no to
    // the cancel question.
    void endReservationDialogsLetTheMemberStepBack()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        const QString key = connectWithSocket(main);
        QVERIFY(!key.isEmpty());
        LauncherController *controller = controllerOf(main);
        EndReservationBinding *binding = controller->endReservation();
        QObject *setButton = main.findByViewKey(u"connected-end-reservation-set"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(setButton) && setButton->property("hasAction").toBool(),
                                 5000);

        click(itemOf(setButton));
        QTRY_VERIFY(binding->isDialogOpen());
        // The first way out, from the choice step, before any time has been chosen.
        press(main, u"session-end-reservation-cancel"_qs);
        QTRY_VERIFY(!binding->isDialogOpen());

        openAndChooseOneMinute(main);
        if (QTest::currentTestFailed())
            return;
        press(main, u"session-end-reservation-back"_qs);
        // Back leads to the choice step, with the dialog still open and the chosen minute kept.
        QTRY_VERIFY(isShown(main.findByViewKey(u"session-end-reservation-next"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"session-end-reservation-confirm"_qs)));
        QVERIFY(binding->isDialogOpen());
        QCOMPARE(binding->dialogMinutes(), 1);
        // Forward again without choosing anew, so that the cancel button of the confirm step can
        // be tried as well.
        click(itemOf(main.findByViewKey(u"session-end-reservation-next"_qs)));
        press(main, u"session-end-reservation-confirm-cancel"_qs);
        QTRY_VERIFY(!binding->isDialogOpen());
        // Gives a reservation sent by mistake time to reach the service before its count is
        // compared with 0.
        QTest::qWait(200);
        QCOMPARE(record(key)->reservationSets, 0);
        QVERIFY(!record(key)->reservationActive);

        // The cancel question can only be asked about a standing reservation, so a real one is
        // made first.
        chooseOneMinuteAndConfirm(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(record(key)->reservationSets, 1, 5000);
        QObject *cancelButton = main.findByViewKey(u"connected-end-reservation-cancel"_qs);
        QTRY_VERIFY(cancelButton->property("hasAction").toBool());
        click(itemOf(cancelButton));
        QTRY_VERIFY(binding->isCancelQuestionOpen());
        press(main, u"session-end-reservation-cancel-no"_qs);
        QTRY_VERIFY(!binding->isCancelQuestionOpen());
        // The same pause for the no: a cancellation sent all the same would by now be counted, and
        // the reservation must still be active and shown.
        QTest::qWait(200);
        QCOMPARE(record(key)->reservationCancels, 0);
        QVERIFY(record(key)->reservationActive);
        QVERIFY(isShown(main.findByViewKey(u"connected-end-reservation-time"_qs)));
        stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestControlRoad)
#include "tst_controlroad.moc"
