#include "common/timings.h"
#include "connectorfolder.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

// An engine failure through the real window: the stand-in connector plays a failure,
// the stand-in service records what the launcher told it, and the connection screen
// shows what the member reads to a counsellor.
class TestEngineFailureRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    // The session operations the service received, in order, without the heartbeats.
    QStringList sessionOps() const
    {
        QStringList ops;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() != u"heartbeat") {
                ops << request.op();
            }
        }
        return ops;
    }

    std::optional<StandinRequest> firstOf(const QString &op) const
    {
        const QList<StandinRequest> found = m_service->requestsOf(op);
        return found.isEmpty() ? std::nullopt : std::optional(found.constFirst());
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();

        m_timings.emplace();
        useRoadTimings();
        timings().endRetryPause = 10ms;
        m_service =
            std::make_unique<StandinFixture>(demoState(), StandinPart::seat | StandinPart::reports);
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    // A black screen after the first frame: the service hears the connection error, then
    // the black-screen report, then the end of the seat as the seat's fault; the member
    // reads the support code and the Korean message.
    void blackScreenIsReportedEndedAndShown()
    {
        m_connector->useScenario("preset black-screen");
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_connector->engine());
        LauncherController *controller = controllerOf(main);
        QCOMPARE(controller->member().gameMode, 11);

        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"ERROR 244"_qs,
                                  15000);
        QCOMPARE(textOf(main, u"connection-status-title"_qs), u"블랙화면"_qs);
        saveScreenshot(main.window(), u"failure-pane.png"_qs);
        QCOMPARE(
            textOf(main, u"connection-message"_qs),
            u"PC방 컴퓨터에서 블랙화면이 계속 감지되었습니다.\n다른 좌석으로 다시 접속해 주세요."_qs);
        QCOMPARE(textOf(main, u"connection-footnote"_qs),
                 u"오류코드 244 · 상담 시 이 번호를 알려 주세요."_qs);
        QVERIFY(isShown(main.findByViewKey(u"connection-message"_qs)));
        QVERIFY(!isShown(main.findByViewKey(u"connection-time-sync-button"_qs)));

        const QStringList ops = sessionOps();
        const qsizetype reported = ops.indexOf(u"connection_error"_qs);
        const qsizetype blackScreen = ops.indexOf(u"failure_report"_qs);
        const qsizetype ended = ops.indexOf(u"end"_qs);
        QVERIFY2(reported >= 0 && reported < blackScreen && blackScreen < ended,
                 qPrintable(ops.join(u' ')));
        QCOMPARE(ops.count(u"end"_qs), 1);

        const std::optional<StandinRequest> error = firstOf(u"connection_error"_qs);
        QCOMPARE(error->value(u"support_code"_qs), std::optional(u"4001"_qs));
        QCOMPARE(error->value(u"support_code_v2"_qs), std::optional(u"244"_qs));
        QCOMPARE(error->value(u"error_category"_qs), std::optional(u"ENGINE_ERROR"_qs));
        QVERIFY(!error->value(u"session_log"_qs).value_or(QString()).isEmpty());
        const std::optional<StandinRequest> report = firstOf(u"failure_report"_qs);
        QCOMPARE(report->value(u"failure_type"_qs), std::optional(u"black_screen"_qs));
        QCOMPARE(report->value(u"support_code"_qs), std::optional(u"4001"_qs));
        const std::optional<StandinRequest> end = firstOf(u"end"_qs);
        QCOMPARE(end->value(u"end_kind"_qs), std::optional(u"seat_fault"_qs));
        QCOMPARE(end->value(u"exit_code"_qs), std::optional(u"4001"_qs));

        // The service's own record: the session is over, ended by that request.
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        const StandinSeatSession &record = m_service->state().seatSessions().constFirst();
        QVERIFY(record.ended);
        QCOMPARE(record.endKind, u"seat_fault"_qs);
        QCOMPARE(record.endedByEventKey, end->value(u"event_key"_qs).value_or(QString()));
        QCOMPARE(error->value(u"session_key"_qs), std::optional(record.sessionKey));

        // The launcher let the session and its connector go.
        QTRY_VERIFY_WITH_TIMEOUT(!m_connector->engine()->process(), 5000);
        QVERIFY(!controller->seat()->currentSession().session);
        QVERIFY(!controller->seat()->currentSession().failedAttemptEndUnconfirmed);
        QCOMPARE(controller->viewIndex(), 2);
    }
};

QTEST_MAIN(TestEngineFailureRoad)
#include "tst_enginefailureroad.moc"
