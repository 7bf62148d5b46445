/*
 * Runs real child processes under EngineSupervisor and checks what it reports: events in order,
 * exit codes, launch results and the files left in the folder. A test copies a scriptable
 * connector into a fresh temporary folder, writes its steps to scenario.txt, launches it and polls
 * a Recorder that the supervisor's two callbacks fill. The connector and its script must be in
 * place before the launch, because the script's path is handed over in an environment variable.
 * Waiting is done with the QTRY macros and qWait, which keep the event loop turning so that
 * callbacks can arrive. After each test, a connector that is still running is stopped before its
 * supervisor and folder are destroyed.
 */
#include "common/clock.h"
#include "common/timings.h"
#include "engine/enginelineprotocol.h"
#include "engine/enginesupervisor.h"
#include "engine/legacyengineexecutables.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;
using Type = EngineRuntimeEventType;

// QTest stores data columns by meta type; this one is the "types" column of
// lastLinesBeforeExitAreNotLost_data.
Q_DECLARE_METATYPE(QList<kavnir::EngineRuntimeEventType>)

namespace {

// Holds the path of the script, not the script itself. When it is unset the connector plays its
// healthy run, which healthyConnectorStreamsUntilToldToExit relies on.
const QString scenarioVariable = u"KAVNIR_STANDIN_SCENARIO"_qs;

// Everything one launch reported, in order.
struct Recorder
{
    QList<EngineEvent> events;
    QList<int> exits;
    // Stays -1 until the exit callback runs, so an exit after zero events can be told from no exit
    // at all.
    qsizetype eventsBeforeExit = -1;

    // The callbacks capture this, so a Recorder handed to a launch must stay at its address for as
    // long as the supervisor may still call them.
    EngineSupervisor::EventListener listener()
    {
        return [this](const EngineEvent &event) {
            events << event;
        };
    }
    EngineSupervisor::ExitCallback exitCallback()
    {
        // The event count is frozen at the moment of exit. If it later equals the full number of
        // events, nothing was delivered after the exit.
        return [this](int exitCode) {
            exits << exitCode;
            eventsBeforeExit = events.size();
        };
    }
    QList<Type> types() const
    {
        QList<Type> result;
        for (const EngineEvent &event : events) {
            result << event.type;
        }
        return result;
    }
    // Gives a copy of the earliest match, or nullopt. Callers that dereference the result first
    // make sure that an event of that type has arrived.
    std::optional<EngineEvent> first(Type type) const
    {
        for (const EngineEvent &event : events) {
            if (event.type == type) {
                return event;
            }
        }
        return std::nullopt;
    }
};

// The common base for launches; tests change game mode, engine or pin on their own copy.
ConnectorLaunchOptions testLaunch()
{
    ConnectorLaunchOptions options;
    options.test = true;
    options.basePort = 38989;
    return options;
}

// Live processes (zombies aside) whose working folder is the given one.
QList<qint64> processesWorkingIn(const QString &folder)
{
    // The cwd links in /proc hold resolved paths, so a temporary folder reached through a symbolic
    // link would not match without this. The folder must still exist, because canonicalPath is
    // empty for a missing one.
    const QString wanted = QDir(folder).canonicalPath();
    QList<qint64> found;
    const QStringList entries = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // /proc also holds folders that are not processes; a name that does not parse as a number
        // is skipped.
        if (!isPid || QFileInfo(u"/proc/"_qs + entry + u"/cwd"_qs).symLinkTarget() != wanted) {
            continue;
        }
        QFile stat(u"/proc/"_qs + entry + u"/stat"_qs);
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            // The process name stands in brackets before the state letter and may itself contain
            // spaces or brackets, so the last ')' is the one to trust. In "412 (a) b) Z 1" it is
            // at index 9, and the state is two further on, at 11: "Z", a zombie that has ended but
            // was not yet collected.
            const qsizetype close = text.lastIndexOf(')');
            if (close > 0 && text.mid(close + 2, 1) == "Z") {
                continue;
            }
        }
        found << pid;
    }
    return found;
}

} // namespace

// QTest calls init and cleanup around each test function and around each row of a data-driven one,
// so rows share no folder, supervisor or recorded events.
class TestEngineSupervisor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lineProtocolEventsArriveInOrder();
    void markerFileEventsArriveInOrder();
    void healthyConnectorStreamsUntilToldToExit();
    void connectorGetsOneArgumentAndItsFolder();
    void lastLinesBeforeExitAreNotLost_data();
    void lastLinesBeforeExitAreNotLost();
    void crashIsReportedAsAccessViolation();
    void accessViolationSafeRetry_data();
    void accessViolationSafeRetry();
    void expiredContextFailsAsInvalidLaunchContext();
    void startedConnectorIsKilledWhenTheLaunchFails();
    void connectorThatCannotRunFailsTheLaunch();
    void secondLaunchIsRefused();
    void missingConnectorIsReportedBeforeAnythingIsDeleted();
    void undeletableLeftoverStopsTheLaunch();
    void prepareDeletesTheNineFilesOnly();
    void streamLogMakesTheProcessReadyOnce_data();
    void streamLogMakesTheProcessReadyOnce();
    void errorReportCountsOnlyOnceItsCodeIsWhole();
    void errorReportWithoutCodeCountsOnceSettled();
    void blackScreenMarkerFailsAndBlocksThePicture();
    void failurePresetsReachTheListener_data();
    void failurePresetsReachTheListener();
    void closeSignalSplitAcrossLogWritesIsFound();
    void inputFallback_data();
    void inputFallback();
    void closedViewInGfeModeMarksTheViewer();
    void stopWithoutProcessIsTrue();
    void stopEndsAHangingConnector();
    void connectorAnswersViewerCommandsAsScripted();
    void legacyExecutablesAreDeleted();

