#include "common/randomkeys.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "continuity/handoffbinding.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/pendinghandoffrecord.h"
#include "continuity/recoverystore.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "scopeduserfolder.h"
#include "seat/seatstart.h"
#include "standinfixture.h"
#include "standinhandoffdesk.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Set in the launcher process a test starts as the computer that holds the seat; its
// value is that computer's own user folder.
const char holdingLauncherEnvironment[] = "KAVNIR_TEST_HOLDING_LAUNCHER";

const QString member = u"demo1234"_qs;
const QString releasedToast = u"원격 접속을 다른 컴퓨터로 안전하게 이전했습니다."_qs;

bool inHoldingLauncher()
{
    return qEnvironmentVariableIsSet(holdingLauncherEnvironment);
}

} // namespace

// Taking a running seat over from another computer, through the real window of this
// computer and, for the computer that holds the seat, a launcher process of its own, both
// against one stand-in service and the real stand-in connector.
class TestHandoffRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;
    std::optional<ScopedUserFolder> m_userFolder;
    std::unique_ptr<QTemporaryDir> m_otherComputer;

    const StandinSeatSession *seatSession(const QString &sessionKey)
    {
        return m_service->state().seatSession(sessionKey);
    }

    QString onlySessionKey()
    {
        const QList<StandinSeatSession> &sessions = m_service->state().seatSessions();
        return sessions.size() == 1 ? sessions.constFirst().sessionKey : QString();
    }

    // Starts this test program as the launcher of the computer that holds the seat, with
    // its own user folder and so its own device id.
    void startHoldingLauncher(QProcess &launcher)
    {
        const QString home = m_otherComputer->path();
        QProcessEnvironment userFolders;
        for (const auto &[variable, folder] : {std::pair(u"LOCALAPPDATA"_qs, u"local"_qs),
                                               std::pair(u"XDG_CONFIG_HOME"_qs, u"config"_qs),
                                               std::pair(u"XDG_DATA_HOME"_qs, u"data"_qs)}) {
            QVERIFY(QDir(home).mkpath(folder));
            userFolders.insert(variable, home + u'/' + folder);
        }
        startTestProcess(launcher, holdingLauncherEnvironment, home, u"holdingLauncher"_qs,
                         userFolders);
    }

    // The seat the other computer uses, started as its launcher would, with no window.
    QString startSeatElsewhere()
    {
        auto session = std::make_shared<ServiceSession>(initServiceSession(
            member, u"demo5678"_qs, u"device-A-0123456789abcdefghijklmnopqr"_qs));
        const SeatStartAnswer started = waitForTask(sendSeatStart(session, std::nullopt, {}));
        return started.ok ? onlySessionKey() : QString();
    }

    // Logs in; the checks after login then wait on the take-over's questions.
    void logInHere(const LoadedMainWindow &main)
    {
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        submitLoginForm(main);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 1, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        waitForTask(getClientMacAddress());
    }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        timings().watchdogResumeLimit = 8000ms;
        timings().handoffReleasePoll = 300ms;
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        if (inHoldingLauncher())
            return; // it talks to its parent's stand-in from a user folder of its own
        m_service = std::make_unique<StandinFixture>(
            demoState(), StandinPart::seat | StandinPart::parking | StandinPart::handoffs);
        // A minute billed every real second: the seat keeps its time through the whole road.
        m_service->state().setMinutesPerSecond(1.0);
        // This computer's user folder; the other computer gets its own.
        m_userFolder.emplace();
        m_otherComputer = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
        m_userFolder.reset();
        m_otherComputer.reset();
    }

    // The computer that holds the seat: it connects, is billed, and waits until the
    // service asks it to let the seat go; then its lobby says the seat went elsewhere.
    void holdingLauncher()
    {
        if (!inHoldingLauncher())
            QSKIP("runs only in the launcher process a test starts");
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        logInAndConnect(main, m_connector->engine());
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->billedTime().stopwatch.isValid(), 15000);

        QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(controller).filter(releasedToast).isEmpty(), 90000);
        QVERIFY(!controller->seatSession().currentSession().session);
        QCOMPARE(controller->viewIndex(), 1);
        QTRY_VERIFY(isShown(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        EngineSupervisor *engine = m_connector->engine();
        QVERIFY(!engine->process() || engine->process()->state() == QProcess::NotRunning);
        // Nothing here may stand for the seat any more: no ticket, no record.
        QCOMPARE(readParkedArtifact(openRecoveryStore()).status,
                 ParkedSessionArtifactStatus::absent);
    }

    // Computer B takes over the seat computer A bills: the member confirms, types the
    // code the service sent, A closes its stream and acknowledges, and B resumes the very
    // same seat, which was never ended and never stopped billing.
    void seatMovesToThisComputerWithoutEnding()
    {
        if (inHoldingLauncher())
            QSKIP("only the holding launcher's own test runs in its process");
        QProcess launcher;
        startHoldingLauncher(launcher);
        QString sessionKey;
        QTRY_VERIFY_WITH_TIMEOUT(!(sessionKey = onlySessionKey()).isEmpty() &&
                                     m_service->state().isBilling(*seatSession(sessionKey)) &&
                                     m_service->controlChannel().openSockets(sessionKey) > 0,
                                 60000);
        const qint64 billingStarted = seatSession(sessionKey)->billingStartedMs;
        const qint64 billedBefore = m_service->state().billedSeconds(*seatSession(sessionKey));

        // Outlives the window, whose last signals still reach it.
        bool releaseWaitShown = false;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        connect(controller->handoff(), &HandoffBinding::changed, this,
                [controller, &releaseWaitShown] {
                    releaseWaitShown |= controller->handoff()->isReleaseWaitOpen();
                });
        logInHere(main);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"handoff-confirm-text"_qs)), 10000);
        QVERIFY(textOf(main, u"handoff-confirm-text"_qs).contains(u"인증번호 수신: 010-****-"_qs));
        press(main, u"handoff-confirm-yes-button"_qs, 10000);

        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"handoff-otp-field"_qs)), 10000);
        QQuickItem *submit = itemOf(main.findByViewKey(u"handoff-otp-submit-button"_qs));
        QVERIFY(!submit->isEnabled());
        const std::optional<QString> code = m_service->handoffDesk()->lastCode(member);
        QVERIFY(code);
        typeInto(itemOf(main.findByViewKey(u"handoff-otp-field"_qs)), *code);
        QTRY_VERIFY(submit->isEnabled());
        click(submit);

        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  30000);
        QVERIFY(releaseWaitShown);
        saveScreenshot(main.window(), u"taken-over.png"_qs);

        // One seat session, the same one, never ended and billed all along.
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        QCOMPARE(*controller->seat()->currentSession().session->sessionKey, sessionKey);
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
        QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
        QVERIFY(!seatSession(sessionKey)->ended);
        QCOMPARE(seatSession(sessionKey)->billingStartedMs, billingStarted);
        QVERIFY(m_service->state().billedSeconds(*seatSession(sessionKey)) > billedBefore);

        // The seat moved only after A acknowledged its stream closed, to this computer.
        const StandinHandoff &handoff = m_service->handoffDesk()->handoffs().constLast();
        QCOMPARE(handoff.state, u"claimed"_qs);
        const QList<StandinRequest> acks = m_service->requestsOf(u"handoff_release_ack"_qs);
        QVERIFY(!acks.isEmpty());
        QCOMPARE(acks.constFirst().value(u"ack_state"_qs), std::optional(u"applied"_qs));
        const QString thisDevice = openRecoveryStore().loadOrCreateDeviceId();
        QVERIFY(acks.constFirst().value(u"client_device_id"_qs) != std::optional(thisDevice));
        const StandinSeatOwner owner = m_service->handoffDesk()->owner(sessionKey);
        QCOMPARE(owner.deviceId, thisDevice);
        QVERIFY(owner.generation > 1);
        QVERIFY(controller->seat()->currentSession().session->ownerGeneration >= owner.generation);
        QCOMPARE(m_service->requestsOf(u"resume"_qs).constFirst().value(u"device_id"_qs),
                 std::optional(thisDevice));

        // A's own test checks its lobby and its toast and ends with its verdict.
        QTRY_COMPARE_WITH_TIMEOUT(launcher.state(), QProcess::NotRunning, 60000);
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);

        // Once the picture is confirmed nothing of the take-over stays on disk.
        QTRY_COMPARE_WITH_TIMEOUT(readParkedArtifact(openRecoveryStore()).status,
                                  ParkedSessionArtifactStatus::absent, 10000);
        QCOMPARE(readHandoffArtifact(openRecoveryStore()).status,
                 PendingSessionHandoffArtifactStatus::absent);
        stopConnector(controller, m_connector->engine());
    }

    // A take-over whose record could not be removed leaves it beside its ticket; the
    // parked-session check of the next login removes it before anything is sent for it.
    void aCompletedTakeOversRecordGoesAtTheNextLogin()
    {
        if (inHoldingLauncher())
            QSKIP("only the holding launcher's own test runs in its process");
        const RecoveryStore store = openRecoveryStore();
        ParkedSessionTicket ticket;
        ticket.state = ParkedSessionTicketState::parked;
        ticket.userId = member;
        ticket.sessionKey = u"3b0c1d2e-0000-4000-8000-00000000000a"_qs;
        ticket.intentId = u"7d1c2b1e-0000-4000-8000-00000000000b"_qs;
        ticket.resumeToken = newOwnerToken();
        ticket.deviceId = store.loadOrCreateDeviceId();
        ticket.prepareEventKey = newEventKey();
        ticket.commitEventKey = newEventKey();
        ticket.ownerToken = newOwnerToken();
        ticket.ownerGeneration = 2;
        ticket.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
        saveParkedTicket(store, ticket);
        saveHandoffRecord(store,
                          PendingHandoffRecord{member, u"kavnir"_qs, ticket.deviceId,
                                               ticket.resumeToken, ticket.ownerToken, newEventKey(),
                                               newEventKey(), ticket.intentId, ticket.expiresAt});
        // The ticket stays held: the service cannot say yet whether its seat still runs.
        m_service->state().refuseNext(u"resume_probe"_qs, u"SERVER_BUSY"_qs);

        LoadedMainWindow main;
        QVERIFY(main.window());
        logIn(main);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_service->requestsOf(u"resume_probe"_qs).size(), 1);
        QCOMPARE(readHandoffArtifact(store).status, PendingSessionHandoffArtifactStatus::absent);
        QCOMPARE(readParkedArtifact(store).status, ParkedSessionArtifactStatus::valid);
        QVERIFY(m_service->requestsOf(u"handoff_status"_qs).isEmpty());
        QVERIFY(m_service->requestsOf(u"handoff_probe"_qs).isEmpty());
    }

    // Each way out of the take-over before the seat moved leaves the other computer's
    // seat alone and starts no seat here; the lobby refuses a new seat in this login.
    void leavingTheTakeOverKeepsTheSeatElsewhere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<QString>("connectToast");
        QTest::newRow("no")
            << u"handoff-confirm-no-button"_qs
            << u"다른 컴퓨터의 원격 PC는 그대로 유지합니다.\n새 접속은 시작하지 않았습니다."_qs
            << false << u"다른 컴퓨터의 기존 세션 상태가 확정되지 않아"_qs;
        QTest::newRow("code cancelled")
            << u"handoff-otp-cancel-button"_qs << u"장치 이어하기 인증을 잠시 중단했습니다."_qs
            << true << u"이전 장치 이어하기 결과를 먼저 안전 복구해야 합니다."_qs;
        QTest::newRow("release wait cancelled")
            << u"handoff-release-wait-cancel-button"_qs
            << u"기존 컴퓨터의 안전 해제 확인을 중단했습니다."_qs << true
            << u"이전 장치 이어하기 결과를 먼저 안전 복구해야 합니다."_qs;
    }

    void leavingTheTakeOverKeepsTheSeatElsewhere()
    {
        if (inHoldingLauncher())
            QSKIP("only the holding launcher's own test runs in its process");
        QFETCH(QString, button);
        QFETCH(QString, toast);
        QFETCH(bool, recordKept);
        QFETCH(QString, connectToast);
        // Nobody acknowledges a release: the other computer has no socket open.
        timings().handoffReleaseWaitLimit = 20000ms;
        const QString sessionKey = startSeatElsewhere();
        QVERIFY(!sessionKey.isEmpty());

        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        logInHere(main);
        if (QTest::currentTestFailed())
            return;
        if (button != u"handoff-confirm-no-button") {
            press(main, u"handoff-confirm-yes-button"_qs, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"handoff-otp-field"_qs)), 10000);
        }
        if (button == u"handoff-release-wait-cancel-button") {
            typeInto(itemOf(main.findByViewKey(u"handoff-otp-field"_qs)),
                     *m_service->handoffDesk()->lastCode(member));
            press(main, u"handoff-otp-submit-button"_qs, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(
                textOf(main, u"handoff-release-wait-text"_qs).contains(u"초 동안 기다립니다."_qs),
                10000);
            saveScreenshot(main.window(), u"release-wait.png"_qs);
        }
        press(main, button, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(controller).filter(toast).isEmpty(), 10000);
        QTRY_VERIFY(!controller->continuity().postLoginRoutingRunning);
        QVERIFY(!isShown(main.findByViewKey(button)));

        QCOMPARE(readHandoffArtifact(openRecoveryStore()).status,
                 recordKept ? PendingSessionHandoffArtifactStatus::valid
                            : PendingSessionHandoffArtifactStatus::absent);
        QCOMPARE(m_service->handoffDesk()->owner(sessionKey).generation, 1);
        QVERIFY(m_service->handoffDesk()->owner(sessionKey).deviceId.isEmpty());
        QVERIFY(!seatSession(sessionKey)->ended);
        QVERIFY(!controller->seat()->hasSession());

        // No new seat in this login while the other computer's state is open.
        click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(!toastTexts(controller).filter(connectToast).isEmpty(), 5000);
        QCOMPARE(m_service->requestsOf(u"start"_qs).size(), 1);
    }
};

QTEST_MAIN(TestHandoffRoad)
#include "tst_handoffroad.moc"
