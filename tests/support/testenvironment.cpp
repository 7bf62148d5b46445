/*
 * Helpers for tests that drive whole flows: they shrink and reset the process-wide timings, run
 * the test program again as a child process and kill it, and start a demo seat. Asynchronous work
 * is turned into plain calls by waitForTask, so these helpers spin a nested event loop while they
 * wait.
 */
#include "testenvironment.h"

#include "common/clock.h"
#include "common/timings.h"
#include "ledger/sessioneventledger.h"
#include "seat/seatstart.h"
#include "service/servicesession.h"
#include "system/macaddress.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace kavnir::test {

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("KAVNIR_TEST_BINARY_DIR");
    // An empty variable counts as unset; both fall back to the folder of the running test.
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

namespace {
// The result is shared, not referenced: when the wait times out, waitForFailure leaves by
// exception while this coroutine may still be suspended, and it can store its failure later.
QCoro::Task<void> captureFailure(QCoro::Task<void> task,
                                 std::shared_ptr<std::exception_ptr> failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}
} // namespace

std::exception_ptr waitForFailure(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                  std::source_location where)
{
    auto failure = std::make_shared<std::exception_ptr>();
    waitForTask(captureFailure(std::move(task), failure), limit, where);
    return *failure;
}

ScopedTimings::~ScopedTimings()
{
    resetTimings();
    resetWallClock();
}

void prepareRoadProcess()
{
    SessionEventLedger::instance()->setLogFolder(QString());
    waitForTask(getClientMacAddress());
}

void useRoadTimings()
{
    using namespace std::chrono_literals;
    timings().loginMinimum = 50ms;
    timings().heartbeatInterval = 200ms;
    timings().billingCheckInterval = 50ms;
    timings().watchdogStartupCheck = 5000ms;
    timings().watchdogConnectLimit = 8000ms;
}

qint64 lastLedgerSequence()
{
    const QList<SessionEvent> entries = ledgerEntries();
    return entries.isEmpty() ? 0 : entries.constLast().sequence;
}

void startTestProcess(QProcess &process, const char *variable, const QString &value,
                      const QString &testFunction, const QProcessEnvironment &moreVariables)
{
    // Taken at the time of the call, so variables this process has set with qputenv reach the
    // child too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), value);
    // Inserted last, so on a name clash these win over `variable`.
    environment.insert(moreVariables);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {testFunction});
    QVERIFY(process.waitForStarted(10000));
}

std::shared_ptr<ServiceSession> startDemoSeat()
{
    auto session = std::make_shared<ServiceSession>(initServiceSession(
        u"demo1234"_qs, u"demo5678"_qs, u"device-0123456789abcdefghijklmnopqrst"_qs));
    return waitForTask(sendSeatStart(session, std::nullopt, QString())).ok ? session : nullptr;
}

void killProcess(QProcess &process)
{
    // The process must be running: processId() is 0 otherwise, and kill() with 0 addresses the
    // caller's own process group.
    QVERIFY(::kill(pid_t(process.processId()), SIGKILL) == 0);
    QVERIFY(process.waitForFinished(10000));
    // Death by signal is reported as CrashExit; NormalExit would mean the process ended by itself
    // first.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
}

} // namespace kavnir::test