private:
    bool installConnector();
    void setScenario(const QStringList &steps);
    EngineLaunchResult launch(Recorder &recorder, ConnectorLaunchOptions options = testLaunch());
    QString folderPath(const QString &name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
    // Outlives each test body: a connector stopped at clean-up still reports its exit.
    Recorder m_recorder;
    // Declared after m_recorder and therefore destroyed before it, so the callbacks do not outlive
    // the object they point to.
    std::unique_ptr<EngineSupervisor> m_supervisor;
    // Tests overwrite values in timings() and do not put them back themselves; this object spans
    // one test for that reason.
    std::unique_ptr<test::ScopedTimings> m_timings;
};

void TestEngineSupervisor::init()
{
    // Comes first, so that the supervisor is built, and the test body changes timings, with the
    // scope already in force.
    m_timings = std::make_unique<test::ScopedTimings>();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_supervisor = std::make_unique<EngineSupervisor>(m_folder->path());
    m_recorder = Recorder{};
    // A script path left by the previous test or by the calling shell would otherwise steer a test
    // that sets no scenario.
    qunsetenv(qPrintable(scenarioVariable));
}

void TestEngineSupervisor::cleanup()
{
    // Many scripts end in "serve" and leave the connector running. It has to be stopped while the
    // supervisor, the recorder and the folder still exist, as its exit is reported during this
    // wait.
    if (m_supervisor && m_supervisor->process()) {
        QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    }
    m_supervisor.reset();
    m_folder.reset();
    m_timings.reset();
    qunsetenv(qPrintable(scenarioVariable));
}

bool TestEngineSupervisor::installConnector()
{
    // The source path is fixed at build time. QFile::copy also carries over the permissions, which
    // keeps the copy executable, and it returns false rather than overwrite an existing file.
    return QFile::copy(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR), folderPath(u"VaskelV4.exe"_qs));
}

void TestEngineSupervisor::setScenario(const QStringList &steps)
{
    const QString path = folderPath(u"scenario.txt"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One step per line. A step that wants a line break in its output therefore carries a literal
    // backslash and n, written "\\n" in these sources, since a real one would cut the step in two.
    file.write(steps.join(u'\n').toUtf8());
    file.close();
    // Set once the file is closed, so the connector finds the whole script. It must be set before
    // launch to reach the child.
    qputenv(qPrintable(scenarioVariable), path.toUtf8());
}

EngineLaunchResult TestEngineSupervisor::launch(Recorder &recorder, ConnectorLaunchOptions options)
{
    // Waits for the launch task only, not for the connector to end. Events may already be recorded
    // when this returns, or may follow later.
    return test::waitForTask(m_supervisor->launchConnector(
        recorder.listener(), recorder.exitCallback(), std::move(options)));
}

void TestEngineSupervisor::lineProtocolEventsArriveInOrder()
{
    QVERIFY(installConnector());
    setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"sleep 50"_qs,
                 u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"sleep 50"_qs,
                 u"out KAVNIR_EVENT:VISUAL_OK|0|picture confirmed"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    const EngineLaunchResult result = launch(recorder);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.code, 0);
    QCOMPARE(result.message, u"원격 엔진 실행됨"_qs);
    QCOMPARE(result.connectorPath, folderPath(u"VaskelV4.exe"_qs));
    QVERIFY(m_supervisor->process());
    QCOMPARE(m_supervisor->folder(), QFileInfo(m_folder->path()).absoluteFilePath());

    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 3, 10000);
    // A line reads NAME|code|message, so "VISUAL_OK|0|picture confirmed" becomes code 0 with that
    // message. The ready event carries the line's name in its source, while the other two say
    // plain "stdout".
    const QList<EngineEvent> expected{{Type::processReady, 0, {}, u"stdout:PROCESS_READY"_qs},
                                      {Type::firstFrame, 0, {}, u"stdout"_qs},
                                      {Type::visualOk, 0, u"picture confirmed"_qs, u"stdout"_qs}};
    QCOMPARE(recorder.events, expected);

    // The task completes only after the exit has been reported, so the single exit can be checked
    // below without another wait. Mode and folder are back to their empty state by then as well.
    QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    QVERIFY(!m_supervisor->process());
    QCOMPARE(m_supervisor->gameMode(), 0);
    QVERIFY(!m_supervisor->folder());
    QCOMPARE(recorder.exits.size(), 1);
}

