#include "common/timings.h"
#include "connectorfolder.h"
#include "continuity/exitintentrecord.h"
#include "continuity/recoverystore.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "scopeduserfolder.h"
#include "service/memberprofile.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

bool dialogShown(const LoadedMainWindow &main)
{
    QObject *dialog = main.findByViewKey(u"exit-confirmation-dialog"_qs);
    return dialog && dialog->property("opened").toBool();
}

QString dialogTitle(const LoadedMainWindow &main)
{
    return textOf(main, u"session-exit-dialog-title"_qs);
}

// Every line the daily ledger files hold so far.
QString dailyLedgerText(const QString &folder)
{
    QString text;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

std::optional<SessionEvent> entryTitled(const QString &title)
{
    const QList<SessionEvent> entries = ledgerEntries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->title == title)
            return *it;
    }
    return std::nullopt;
}

// The member closes the streaming window with its own close button.
QByteArray memberClosesViewScenario()
{
    return QByteArray("out KAVNIR_EVENT:PROCESS_READY\n"
                      "out KAVNIR_EVENT:FIRST_FRAME\n"
                      "sleep 300\n"
                      "out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed\n"
                      "sleep 1500\n"
                      "out KAVNIR_EVENT:VIEW_CLOSED|4400|") +
           u"사용자가 원격 화면 닫기 버튼을 눌렀습니다."_qs.toUtf8() + "\nhang\n";
}

} // namespace

