#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "service/memberprofile.h"
#include "service/serviceendpoint.h"
#include "standinreporthandlers.h"
#include "standinseathandlers.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

const QByteArray scenarioVariable = "KAVNIR_STANDIN_SCENARIO";

QString textOf(const LoadedMainWindow &main, const QString &viewKey)
{
    QObject *item = main.findByViewKey(viewKey);
    return item ? item->property("text").toString() : QString();
}

} // namespace

// An engine failure through the real window: the stand-in connector plays a failure,
// the stand-in service records what the launcher told it, and the connection screen
// shows what the member reads to a counsellor.
class TestEngineFailureRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinService> m_service;
    std::shared_ptr<StandinReportBook> m_book;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<EngineSupervisor> m_engine;

    void playPreset(const QString &name)
    {
        const QString path = m_folder->filePath(u"scenario.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"preset "_qs.append(name).toUtf8());
        file.close();
        qputenv(scenarioVariable, QFile::encodeName(path));
    }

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
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() == op) {
                return request;
            }
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        test::waitForTask(getClientMacAddress());
    }

    void init()
    {
        forgetLoginFields();

        m_timings.emplace();
        timings().loginMinimum = 50ms;
        timings().heartbeatInterval = 200ms;
        timings().watchdogStartupCheck = 5000ms;
        timings().watchdogConnectLimit = 8000ms;
        timings().endRetryPause = 10ms;
        QString error;
        auto state = StandinState::fromFile(QStringLiteral(KAVNIR_STANDIN_DEMO_FIXTURE), &error);
        QVERIFY2(state, qPrintable(error));
        m_service = std::make_unique<StandinService>(std::move(*state));
        installSeatHandlers(*m_service);
        m_book = installReportHandlers(*m_service);
        QVERIFY(m_service->listen(0));
        qputenv(serviceHostEnvironment, m_service->baseUrl().toString().toUtf8());
        qputenv(serviceCaFileEnvironment, KAVNIR_STANDIN_CA_FILE);
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR),
                            m_folder->filePath(u"VaskelV4.exe"_qs)));
        m_engine = std::make_unique<EngineSupervisor>(m_folder->path());
    }

    void cleanup()
    {
        qunsetenv(scenarioVariable);
        m_engine.reset();
        m_book.reset();
        m_service.reset();
        m_folder.reset();
        m_timings.reset();
    }

    // A black screen after the first frame: the service hears the connection error, then
    // the black-screen report, then the end of the seat as the seat's fault; the member
    // reads the support code and the Korean message.
    void blackScreenIsReportedEndedAndShown()
    {
        playPreset(u"black-screen"_qs);
        LoadedMainWindow main;
        QVERIFY(main.window());
        logInAndConnect(main, m_engine.get());
        LauncherController *controller = controllerOf(main);
        QCOMPARE(controller->member().gameMode, 11);

        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"ERROR 244"_qs,
                                  15000);
        QCOMPARE(textOf(main, u"connection-status-title"_qs), u"블랙화면"_qs);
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
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->process(), 5000);
        QVERIFY(!controller->seat()->currentSession().session);
        QVERIFY(!controller->seat()->currentSession().failedAttemptEndUnconfirmed);
        QCOMPARE(controller->viewIndex(), 2);
    }
};

QTEST_MAIN(TestEngineFailureRoad)
#include "tst_enginefailureroad.moc"