void TestEngineSupervisor::markerFileEventsArriveInOrder()
{
    QVERIFY(installConnector());
    // The markers are files and the first frame is a line on stdout. The 450 ms pauses keep these
    // two channels in a definite order.
    setScenario({u"write zzzstart.txt started"_qs, u"sleep 450"_qs,
                 u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"sleep 450"_qs, u"write success.txt ok"_qs,
                 u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 3, 10000);
    // The file contents do not travel with the events: "started" leaves an empty message and "ok"
    // is replaced by a fixed text.
    const QList<EngineEvent> expected{{Type::processReady, 0, {}, u"zzzstart.txt"_qs},
                                      {Type::firstFrame, 0, {}, u"stdout"_qs},
                                      {Type::visualOk, 0, u"정상 영상 확인"_qs, u"success.txt"_qs}};
    QCOMPARE(recorder.events, expected);
    // A marker that stays in place is reported once.
    QTest::qWait(400);
    QCOMPARE(recorder.events.size(), 3);
}

void TestEngineSupervisor::healthyConnectorStreamsUntilToldToExit()
{
    QVERIFY(installConnector());
    // No scenario is set here, so this is the connector's default behaviour: three events, then it
    // keeps running.
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 3, 10000);
    QCOMPARE(recorder.types(), (QList<Type>{Type::processReady, Type::firstFrame, Type::visualOk}));
    QTest::qWait(300);
    QVERIFY(m_supervisor->process());
    QVERIFY(recorder.exits.isEmpty());

    // Asked to end through the viewer command file, it acknowledges and exits cleanly.
    QFile request(folderPath(u"zzzviewer_request.txt"_qs));
    QVERIFY(request.open(QIODevice::WriteOnly));
    // The command and its id are separated by '|' and closed by a newline. The acknowledgement
    // puts "OK|" in front of both and has no newline, as the exact comparison below shows.
    request.write("GRACEFUL_EXIT|1b4e28ba-2fa1-41d2-883f-0016d3cca427\n");
    request.close();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits, QList<int>{0}, 10000);
    QFile ack(folderPath(u"zzzviewer_ack.txt"_qs));
    QVERIFY(ack.open(QIODevice::ReadOnly));
    QCOMPARE(ack.readAll(), QByteArray("OK|GRACEFUL_EXIT|1b4e28ba-2fa1-41d2-883f-0016d3cca427"));
    QVERIFY(!m_supervisor->process());
}

void TestEngineSupervisor::connectorGetsOneArgumentAndItsFolder()
{
    QVERIFY(installConnector());
    setScenario({u"dump-argv argv.txt"_qs, u"dump-context context.json"_qs, u"exit 0"_qs});
    Recorder &recorder = m_recorder;
    ConnectorLaunchOptions options = testLaunch();
    options.pairingPin = u"4321"_qs;
    QVERIFY(launch(recorder, options).ok);
    // Waiting for the exit first guarantees that both dump files are complete before they are
    // read.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits, QList<int>{0}, 10000);

    QFile argv(folderPath(u"argv.txt"_qs));
    QVERIFY(argv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(argv.readAll()).split(u'\n');
    // The dump holds the number of arguments, the working folder and then the argument itself.
    // Three lines with "1" on top mean that nothing else was passed on the command line.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), u"1"_qs);
    QCOMPARE(lines.at(1), QDir(m_folder->path()).canonicalPath());
    QVERIFY(lines.at(2).startsWith(u"--ctx=v1."_qs));
    // The pin must not be readable in the command line, yet it has to reach the connector: the
    // decoded context below contains it as "/pincode=4321".
    QVERIFY(!lines.at(2).contains(u"4321"_qs));

    QFile context(folderPath(u"context.json"_qs));
    QVERIFY(context.open(QIODevice::ReadOnly));
    QVERIFY(context.readAll().contains("\"/pincode=4321\""));
    // A connector that ends cleanly before any failure reports nothing more.
    QCOMPARE(recorder.events.size(), 0);
}

void TestEngineSupervisor::lastLinesBeforeExitAreNotLost_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<Type>>("types");
    QTest::addColumn<int>("exitCode");
    // "out-partial" ends without a newline, so the last event exists only if the reader treats the
    // rest of its buffer as a line when the output closes.
    QTest::newRow("unterminated last stdout line")
        << QStringList{u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"out KAVNIR_EVENT:FIRST_FRAME"_qs,
                       u"out-partial KAVNIR_EVENT:VISUAL_OK|0|last words"_qs, u"exit 0"_qs}
        << QList<Type>{Type::processReady, Type::firstFrame, Type::visualOk} << 0;
    // The exit code 5 adds no second failure: the one from stderr has already been reported. The
    // next row shows the same with exit code 1.
    QTest::newRow("error line right before exit")
        << QStringList{u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"err [ERR-12] decoder lost"_qs,
                       u"exit 5"_qs}
        << QList<Type>{Type::processReady, Type::failure} << 5;
    // The first step delivers four lines in one write, two of them noise that must be passed over
    // without losing the event after them.
    QTest::newRow("many lines in one burst")
        << QStringList{u"out KAVNIR_EVENT:PROCESS_READY\\nnoise\\nnoise\\nKAVNIR_EVENT:FIRST_FRAME"_qs,
                       u"out KAVNIR_EVENT:ERROR|50|stream start failed"_qs, u"exit 1"_qs}
        << QList<Type>{Type::processReady, Type::firstFrame, Type::failure} << 1;
}