// The ways out of the launcher through the real window: the title bar's close button,
// the connected screen's program exit 1 and the operator's exit on a closed remote
// window, each against the stand-in service's own record of the session.
class TestProgramExit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;
    std::optional<ScopedUserFolder> m_userFolder;
    std::unique_ptr<QTemporaryDir> m_logFolder;

    // What the process exit saw when it was called.
    struct ExitSeen
    {
        int calls = 0;
        int code = -1;
        bool windowHidden = false;
        QString ledgerOnDisk;
    };

    void watchExit(const LoadedMainWindow &main, ExitSeen &seen)
    {
        QQuickWindow *window = main.window();
        const QString folder = m_logFolder->path();
        controllerOf(main)->sessionEnd()->setProcessExit([&seen, window, folder](int code) {
            ++seen.calls;
            seen.code = code;
            seen.windowHidden = !window->isVisible();
            seen.ledgerOnDisk = dailyLedgerText(folder);
        });
    }

    std::optional<StandinBillingRecord> billing(const QString &sessionKey)
    {
        return billingRecord(m_service->state(), sessionKey);
    }

    // The session goes on: the service bills it, nothing ended it and the launcher
    // still watches it with its connector running.
    void verifyStillBilling(const LoadedMainWindow &main, const QString &sessionKey)
    {
        LauncherController *controller = controllerOf(main);
        const std::optional<StandinBillingRecord> record = billing(sessionKey);
        QVERIFY(record);
        QVERIFY(record->started);
        QVERIFY(!record->ended);
        QVERIFY(controller->seat()->hasSession());
        QVERIFY(m_connector->engine()->process());
        const qsizetype beats = m_service->requestsOf(u"heartbeat"_qs).size();
        QTRY_VERIFY_WITH_TIMEOUT(m_service->requestsOf(u"heartbeat"_qs).size() > beats, 5000);
        QVERIFY(!controller->isExiting());
    }

    // The question of program exit 1 answered no: it goes and stays gone, and the seat
    // goes on as before.
    void verifyNoKeepsTheSeat(const LoadedMainWindow &main, const ExitSeen &seen,
                              const QString &sessionKey)
    {
        press(main, u"connection-end-no-button"_qs);
        QTRY_VERIFY(!dialogShown(main));
        QTest::qWait(200);
        QVERIFY(!dialogShown(main));
        verifyStillBilling(main, sessionKey);
        QCOMPARE(seen.calls, 0);
        stopConnector(controllerOf(main), m_connector->engine());
    }

    // The service's record says the session ended the way given, and the connector is gone.
    void verifyEndedOnService(const QString &sessionKey, const QString &endKind, bool byProgramExit)
    {
        const std::optional<StandinBillingRecord> record = billing(sessionKey);
        QVERIFY(record);
        QVERIFY(record->ended);
        QCOMPARE(record->endKind, endKind);
        QCOMPARE(record->endedByProgramExit, byProgramExit);
        QVERIFY(!m_connector->engine()->process());
    }

    // Notes the window's program exits in `seen` and bills; the live session's key.
    QString billWatchingExits(const LoadedMainWindow &main, ExitSeen &seen)
    {
        watchExit(main, seen);
        return reachBilling(main, m_connector->engine());
    }

    // Bills, then closes the window while the service refuses both attempts of the end:
    // the retry question is then up, nothing has ended and the program is still here.
    QString closeUntilTheRetryQuestion(const LoadedMainWindow &main, ExitSeen &seen)
    {
        LauncherController *controller = controllerOf(main);
        const QString sessionKey = billWatchingExits(main, seen);
        [&] {
            QTRY_VERIFY(controller->isCloseEnabled());
            // Every end is refused until the test lets the service act on them again.
            failNextEnds(*m_service, 100000);
            press(main, u"caption-close-button"_qs);
            QTRY_VERIFY(dialogShown(main));
            press(main, u"connection-end-yes-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(controller->sessionEnd()->isRetryQuestionOpen(), 10000);
            QTRY_VERIFY(dialogShown(main));
            QCOMPARE(dialogTitle(main), u"접속 종료 재시도"_qs);
            QVERIFY(!billing(sessionKey)->ended);
            QCOMPARE(seen.calls, 0);
        }();
        return sessionKey;
    }

private Q_SLOTS:
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        forgetLoginFields();
        m_timings.emplace();
        useRoadTimings();
        timings().endOp = 400ms;
        timings().endRetryPause = 50ms;
        timings().endRetryGuard = 300ms;
        timings().exitIntentResendFast = 300ms;
        m_service = std::make_unique<StandinFixture>(demoState(), StandinPart::seat);
        m_userFolder.emplace();
        m_logFolder = std::make_unique<QTemporaryDir>();
        SessionEventLedger::instance()->setLogFolder(m_logFolder->path());
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        waitForTask(waitForLedgerWrites(5s));
        SessionEventLedger::instance()->setLogFolder(QString());
        m_logFolder.reset();
        m_userFolder.reset();
        m_timings.reset();
    }

    // With nothing running the close button asks plainly; no, Escape and a second close
    // change nothing, yes closes without a word to the service.
    void closeWithNothingRunningAsksPlainly()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        watchExit(main, seen);
        LauncherController *controller = controllerOf(main);
        QTRY_VERIFY(controller->isCloseEnabled());
        const qsizetype before = m_service->requests().size();

        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(dialogShown(main));
        QCOMPARE(dialogTitle(main), u"프로그램 종료"_qs);
        QCOMPARE(textOf(main, u"session-exit-question-text"_qs),
                 u"프로그램을 정말로 종료할까요?"_qs);
        QVERIFY(!isShown(main.findByViewKey(u"connection-end-summary"_qs)));
        QCOMPARE(itemOf(main.findByViewKey(u"connection-end-yes-button"_qs))->width(), 230.0);
        QVERIFY(!main.findByViewKey(u"session-exit-question-dot-0"_qs));
        saveScreenshot(main.window(), u"exit-dialog-plain.png"_qs);

        // A second close while the question stands neither stacks nor answers it.
        QVERIFY(!main.window()->close());
        QTest::qWait(100);
        QVERIFY(dialogShown(main));
        QCOMPARE(seen.calls, 0);

        press(main, u"connection-end-no-button"_qs);
        QTRY_VERIFY(!dialogShown(main));
        QVERIFY(main.window()->isVisible());
        QVERIFY(!controller->isExiting());

        // Escape is a way out, so it is a no.
        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(dialogShown(main));
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QTRY_VERIFY(!controller->exitConfirmation()->isOpen());
        QTRY_VERIFY(!dialogShown(main));
        // A click outside the dialog does not close it.
        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(dialogShown(main));
        QTest::mouseClick(main.window(), Qt::LeftButton, {}, QPoint(5, 690));
        QTest::qWait(100);
        QVERIFY(dialogShown(main));
        QCOMPARE(seen.calls, 0);

        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 5000);
        QCOMPARE(seen.code, 0);
        QVERIFY(seen.windowHidden);
        QVERIFY2(seen.ledgerOnDisk.contains(u"창 닫기 버튼으로 프로그램 종료"_qs),
                 qPrintable(seen.ledgerOnDisk));
        const std::optional<SessionEvent> entry = entryTitled(u"창 닫기 버튼으로 프로그램 종료"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->category, u"APP_EXIT"_qs);
        QCOMPARE(entry->detail, u"일반 종료 확인 후 프로그램 종료"_qs);
        QCOMPARE(m_service->requests().size(), before);
    }

    // Close while billed asks for program exit 1; no leaves the seat billing, yes ends
    // it on the service and the window goes only once the ledger is on disk.
    void closeWhileBilledEndsTheSession_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void closeWhileBilledEndsTheSession()
    {
        QFETCH(bool, yes);
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        LauncherController *controller = controllerOf(main);
        const QString sessionKey = billWatchingExits(main, seen);
        QVERIFY(!sessionKey.isEmpty());
        QTRY_VERIFY(controller->isCloseEnabled());

        press(main, u"caption-close-button"_qs);
        QTRY_VERIFY(dialogShown(main));
        QCOMPARE(dialogTitle(main), u"프로그램 종료①"_qs);
        QVERIFY(isShown(main.findByViewKey(u"connection-end-summary"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"session-exit-question-dot-1"_qs)));
        QCOMPARE(textOf(main, u"session-exit-question-item-0"_qs),
                 u"접속된 세션을 완전히 종료하고"_qs);
        saveScreenshot(main.window(), u"exit-dialog-full.png"_qs);

        if (!yes) {
            verifyNoKeepsTheSeat(main, seen, sessionKey);
            return;
        }

        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 15000);
        QCOMPARE(seen.code, 0);
        QVERIFY(seen.windowHidden);
        for (const QString &title :
             {u"창 닫기 버튼으로 프로그램 종료"_qs, u"세션 종료 확인 완료"_qs})
            QVERIFY2(seen.ledgerOnDisk.contains(title), qPrintable(title));
        QCOMPARE(entryTitled(u"창 닫기 버튼으로 프로그램 종료"_qs)->detail,
                 u"서버 과금 중 확인 후 창 최소화·세션 정리"_qs);
        verifyEndedOnService(sessionKey, u"window_close"_qs, true);
        // Confirmed, the intent it left for a crash is gone.
        QCOMPARE(readExitIntentArtifact(openRecoveryStore()), std::nullopt);
        QCOMPARE(controller->seat()->currentSession().lastEndedSessionKey,
                 std::optional<QString>(sessionKey));
    }

    // The service does not confirm the end: the window comes back with the toast and the
    // launcher is usable, while the member's choice stands as an intent on disk that goes
    // out again, with the same key, until the service confirms it.
    void unconfirmedCloseKeepsResendingTheSameEnd()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        LauncherController *controller = controllerOf(main);
        const QString sessionKey = closeUntilTheRetryQuestion(main, seen);
        if (QTest::currentTestFailed())
            return;
        const std::optional<QJsonObject> intent = readExitIntentArtifact(openRecoveryStore());
        QVERIFY(intent);
        QCOMPARE(intent->value(u"session_key"_qs).toString(), sessionKey);
        QCOMPARE(intent->value(u"kind"_qs).toString(), u"window_close"_qs);
        const QString eventKey = intent->value(u"event_key"_qs).toString();
        press(main, u"connection-end-no-button"_qs);

        QTRY_VERIFY_WITH_TIMEOUT(entryTitled(u"창 X 종료 중 서버 응답 미확인"_qs), 5000);
        QTRY_VERIFY(!controller->isExiting());
        QVERIFY(main.window()->isVisible());
        QVERIFY(!main.window()->windowStates().testFlag(Qt::WindowMinimized));
        QTRY_VERIFY(main.findByViewKey(u"toast"_qs));
        NotificationListModel *toasts = controller->notifier()->toasts();
        QCOMPARE(toasts->rowCount(), 1);
        const QStringList lines =
            toasts->data(toasts->index(0), NotificationListModel::LinesRole).toStringList();
        QCOMPARE(lines.value(0), u"서버에서 접속 종료를 확인하지 못했습니다."_qs);
        QCOMPARE(seen.calls, 0);
        // Local use stopped with the member's choice: no picture, no billing heartbeat.
        QVERIFY(!m_connector->engine()->process());
        QVERIFY(!billing(sessionKey)->ended);

        // The service answers again: the same end goes out by itself and settles it.
        m_service->clearFaults();
        m_service->state().clearRefusals(u"end"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(billing(sessionKey)->ended, 10000);
        QCOMPARE(billing(sessionKey)->endedByEventKey, eventKey);
        QCOMPARE(billing(sessionKey)->endKind, u"window_close"_qs);
        QVERIFY(billing(sessionKey)->endedByProgramExit);
        for (const StandinRequest &end : m_service->requestsOf(u"end"_qs))
            QCOMPARE(end.value(u"event_key"_qs), std::optional(eventKey));
        QTRY_COMPARE_WITH_TIMEOUT(readExitIntentArtifact(openRecoveryStore()), std::nullopt, 5000);
        QCOMPARE(seen.calls, 0);
    }

    // The member answers the retry question yes: the end goes out again, the service
    // confirms it and only then does the program go.
    void retryAnsweredYesEndsTheSessionAndExits()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        LauncherController *controller = controllerOf(main);
        const QString sessionKey = closeUntilTheRetryQuestion(main, seen);
        if (QTest::currentTestFailed())
            return;
        m_service->state().clearRefusals(u"end"_qs);
        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 15000);
        QVERIFY(!controller->sessionEnd()->isRetryQuestionOpen());
        QVERIFY(seen.ledgerOnDisk.contains(u"세션 종료 확인 완료"_qs));
        verifyEndedOnService(sessionKey, u"window_close"_qs, true);
    }

    // The connected screen's red exit asks for program exit 1; the green one rests
    // while parking has no flow to start.
    void connectedExitButtonEndsTheSession_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void connectedExitButtonEndsTheSession()
    {
        QFETCH(bool, yes);
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        LauncherController *controller = controllerOf(main);
        const QString sessionKey = billWatchingExits(main, seen);

        QObject *parkExit = main.findByViewKey(u"connected-park-exit-button"_qs);
        QVERIFY(isShown(parkExit));
        // Program exit 2 is offered beside it; its question answered no keeps the seat.
        QTRY_VERIFY(parkExit->property("hasAction").toBool());
        click(itemOf(parkExit));
        QTRY_VERIFY(isShown(main.findByViewKey(u"park-exit-no-button"_qs)));
        click(itemOf(main.findByViewKey(u"park-exit-no-button"_qs)));
        QTRY_VERIFY(!dialogShown(main));
        QVERIFY(m_service->requestsOf(u"park_prepare"_qs).isEmpty());

        QVERIFY(
            main.findByViewKey(u"connected-full-exit-button"_qs)->property("hasAction").toBool());
        press(main, u"connected-full-exit-button"_qs);
        QTRY_VERIFY(dialogShown(main));
        QCOMPARE(dialogTitle(main), u"프로그램 종료①"_qs);
        // A second press while the question stands asks nothing more.
        controller->sessionEnd()->exitConnectedProgram();

        if (!yes) {
            verifyNoKeepsTheSeat(main, seen, sessionKey);
            return;
        }
        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 15000);
        QVERIFY(seen.windowHidden);
        for (const QString &title :
             {u"고객이 접속기 완전 종료를 확인함"_qs, u"서버 세션과 원격 엔진 정리 완료"_qs})
            QVERIFY2(seen.ledgerOnDisk.contains(title), qPrintable(title));
        verifyEndedOnService(sessionKey, u"normal"_qs, true);
    }

    // A logout ends the member's session: while its end is on its way the close button
    // rests, so that no second end reports the first as unconfirmed. The logout then
    // leaves no password in the form of a member who did not ask to keep it.
    void closeRestsWhileALogoutEndsTheSession()
    {
        m_connector->useScenario("preset black-screen\n");
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        watchExit(main, seen);
        LauncherController *controller = controllerOf(main);
        // The failed attempt's end is refused, so its seat stays live behind the failure.
        failNextEnds(*m_service, 2);
        logInAndConnect(main, m_connector->engine());
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->currentSession().failedAttemptEndUnconfirmed,
                                 15000);
        QVERIFY(controller->seat()->hasSession());
        QVERIFY(!controller->loginPage()->rememberPassword());
        QVERIFY(!controller->loginPage()->password().isEmpty());
        const QString sessionKey = *controller->seat()->currentSession().session->sessionKey;
        press(main, u"connection-failure-lobby-button"_qs);
        QTRY_COMPARE(controller->viewIndex(), 1);

        // Both attempts of the logout's end go unanswered for a while; the status probe
        // then finds the session ended.
        delayNextEnds(*m_service, 2000ms, 2);
        const qint64 from = lastLedgerSequence();
        press(main, u"login-lobby-back-button"_qs);
        QTRY_VERIFY(controller->isEndingSession());
        QVERIFY(!controller->isCloseEnabled());
        QVERIFY(!main.window()->close());
        QTest::qWait(100);
        QVERIFY(!dialogShown(main));

        QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 0, 10000);
        QVERIFY(billing(sessionKey)->ended);
        QVERIFY(!controller->isLoggedIn());
        for (const SessionEvent &event : ledgerEntries()) {
            if (event.sequence > from)
                QVERIFY2(!event.title.contains(u"미확인"_qs), qPrintable(event.title));
        }
        QCOMPARE(seen.calls, 0);
        QCOMPARE(textOf(main, u"login-password-field"_qs), QString());
        QCOMPARE(controller->loginPage()->password(), QString());
        QCOMPARE(textOf(main, u"login-id-field"_qs), u"demo1234"_qs);
    }

    // The seat-reassignment panel's "프로그램 종료" is program exit 1 behind the same
    // question; with no seat held nothing goes to the service.
    void reassignmentPanelExitAsksFirst()
    {
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        watchExit(main, seen);
        LauncherController *controller = controllerOf(main);
        logIn(main);
        controller->seat()->connectionScreen().reassignmentText = u"다른 좌석 배정"_qs;
        controller->seat()->connectionScreen().reassignmentSeconds = 12;
        controller->setViewIndex(LauncherView::Connection);
        controller->seat()->rebuild();
        QTRY_COMPARE(controller->sessionPage()->view().pane, ConnectionPane::Reassignment);

        press(main, u"connection-notice-secondary"_qs);
        QTRY_VERIFY(dialogShown(main));
        QCOMPARE(dialogTitle(main), u"프로그램 종료①"_qs);
        press(main, u"connection-end-yes-button"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 5000);
        const std::optional<SessionEvent> entry =
            entryTitled(u"고객이 접속기 완전 종료를 확인함"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->detail, u"다른 좌석 재배정 안내 화면에서 프로그램 종료"_qs);
        QVERIFY(seen.ledgerOnDisk.contains(u"서버 세션과 원격 엔진 정리 완료"_qs));
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
    }

    // The orange park dialog asks its own question in the real window; its yes button
    // is the wide one and every other way out is a no.
    void parkDialogAsksItsOwnQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << u"park-exit-yes-button"_qs;
        QTest::newRow("no") << u"park-exit-no-button"_qs;
        QTest::newRow("escape") << QString();
    }

    void parkDialogAsksItsOwnQuestion()
    {
        QFETCH(QString, answer);
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        QCoro::Task<bool> asking = controller->exitConfirmation()->confirmParkExit();
        QTRY_VERIFY(dialogShown(main));
        QCOMPARE(dialogTitle(main), u"프로그램 종료②"_qs);
        QVERIFY(isShown(main.findByViewKey(u"park-exit-summary"_qs)));
        QVERIFY(isShown(main.findByViewKey(u"session-exit-question-dot-3"_qs)));
        QVERIFY(!main.findByViewKey(u"session-exit-question-dot-4"_qs));
        QCOMPARE(textOf(main, u"session-exit-question-item-2"_qs),
                 u"이후 다시 접속하면 사용하던 원격 PC에\n"
                 u"그대로 연결되어 게임을 이어서 할 수 있습니다."_qs);
        QCOMPARE(itemOf(main.findByViewKey(u"park-exit-yes-button"_qs))->width(), 390.0);
        saveScreenshot(main.window(), u"exit-dialog-park.png"_qs);

        if (answer.isEmpty())
            QTest::keyClick(main.window(), Qt::Key_Escape);
        else
            press(main, answer);
        QCOMPARE(waitForTask(std::move(asking), 5s), answer == u"park-exit-yes-button"_qs);
        QTRY_VERIFY(!dialogShown(main));
    }

    // The operator turns a closed remote window into program exit 1: nobody is asked,
    // the session ends on the service and the process ends with code 0.
    void operatorExitOnRemoteCloseAsksNothing()
    {
        m_service->state().member(u"demo1234"_qs)->logoutOnRemoteClose = true;
        m_connector->useScenario(memberClosesViewScenario());
        LoadedMainWindow main;
        QVERIFY(main.window());
        ExitSeen seen;
        watchExit(main, seen);
        logInAndConnect(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QVERIFY(controller);
        QTRY_COMPARE_WITH_TIMEOUT(seen.calls, 1, 20000);
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        const QString sessionKey = m_service->state().seatSessions().constFirst().sessionKey;
        QCOMPARE(seen.code, 0);
        QVERIFY(!controller->exitConfirmation()->isOpen());
        QVERIFY(
            seen.ledgerOnDisk.contains(u"운영 설정에 따라 원격창 닫기를 프로그램 종료①로 처리"_qs));
        const std::optional<StandinBillingRecord> record = billing(sessionKey);
        QVERIFY(record && record->ended);
        QVERIFY(record->endedByProgramExit);
    }
};

QTEST_MAIN(TestProgramExit)
#include "tst_programexit.moc"
