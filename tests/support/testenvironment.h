#pragma once

#include "taskwait.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <source_location>

class QProcess;

namespace kavnir {
struct ServiceSession;
} // namespace kavnir

namespace kavnir::test {

// The build folder of this configuration, handed to every test by CTest.
QString binaryDir();

// Restores the process-wide timings and clock shift when it leaves scope, so one
// test's shrunk timings never leak into the next.
class ScopedTimings
{
public:
    ScopedTimings() = default;
    ~ScopedTimings();
    ScopedTimings(const ScopedTimings &) = delete;
    ScopedTimings &operator=(const ScopedTimings &) = delete;
};

// A road's process writes no daily ledger file, and has looked the machine's MAC address
// up before its first window asks for it.
void prepareRoadProcess();

// The timings the roads through the real window run with: a quick login, heartbeat and
// billing check, and connect watchdogs that still leave a loaded machine its time.
void useRoadTimings();

// The sequence of the ledger's last entry, 0 when it has none: what a test logs after
// it is what comes later.
qint64 lastLedgerSequence();

// Starts this test program again, running only `testFunction`, with `variable` set to
// `value` and `moreVariables` over this process's environment; its output goes with this
// process's. The test function tells by the variable that it runs in that process.
void startTestProcess(QProcess &process, const char *variable, const QString &value,
                      const QString &testFunction,
                      const QProcessEnvironment &moreVariables = QProcessEnvironment());
// Kills the process as a crash or the task manager would, and waits until it is gone.
void killProcess(QProcess &process);

// The stand-in's demo member logged in on a device of its own, with a seat started on the
// service the launcher is pointed at; null when the service refused the start.
std::shared_ptr<ServiceSession> startDemoSeat();

// Waits for a task and hands back what it threw (null when it completed). Throws like
// waitForTask when the task is still running after the limit.
std::exception_ptr waitForFailure(QCoro::Task<void> task,
                                  std::chrono::milliseconds limit = taskWaitLimit,
                                  std::source_location where = std::source_location::current());

} // namespace kavnir::test