void TestEngineSupervisor::lastLinesBeforeExitAreNotLost()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<Type>, types);
    QFETCH(int, exitCode);
    QVERIFY(installConnector());
    setScenario(steps);
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits, QList<int>{exitCode}, 10000);
    QCOMPARE(recorder.types(), types);
    // Comparing only the final list would also pass if an event came after the exit; this count
    // shows that all of them came before it.
    QCOMPARE(recorder.eventsBeforeExit, types.size());
    QVERIFY(!m_supervisor->process());
}

void TestEngineSupervisor::crashIsReportedAsAccessViolation()
{
    QVERIFY(installConnector());
    setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"crash"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits, QList<int>{accessViolationExitCode}, 10000);
    // Not a mode that is retried: the crash before the picture is the launch's failure.
    QCOMPARE(recorder.types(), (QList<Type>{Type::processReady, Type::failure}));
    const EngineEvent failure = *recorder.first(Type::failure);
    QCOMPARE(failure.code, 4401);
    QCOMPARE(failure.source, u"process_exit"_qs);
    // -1073741819 is 0xC0000005 read as a signed 32-bit number, the Windows status for an access
    // violation.
    QVERIFY(failure.message.endsWith(u"PROCESS_EXIT=-1073741819"_qs));
}

void TestEngineSupervisor::accessViolationSafeRetry_data()
{
    QTest::addColumn<int>("gameMode");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("launches");
    // Whether a crash is retried depends on mode and engine together: mode 12 starts twice on gd
    // but once on legacy.
    QTest::newRow("mode 12 on gd") << 12 << u"gd"_qs << 2;
    QTest::newRow("mode 21") << 21 << u"legacy"_qs << 2;
    QTest::newRow("mode 22") << 22 << u"gd"_qs << 1;
    QTest::newRow("mode 12 on legacy") << 12 << u"legacy"_qs << 1;
}

void TestEngineSupervisor::accessViolationSafeRetry()
{
    QFETCH(int, gameMode);
    QFETCH(QString, engine);
    QFETCH(int, launches);
    QVERIFY(installConnector());
    // Each start appends one "x", so the size of launches.txt is the number of launches. The file
    // survives the second start because it is not among the reports that a launch clears.
    setScenario({u"append launches.txt x"_qs, u"dump-argv argv.txt"_qs, u"crash"_qs});
    Recorder &recorder = m_recorder;
    ConnectorLaunchOptions options = testLaunch();
    options.gameMode = gameMode;
    options.streamEngine = engine;
    QVERIFY(launch(recorder, options).ok);
    // Holds for the retried rows too: the first crash is absorbed by the retry, and only the last
    // exit reaches the callback.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits, QList<int>{accessViolationExitCode}, 10000);
    // Leaves time for a surplus relaunch or a second exit to show up before the counts are
    // checked.
    QTest::qWait(300);
    QCOMPARE(recorder.exits.size(), 1);
    QFile count(folderPath(u"launches.txt"_qs));
    QVERIFY(count.open(QIODevice::ReadOnly));
    QCOMPARE(count.readAll().size(), launches);

    // Whatever the retry did, the crash of the last launch is its one failure.
    const QList<EngineEvent> failures = [&] {
        QList<EngineEvent> found;
        for (const EngineEvent &event : recorder.events)
            if (event.type == Type::failure)
                found << event;
        return found;
    }();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().code, 4401);
    QVERIFY(failures.first().message.contains(u"PROCESS_EXIT=-1073741819"_qs));
    // A retry announces itself with an event that precedes everything else. It keeps the game mode
    // and turns clientSafe on, and the options stay readable after the process has ended.
    if (launches == 2) {
        QCOMPARE(recorder.events.first().source, u"access_violation_safe_retry"_qs);
        QVERIFY(m_supervisor->isSafeRetryLaunch());
        QVERIFY(m_supervisor->launchOptions()->clientSafe);
        QCOMPARE(m_supervisor->launchOptions()->gameMode, gameMode);
    }
}

