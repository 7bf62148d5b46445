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
#include "taskwait.h"
#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Set in the launcher process that the SIGKILL test starts and then kills; its value is
// the file that the launcher writes once its end is known to be unconfirmed.
const char exitingLauncherEnvironment[] = "KAVNIR_TEST_EXITING_LAUNCHER";
// How that launcher leaves: "close" by the window's close button, else by the connected
// screen's program exit 1.
const char exitingLauncherWayOut[] = "KAVNIR_TEST_EXITING_WAY_OUT";

bool inExitingLauncher()
{
    return qEnvironmentVariableIsSet(exitingLauncherEnvironment);
}

std::optional<SessionEvent> entrySince(qint64 from, const QString &title)
{
    for (const SessionEvent &event : ledgerEntries()) {
        if (event.sequence > from && event.title == title)
            return event;
    }
    return std::nullopt;
}

std::optional<QJsonObject> storedIntent()
{
    return readExitIntentArtifact(openRecoveryStore());
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;
    std::optional<ScopedUserFolder> m_userFolder;

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();

        m_timings.emplace();
        useRoadTimings();
        timings().endOp = 400ms;
        timings().endRetryPause = 50ms;
        timings().endRetryGuard = 300ms;
        timings().exitIntentResendFast = 300ms;
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        if (inExitingLauncher())
            return; // the killed launcher talks to its parent's stand-in, in its user folder
        m_service = std::make_unique<StandinFixture>(demoState(), StandinPart::seat);
        // The recovery store of this test alone: the member's user folder.
        m_userFolder.emplace();
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        if (!m_userFolder)
            return; // a launcher started by a test keeps the user folder it was given
        m_userFolder.reset();
        m_timings.reset();
    }

    // Program exit 1 while the service does not answer `end`: the intent survives the
    // launcher's sudden end and the next start settles it with the same event key.
    void programExitIntentOutlivesTheLauncher()
    {
        if (inExitingLauncher())
            QSKIP("only the killed launcher's own test runs in its process");
        const qint64 from = lastLedgerSequence();
        QString sessionKey;
        QString eventKey;
        int exits = 0;
        {
            LoadedMainWindow main;
            QVERIFY(main.window());
            LauncherController *controller = controllerOf(main);
            controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
            // Billed minutes run fast, so that the service's count leaves the login's.
            m_service->state().setMinutesPerSecond(60.0);
            sessionKey = reachBilling(main, m_connector->engine());
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY_WITH_TIMEOUT(controller->member().remainingMinutes < 600, 10000);

            delayNextEnds(*m_service, 60s);
            press(main, u"connected-full-exit-button"_qs);
            press(main, u"connection-end-yes-button"_qs);

            // The record is on disk before anything else is known.
            QTRY_VERIFY_WITH_TIMEOUT(storedIntent().has_value(), 5000);
            eventKey = storedIntent()->value(u"event_key"_qs).toString();
            QCOMPARE(storedIntent()->value(u"session_key"_qs).toString(), sessionKey);
            QVERIFY(!eventKey.isEmpty());

            // The picture stops and the ledger says the end is unconfirmed.
            QTRY_VERIFY_WITH_TIMEOUT(!m_connector->engine()->process(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(entrySince(from, u"종료① 전송 미확인 · 로컬 사용 중단"_qs),
                                     10000);
            QVERIFY(!entrySince(from, u"세션 종료 확인 완료"_qs));
            // The account card stops at the service's last count, not at the login's.
            const qint64 lastCounted = controller->member().remainingMinutes;
            QVERIFY(lastCounted < 600);
            QCOMPARE(textOf(main, u"member-remaining-value"_qs),
                     QString::number(lastCounted) + u"분"_qs);

            // The member declines the retry; the launcher stays, seats stay blocked.
            // It is the exit confirmation's own modal question.
            QTRY_VERIFY_WITH_TIMEOUT(controller->sessionEnd()->isRetryQuestionOpen(), 10000);
            QTRY_VERIFY(controller->exitConfirmation()->isOpen());
            QCOMPARE(textOf(main, u"session-exit-dialog-title"_qs), u"접속 종료 재시도"_qs);
            QCOMPARE(textOf(main, u"session-exit-question-text"_qs),
                     u"종료 신호가 제대로 전달되지 않았습니다.\n지금 다시 종료를 시도할까요?"_qs);
            QVERIFY(!isShown(main.findByViewKey(u"connection-end-summary"_qs)));
            QCOMPARE(controller->exitConfirmation()->view().yesLabel, u"예, 다시 종료 시도"_qs);
            press(main, u"connection-end-no-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->sessionEnd()->isRetryQuestionOpen(), 5000);
            QVERIFY(!controller->exitConfirmation()->isOpen());
            QVERIFY(entrySince(from, u"고객이 종료 재시도를 보류함"_qs));
            QVERIFY(controller->seat()->connectBlockers().exitRecordPendingOrChecking);
            QCOMPARE(exits, 0);
            // The window goes away with no exit path run, as a killed process would.
        }
        QVERIFY(storedIntent().has_value());

        // The service answers again; a new start re-sends the stored end.
        m_service->clearFaults();
        // The new start meets the login form as the first did.
        forgetLoginFields();

        const qint64 restart = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
        QTRY_VERIFY_WITH_TIMEOUT(!storedIntent().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->seat()->connectBlockers().exitRecordPendingOrChecking,
                                 5000);
        QVERIFY(!entrySince(restart, u"이전 종료① 요청 재전달 확인 필요"_qs));

        const std::optional<StandinBillingRecord> billing =
            billingRecord(m_service->state(), sessionKey);
        QVERIFY(billing);
        QVERIFY(billing->ended);
        QVERIFY(billing->endedByProgramExit);
        QCOMPARE(billing->endedByEventKey, eventKey);
        QCOMPARE(m_service->state().seatSessions().size(), 1);

        // A new connect is allowed and reaches the seat.
        reachBilling(main, m_connector->engine());
        QCOMPARE(m_service->state().seatSessions().size(), 2);
        QCOMPARE(exits, 0);
        stopConnector(controller, m_connector->engine());
    }

    // The launcher that the next test kills: it leaves by program exit 1 or by the
    // window's close button while the service holds back its answer. Once the end is
    // known to be unconfirmed it says so through the file it was given, and waits to be
    // killed.
    void exitingLauncher()
    {
        if (!inExitingLauncher())
            QSKIP("runs only in the launcher process the SIGKILL test starts");
        const qint64 from = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        int exits = 0;
        controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
        const QString sessionKey = reachBilling(main, m_connector->engine());
        if (QTest::currentTestFailed())
            return;
        if (qEnvironmentVariable(exitingLauncherWayOut) == u"close") {
            QTRY_VERIFY(controller->isCloseEnabled());
            press(main, u"caption-close-button"_qs);
        } else {
            press(main, u"connected-full-exit-button"_qs);
        }
        press(main, u"connection-end-yes-button"_qs);

        QTRY_VERIFY_WITH_TIMEOUT(storedIntent().has_value(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_connector->engine()->process(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(entrySince(from, u"종료① 전송 미확인 · 로컬 사용 중단"_qs), 10000);
        QVERIFY(!entrySince(from, u"세션 종료 확인 완료"_qs));
        QCOMPARE(exits, 0);

        QFile said(qEnvironmentVariable(exitingLauncherEnvironment));
        QVERIFY(said.open(QIODevice::WriteOnly));
        said.write(sessionKey.toUtf8() + '\n' +
                   storedIntent()->value(u"event_key"_qs).toString().toUtf8());
        said.close();
        QTest::qWait(60000);
        QFAIL("the launcher should have been killed while its end was unconfirmed");
    }

    // Program exit 1, or the window's close, in a launcher process that is then killed: a
    // new launcher process on the same user folder re-sends the stored end with the same
    // event key and kind at start-up, and the seat ends without anything more asked of
    // the member.
    void programExitIntentOutlivesAKilledLauncher_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<QString>("endKind");
        QTest::newRow("program exit ①") << u"exit"_qs << u"normal"_qs;
        QTest::newRow("window close") << u"close"_qs << u"window_close"_qs;
    }

    void programExitIntentOutlivesAKilledLauncher()
    {
        if (inExitingLauncher())
            QSKIP("only the killed launcher's own test runs in its process");
        QFETCH(QString, wayOut);
        QFETCH(QString, endKind);
        // The service neither answers nor acts on any end until it is told to.
        failNextEnds(*m_service, 100000);
        delayNextEnds(*m_service, 60s);
        QTemporaryDir talk;
        const QString saidFile = talk.filePath(u"unconfirmed"_qs);
        QProcess launcher;
        QProcessEnvironment wayOutVariable;
        wayOutVariable.insert(QString::fromLatin1(exitingLauncherWayOut), wayOut);
        startTestProcess(launcher, exitingLauncherEnvironment, saidFile, u"exitingLauncher"_qs,
                         wayOutVariable);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(saidFile) || launcher.state() == QProcess::NotRunning, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saidFile).size() > 0, 5000);
        killProcess(launcher);
        if (QTest::currentTestFailed())
            return;

        QFile said(saidFile);
        QVERIFY(said.open(QIODevice::ReadOnly));
        const QList<QByteArray> keys = said.readAll().split('\n');
        QCOMPARE(keys.size(), 2);
        const QString sessionKey = QString::fromUtf8(keys.at(0));
        const QString eventKey = QString::fromUtf8(keys.at(1));
        QVERIFY(!eventKey.isEmpty());
        QVERIFY(storedIntent().has_value());
        QCOMPARE(storedIntent()->value(u"event_key"_qs).toString(), eventKey);
        QCOMPARE(storedIntent()->value(u"session_key"_qs).toString(), sessionKey);
        QCOMPARE(storedIntent()->value(u"kind"_qs).toString(), endKind);
        // Nothing ended the seat: with its launcher gone it bills on.
        QVERIFY(!billingRecord(m_service->state(), sessionKey)->ended);
        QVERIFY(m_service->state().isBilling(*m_service->state().seatSession(sessionKey)));
        QVERIFY(!m_service->requestsOf(u"end"_qs).isEmpty());

        // The service answers again; a new launcher starts on the same user folder.
        m_service->clearFaults();
        m_service->state().clearRefusals(u"end"_qs);
        forgetLoginFields(); // so that the form starts as the first launcher's did
        const qint64 restart = lastLedgerSequence();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        int exits = 0;
        controller->sessionEnd()->setProcessExit([&exits](int) { ++exits; });
        QTRY_VERIFY_WITH_TIMEOUT(!storedIntent().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->seat()->connectBlockers().exitRecordPendingOrChecking,
                                 5000);
        QVERIFY(!entrySince(restart, u"이전 종료① 요청 재전달 확인 필요"_qs));

        // The service's own record: one session, ended once, by the stored intent.
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        const std::optional<StandinBillingRecord> billing =
            billingRecord(m_service->state(), sessionKey);
        QVERIFY(billing);
        QVERIFY(billing->ended);
        QVERIFY(billing->endedByProgramExit);
        QCOMPARE(billing->endedByEventKey, eventKey);
        QCOMPARE(billing->endKind, endKind);
        for (const StandinRequest &end : m_service->requestsOf(u"end"_qs)) {
            QCOMPARE(end.value(u"event_key"_qs), std::optional(eventKey));
            QCOMPARE(end.value(u"end_kind"_qs), std::optional(endKind));
        }

        reachBilling(main, m_connector->engine());
        QCOMPARE(m_service->state().seatSessions().size(), 2);
        QCOMPARE(exits, 0);
        stopConnector(controller, m_connector->engine());
    }

    // The service ends a billed session on its own: the notice shows the reason and its
    // code, and its buttons do what they say.
    void serverEndShowsItsReasonAndCode_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("exit") << false;
        QTest::newRow("connect again") << true;
    }

    void serverEndShowsItsReasonAndCode()
    {
        if (inExitingLauncher())
            QSKIP("only the killed launcher's own test runs in its process");
        QFETCH(bool, reconnect);
        const qint64 from = lastLedgerSequence();
        int exits = 0;
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->sessionEnd()->setProcessExit([&exits](int code) { exits += 1 + code; });
        const QString sessionKey = reachBilling(main, m_connector->engine());
        if (QTest::currentTestFailed())
            return;

        endSessionServerSide(m_service->state(), sessionKey, 8, u"TIME_USED_UP"_qs, QString());
        QTRY_COMPARE_WITH_TIMEOUT(controller->seatSession().connectionScreen().serverEndedNotice,
                                  true, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_connector->engine()->process(), 10000);
        QVERIFY(isShown(main.findByViewKey(u"connection-notice-details"_qs)));
        const QVariantMap notice = controller->sessionPage()->view().notice;
        const QString shown =
            QString::fromUtf8(QJsonDocument::fromVariant(notice).toJson(QJsonDocument::Compact));
        QVERIFY2(shown.contains(u"이용 시간이 모두 소진되어 접속을 종료합니다."_qs),
                 qPrintable(shown));
        QVERIFY2(shown.contains(u"5508"_qs), qPrintable(shown));
        const std::optional<SessionEvent> entry =
            entrySince(from, u"서버의 확정 종료 신호 수신"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->category, u"SERVER_END"_qs);
        QCOMPARE(entry->code, std::optional<int>(5508));
        QVERIFY(!controller->seat()->hasSession());
        // The end time reads as every other date-time of the connection screen does.
        const QString endTime = textOf(main, u"connection-notice-value-종료 시각"_qs);
        QVERIFY2(QRegularExpression(
                     QRegularExpression::anchoredPattern(uR"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"_qs))
                     .match(endTime)
                     .hasMatch(),
                 qPrintable(endTime));
        saveScreenshot(main.window(), u"server-ended.png"_qs);

        if (reconnect) {
            press(main, u"connection-notice-primary"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(m_service->state().seatSessions().size() == 2, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs),
                                      u"STREAM ONLINE"_qs, 15000);
            QVERIFY(entrySince(from, u"서버 종료 후 새 접속 요청"_qs));
            stopConnector(controller, m_connector->engine());
        } else {
            press(main, u"connection-notice-secondary"_qs);
            QTRY_VERIFY(controller->exitConfirmation()->isOpen());
            QCOMPARE(controller->exitConfirmation()->view().title, u"프로그램 종료①"_qs);
            press(main, u"connection-end-yes-button"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(exits, 1, 10000);
            QVERIFY(entrySince(from, u"고객이 접속기 완전 종료를 확인함"_qs));
            QCOMPARE(m_service->state().seatSessions().size(), 1);
        }
        const std::optional<StandinBillingRecord> billing =
            billingRecord(m_service->state(), sessionKey);
        QVERIFY(billing && billing->ended);
        QVERIFY(billing->endedByEventKey.isEmpty());
    }
};

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