void TestEngineSupervisor::expiredContextFailsAsInvalidLaunchContext()
{
    QVERIFY(installConnector());
    setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"serve"_qs});
    // Must come before the launch, so that the context is stamped 91 seconds in the past. The
    // shift lives in this process, and the child judges the stamp by its own clock.
    shiftWallClock(-91s);
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exits.size(), 1, 10000);
    // The script's PROCESS_READY is missing from the events: the connector rejects its context
    // before it runs a single step.
    QCOMPARE(recorder.types(), QList<Type>{Type::failure});
    QCOMPARE(recorder.events.first().code, 4097);
    QCOMPARE(recorder.events.first().source, u"stderr"_qs);
    // The raw exit code must itself lead to 4097. The second argument, 4401, is the code that
    // crashes get in the tests above and must not come back here.
    QCOMPARE(normalizeEngineCode(recorder.exits.first(), 4401), 4097);
}

void TestEngineSupervisor::startedConnectorIsKilledWhenTheLaunchFails()
{
    QVERIFY(installConnector());
    // The marker is written only after 300 ms. A child that survived the failed launch would have
    // created it by the time the 600 ms wait below is over.
    setScenario({u"sleep 300"_qs, u"write zzzstart.txt started"_qs, u"serve"_qs});
    // With no time to confirm the start, the launch fails after the child was forked.
    timings().engineStartWait = 0ms;
    Recorder &recorder = m_recorder;
    const EngineLaunchResult result = launch(recorder);
    QVERIFY(!result.ok);
    QCOMPARE(result.code, 4004);
    QVERIFY2(result.message.startsWith(u"원격 엔진 실행 실패:|"_qs), qPrintable(result.message));
    QVERIFY(!m_supervisor->process());
    QVERIFY(!m_supervisor->folder());

    QTest::qWait(600);
    QCOMPARE(processesWorkingIn(m_folder->path()), QList<qint64>());
    QVERIFY(!QFileInfo::exists(folderPath(u"zzzstart.txt"_qs)));
    // A launch that fails speaks through its result alone; neither callback is called for the
    // killed child.
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(recorder.exits.isEmpty());

    // The failed launch leaves nothing behind that blocks the next one.
    timings().engineStartWait = 10000ms;
    QVERIFY(launch(recorder).ok);
}

void TestEngineSupervisor::connectorThatCannotRunFailsTheLaunch()
{
    QFile notAProgram(folderPath(u"VaskelV4.exe"_qs));
    QVERIFY(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    notAProgram.close();
    // Without the execute permission the system refuses to start the file, although it exists and
    // is found.
    QVERIFY(notAProgram.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    Recorder &recorder = m_recorder;
    const EngineLaunchResult result = launch(recorder);
    QVERIFY(!result.ok);
    QCOMPARE(result.code, 4004);
    QVERIFY2(result.message.startsWith(u"원격 엔진 실행 실패:|"_qs), qPrintable(result.message));
    // The prefix ends in '|' and must be followed by a reason, so a bare prefix is not enough.
    QVERIFY(result.message.size() > u"원격 엔진 실행 실패:|"_qs.size());
    QCOMPARE(result.connectorPath, folderPath(u"VaskelV4.exe"_qs));
    QVERIFY(!m_supervisor->process());
    QTest::qWait(50);
    QVERIFY(recorder.exits.isEmpty());
}

void TestEngineSupervisor::secondLaunchIsRefused()
{
    QVERIFY(installConnector());
    setScenario({u"serve"_qs});
    // The accepted launch uses the fixture's recorder because its connector runs on until cleanup
    // and reports its exit there.
    Recorder &first = m_recorder;
    Recorder second;
    // The second launch comes while the first still waits for its process to start.
    QCoro::Task<EngineLaunchResult> pending =
        m_supervisor->launchConnector(first.listener(), first.exitCallback(), testLaunch());
    const EngineLaunchResult refused = launch(second);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.code, 4007);
    QCOMPARE(refused.message, u"이미 원격 접속이 실행 중입니다."_qs);
    QVERIFY(test::waitForTask(std::move(pending)).ok);

    // The same refusal applies once the process is up, not only while it is starting.
    const EngineLaunchResult refusedAgain = launch(second);
    QCOMPARE(refusedAgain.code, 4007);
    QVERIFY(second.exits.isEmpty());
}

void TestEngineSupervisor::missingConnectorIsReportedBeforeAnythingIsDeleted()
{
    // No connector is installed in this test. The leftover tells whether the search for the
    // executable comes before the clearing of old reports; it has to survive.
    QFile leftover(folderPath(u"zzzstart.txt"_qs));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    Recorder &recorder = m_recorder;
    const EngineLaunchResult result = launch(recorder);
    QVERIFY(!result.ok);
    QCOMPARE(result.code, 4005);
    QCOMPARE(result.message,
             u"원격agent 파일이 존재하지 않습니다.|필요하다면 다시 설치후 사용해 주세요."_qs);
    QVERIFY(!m_supervisor->locateConnectorExecutable());
    QVERIFY(QFileInfo::exists(folderPath(u"zzzstart.txt"_qs)));
}

void TestEngineSupervisor::undeletableLeftoverStopsTheLaunch()
{
    QVERIFY(installConnector());
    setScenario({u"write started.txt yes"_qs, u"serve"_qs});
    // A folder in the place of a report cannot be deleted like a file.
    QVERIFY(QDir(m_folder->path()).mkpath(u"error.txt/held"_qs));
    QFile success(folderPath(u"success.txt"_qs));
    QVERIFY(success.open(QIODevice::WriteOnly));
    success.close();
    Recorder &recorder = m_recorder;
    const EngineLaunchResult result = launch(recorder);
    QVERIFY(!result.ok);
    QCOMPARE(result.code, 4004);
    QCOMPARE(
        result.message,
        u"이전 접속 기록을 정리하지 못했습니다.|보안 프로그램을 종료하거나 컴퓨터를 재부팅해 주세요."_qs);
    // The other leftovers are still cleared, and no connector runs.
    QVERIFY(!QFileInfo::exists(folderPath(u"success.txt"_qs)));
    QVERIFY(!m_supervisor->process());
    // Writing started.txt is the script's first step, so a connector launched by mistake would
    // leave it within this wait.
    QTest::qWait(300);
    QVERIFY(!QFileInfo::exists(folderPath(u"started.txt"_qs)));
}

void TestEngineSupervisor::prepareDeletesTheNineFilesOnly()
{
    const QStringList leftovers{
        u"zzzstart.txt"_qs,     u"zzzerror.txt"_qs,          u"zzzlogall.txt"_qs,
        u"stremlog.txt"_qs,     u"success.txt"_qs,           u"error.txt"_qs,
        u"black_screen.txt"_qs, u"zzzviewer_request.txt"_qs, u"zzzviewer_ack.txt"_qs};
    // zzzother.txt shares its prefix with several reports, which shows that names are matched in
    // full and not by pattern.
    const QStringList kept{u"VaskelV4.exe"_qs, u"settings.ini"_qs, u"zzzother.txt"_qs};
    for (const QString &name : leftovers + kept) {
        QFile file(folderPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Static and given the connector's path, whose folder it clears. The executable is not run, so
    // a file holding "x" will do.
    const EngineLaunchResult result =
        EngineSupervisor::prepareConnectorFolder(folderPath(u"VaskelV4.exe"_qs));
    QVERIFY(result.ok);
    QCOMPARE(result.code, 0);
    QCOMPARE(result.message, u"접속 준비 완료"_qs);
    for (const QString &name : leftovers) {
        QVERIFY2(!QFileInfo::exists(folderPath(name)), qPrintable(name));
    }
    for (const QString &name : kept) {
        QVERIFY2(QFileInfo::exists(folderPath(name)), qPrintable(name));
    }
}

void TestEngineSupervisor::streamLogMakesTheProcessReadyOnce_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("source");
    QTest::newRow("stream log alone")
        << QStringList{u"append stremlog.txt connector up\\n"_qs, u"serve"_qs}
        << u"stremlog.txt"_qs;
    // The two files are written without a pause. Only one ready event may result, and zzzstart.txt
    // is named as its source.
    QTest::newRow("both markers") << QStringList{u"write zzzstart.txt started"_qs,
                                                 u"append stremlog.txt connector up\\n"_qs,
                                                 u"serve"_qs}
                                  << u"zzzstart.txt"_qs;
}

void TestEngineSupervisor::streamLogMakesTheProcessReadyOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, source);
    QVERIFY(installConnector());
    setScenario(steps);
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 10000);
    // Time for the other marker, or the same one seen again, to produce a second event, which must
    // not happen.
    QTest::qWait(400);
    QCOMPARE(recorder.types(), QList<Type>{Type::processReady});
    QCOMPARE(recorder.events.first().source, source);
}

void TestEngineSupervisor::errorReportCountsOnlyOnceItsCodeIsWhole()
{
    // Longer than the 600 ms pause in the script, so the half-written report does not count as
    // settled while the second piece is outstanding. Reading "CODE=4" too early would give code 4;
    // joined with "050" it is 4050.
    timings().errorFileSettle = 2000ms;
    QVERIFY(installConnector());
    // The report is written in two pieces; in between it ends in "CODE=4".
    setScenario({u"append error.txt CODE=4"_qs, u"sleep 600"_qs,
                 u"append error.txt 050 stream start failed\\n"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 10000);
    const EngineEvent &event = recorder.events.first();
    QCOMPARE(event.type, Type::failure);
    QCOMPARE(event.code, 4050);
    QCOMPARE(event.message, u"CODE=4050 stream start failed"_qs);
    QCOMPARE(event.source, u"error.txt"_qs);
}

void TestEngineSupervisor::errorReportWithoutCodeCountsOnceSettled()
{
    // Without a code in the text there is no sign that the report is complete, so it has to rest
    // for this long. Halfway, at 350 ms, nothing may have been reported; afterwards it counts with
    // the general code 4499.
    timings().errorFileSettle = 700ms;
    QVERIFY(installConnector());
    setScenario({u"write error.txt decoder could not be created"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTest::qWait(350);
    QCOMPARE(recorder.events.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 10000);
    const EngineEvent expected{Type::failure, 4499, u"decoder could not be created"_qs,
                               u"error.txt"_qs};
    QCOMPARE(recorder.events.first(), expected);
}

void TestEngineSupervisor::blackScreenMarkerFailsAndBlocksThePicture()
{
    QVERIFY(installConnector());
    // The pause lets the marker be noticed before the late lines arrive. After the failure,
    // VISUAL_OK, success.txt and even a second error are all dropped, which leaves two events.
    setScenario({u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"write black_screen.txt dark"_qs,
                 u"sleep 400"_qs, u"out KAVNIR_EVENT:VISUAL_OK|0|late"_qs,
                 u"write success.txt ok"_qs, u"out KAVNIR_EVENT:ERROR|50|second"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 2, 10000);
    QTest::qWait(600);
    QCOMPARE(recorder.types(), (QList<Type>{Type::firstFrame, Type::failure}));
    const EngineEvent expected{Type::failure, 4001, u"블랙화면이 감지되었습니다."_qs,
                               u"black_screen.txt"_qs};
    QCOMPARE(recorder.events.at(1), expected);
}

// The stand-in connector's named failure scenarios arrive as the failures the launcher's
// failure handling is tested with.
void TestEngineSupervisor::failurePresetsReachTheListener_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("source");
    // Only the closing words are compared, so a row need not repeat the whole message.
    QTest::addColumn<QString>("messageEnd");

    QTest::newRow("black screen") << u"black-screen"_qs << 4001 << u"black_screen.txt"_qs
                                  << u"블랙화면이 감지되었습니다."_qs;
    QTest::newRow("display capture")
        << u"display-capture"_qs << 4002 << u"stdout"_qs << u"DXGI output lost"_qs;
    QTest::newRow("error file") << u"error-file"_qs << 4050 << u"error.txt"_qs << u"ml=-101"_qs;
    QTest::newRow("owner ack") << u"owner-ack-timeout"_qs << 4096 << u"stdout"_qs
                               << u"소유자 결합 응답이 없습니다"_qs;
    QTest::newRow("tagged") << u"gfe-tagged-failure"_qs << 4301 << u"stdout"_qs
                            << u"engine_stage=7]"_qs;
}

void TestEngineSupervisor::failurePresetsReachTheListener()
{
    QFETCH(QString, preset);
    QFETCH(int, code);
    QFETCH(QString, source);
    QFETCH(QString, messageEnd);
    QVERIFY(installConnector());
    setScenario({u"preset "_qs + preset});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    // Waits for the type and not for a number of events, because a preset may report other things
    // before it fails.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.first(Type::failure).has_value(), 10000);
    const EngineEvent failure = *recorder.first(Type::failure);
    QCOMPARE(failure.code, code);
    QCOMPARE(failure.source, source);
    QVERIFY2(failure.message.endsWith(messageEnd), qPrintable(failure.message));
}

void TestEngineSupervisor::closeSignalSplitAcrossLogWritesIsFound()
{
    QVERIFY(installConnector());
    // "Window clo" and "se event" arrive 500 ms apart, and neither piece matches alone. The log
    // reader must keep the unfinished end of one read and join it with the next.
    setScenario({u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"append stremlog.txt frame 1\\nWindow clo"_qs,
                 u"sleep 500"_qs, u"append stremlog.txt se event\\n"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.first(Type::viewClosed).has_value(), 10000);
    const EngineEvent expected{Type::viewClosed, 4400,
                               u"원격 화면 창 닫힘 신호가 확인되었습니다."_qs, u"stremlog.txt"_qs};
    // Looked up by type, since the stream log also makes the process ready and the position of the
    // event is not fixed.
    QCOMPARE(*recorder.first(Type::viewClosed), expected);
}

void TestEngineSupervisor::inputFallback_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("applies");
    QTest::newRow("mode 12 on gd") << 12 << u"gd"_qs << true;
    QTest::newRow("mode 13 on gd") << 13 << u"gd"_qs << true;
    QTest::newRow("mode 12 on legacy") << 12 << u"legacy"_qs << false;
    // Already in mode 11, so the mode checks would pass either way; here the missing event is what
    // tells that no fallback took place.
    QTest::newRow("mode 11") << 11 << u"gd"_qs << false;
}

void TestEngineSupervisor::inputFallback()
{
    QFETCH(int, mode);
    QFETCH(QString, engine);
    QFETCH(bool, applies);
    QVERIFY(installConnector());
    // The fallback line goes out before PROCESS_READY on the same stream. Once the ready event is
    // here, the fallback has been handled or ignored, so its absence can be checked without a
    // further wait.
    setScenario(
        {u"out KAVNIR_INPUT_FALLBACK|11"_qs, u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"serve"_qs});
    ConnectorLaunchOptions options = testLaunch();
    options.gameMode = mode;
    options.streamEngine = engine;
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder, options).ok);
    QCOMPARE(m_supervisor->gameMode(), mode);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.first(Type::processReady).has_value(), 10000);
    QCOMPARE(recorder.first(Type::inputFallback).has_value(), applies);
    // The number in the line, 11, becomes the new mode, both in the running state and in the
    // stored launch options.
    QCOMPARE(m_supervisor->gameMode(), applies ? 11 : mode);
    QCOMPARE(m_supervisor->launchOptions()->gameMode, applies ? 11 : mode);
}

void TestEngineSupervisor::closedViewInGfeModeMarksTheViewer()
{
    QVERIFY(installConnector());
    setScenario({u"out KAVNIR_EVENT:FIRST_FRAME"_qs, u"out KAVNIR_EVENT:VIEW_CLOSED|0|closed"_qs,
                 u"serve"_qs});
    ConnectorLaunchOptions options = testLaunch();
    options.gameMode = 21;
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder, options).ok);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.first(Type::viewClosed).has_value(), 10000);
    QVERIFY(m_supervisor->gfeViewerClosed());
    // A closed view is only noted; it does not end the connector.
    QVERIFY(m_supervisor->process());
}

void TestEngineSupervisor::stopWithoutProcessIsTrue()
{
    // Stopping with nothing to stop counts as success, so callers need not check for a process
    // first.
    QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    QCOMPARE(m_supervisor->gameMode(), 0);
    QVERIFY(!m_supervisor->folder());
}

void TestEngineSupervisor::stopEndsAHangingConnector()
{
    QVERIFY(installConnector());
    setScenario({u"out KAVNIR_EVENT:PROCESS_READY"_qs, u"hang"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 1, 10000);
    QVERIFY(test::waitForTask(m_supervisor->stopEngineProcess()));
    QVERIFY(!m_supervisor->process());
    QCOMPARE(recorder.exits.size(), 1);
    // A connector that hangs does not leave by itself, and its forced end must not look like a
    // clean exit with 0.
    QVERIFY(recorder.exits.first() != 0);
    // Checks the system's process list and not just the supervisor's own view, so a child that was
    // merely forgotten would be found.
    QCOMPARE(processesWorkingIn(m_folder->path()), QList<qint64>());
}

void TestEngineSupervisor::connectorAnswersViewerCommandsAsScripted()
{
    QVERIFY(installConnector());
    // The step names the command, the status and the text to answer with. The text contains a '|'
    // of its own, which comes back unchanged at the end of the acknowledgement.
    setScenario({u"answer RESTORE BUSY not now|try later"_qs, u"serve"_qs});
    Recorder &recorder = m_recorder;
    QVERIFY(launch(recorder).ok);
    const QString id = u"0f8fad5b-d9cb-469f-a165-70867728950e"_qs;
    {
        // QSaveFile writes to a temporary file and renames it on commit, so the connector cannot
        // pick up a half-written command.
        QSaveFile request(folderPath(u"zzzviewer_request.txt"_qs));
        QVERIFY(request.open(QIODevice::WriteOnly));
        request.write((u"RESTORE|"_qs + id + u'\n').toUtf8());
        QVERIFY(request.commit());
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folderPath(u"zzzviewer_ack.txt"_qs)), 10000);
    QFile ack(folderPath(u"zzzviewer_ack.txt"_qs));
    QVERIFY(ack.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(ack.readAll()), u"BUSY|RESTORE|"_qs + id + u"|not now|try later"_qs);
    // The command file is gone by the time the answer exists, so the same command is not read
    // twice.
    QVERIFY(!QFileInfo::exists(folderPath(u"zzzviewer_request.txt"_qs)));
    // A refused command does not end the connector.
    QTest::qWait(200);
    QVERIFY(m_supervisor->process());
}

void TestEngineSupervisor::legacyExecutablesAreDeleted()
{
    // The first call finds an empty folder and must cope with none of the files being there.
    deleteLegacyEngineExecutables(m_supervisor->launcherFolder());
    const QStringList legacy{u"lyra71q4z8.exe"_qs, u"brisk.exe"_qs, u"varnok.exe"_qs};
    for (const QString &name : legacy + QStringList{u"VaskelV4.exe"_qs}) {
        QFile file(folderPath(name));
        // Opening for writing is enough to create the file; deletion goes by name, so the content
        // does not matter.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    deleteLegacyEngineExecutables(m_supervisor->launcherFolder());
    for (const QString &name : legacy) {
        QVERIFY2(!QFileInfo::exists(folderPath(name)), qPrintable(name));
    }
    QVERIFY(QFileInfo::exists(folderPath(u"VaskelV4.exe"_qs)));
}

// Provides an event loop without needing a display. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEngineSupervisor)
#include "tst_enginesupervisor.moc"
