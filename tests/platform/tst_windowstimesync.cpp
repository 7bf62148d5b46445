/*
 * Checks the Windows clock resync on faked services: which tool is started elevated, how its
 * outcome becomes a result, and which toast and settings page the user then gets. init() resets
 * the fake file system and runner before each row, a test sets the runner's answer, and the calls
 * recorded by the runner and ShellRecorder are compared afterwards. The last test leaves the fakes
 * aside and runs real programs through the POSIX runner.
 */
#include "fakeplatform.h"
#include "platform/posix/posixelevatedrunner.h"
#include "system/windowstimesync.h"
#include "testenvironment.h"

#include "common/timings.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>

using kavnir::WindowsTimeSyncResult;
using kavnir::platform::ElevatedRun;
using Outcome = ElevatedRun::Outcome;
using namespace std::chrono_literals;

// Lets both enums travel through Qt Test's data columns. The macro has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(WindowsTimeSyncResult)
Q_DECLARE_METATYPE(Outcome)

namespace {

const QString systemFolder = u"/fake/Windows/System32"_qs;
// Has to stay below systemFolder, which it reads: globals of one source file are set up in order
// of declaration. On Windows the slashes become backslashes here.
const QString toolPath = QDir::toNativeSeparators(systemFolder + u"/w32tm.exe"_qs);

const QString doneToast = u"Windows 시간 동기화를 완료했습니다. 이제 다시 접속해 주세요."_qs;
const QString runningToast =
    u"Windows 시간 동기화가 진행 중입니다. 잠시 기다린 뒤 다시 접속해 주세요."_qs;
const QString openedToast =
    u"자동 동기화 요청을 시작하지 못해 Windows 시간 설정을 열었습니다. [시간 자동 설정]과 [지금 동기화]를 확인해 주세요."_qs;
const QString manualToast =
    u"Windows 설정 > 시간 및 언어 > 날짜 및 시간에서 직접 동기화해 주세요."_qs;

// Records what the clock resync asked of the shell around it.
struct ShellRecorder
{
    QStringList toasts;
    std::vector<std::chrono::milliseconds> durations;
    QList<QUrl> openedUrls;
    QList<QStringList> started;
    bool openUrlAnswer = false;
    qint64 startedPid = 0;

    kavnir::ClockResyncActions actions()
    {
        // The callbacks write into this recorder through a captured pointer, so it has to outlive
        // the resync that uses them and must stay where it is.
        kavnir::ClockResyncActions actions;
        actions.showToast = [this](const QString &text, std::chrono::milliseconds duration) {
            toasts << text;
            durations.push_back(duration);
        };
        actions.openUrl = [this](const QUrl &url) {
            openedUrls << url;
            return openUrlAnswer;
        };
        actions.startDetached = [this](const QString &program, const QStringList &arguments) {
            // Program and arguments are kept as one list, the program first, so a start compares
            // as a whole.
            started << (QStringList{program} + arguments);
            return startedPid;
        };
        return actions;
    }
};

} // namespace

class TestWindowsTimeSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void outcomes_data();
    void outcomes();
    void missingToolOrFolderPromptsNothing_data();
    void missingToolOrFolderPromptsNothing();
    void systemRootIsNotConsulted();
    void resyncToasts_data();
    void resyncToasts();
    void closedWindowGetsNoToast();
    void posixRunnerOutcomes_data();
    void posixRunnerOutcomes();

private:
    kavnir::platform::Services fakeServices()
    {
        // Positional initialisation: the file system is third and the runner fifth, and the rest
        // stay null. The pointers lead into this test object, and init() assigns to the members in
        // place, so they stay valid from row to row.
        return {nullptr, nullptr, &m_fileSystem, nullptr, &m_runner};
    }

    kavnir::test::FakeFileSystem m_fileSystem;
    kavnir::test::FakeElevatedRunner m_runner;
};

void TestWindowsTimeSync::init()
{
    // Starts each row from a system folder that holds the tool and from a fresh runner; tests then
    // take away what they need missing.
    m_fileSystem = {};
    m_fileSystem.systemFolder = systemFolder.toStdString();
    m_fileSystem.files = {toolPath.toStdString()};
    m_runner = {};
}

void TestWindowsTimeSync::outcomes_data()
{
    // An exit code counts only when the outcome is exited. The declined, timed out and unreadable
    // rows carry 0 as well, yet must not be reported as synchronized.
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<WindowsTimeSyncResult>("expected");
    QTest::newRow("declined elevation")
        << Outcome::notStarted << 0 << WindowsTimeSyncResult::rejectedOrUnavailable;
    QTest::newRow("exit 0") << Outcome::exited << 0 << WindowsTimeSyncResult::synchronized;
    QTest::newRow("exit 1") << Outcome::exited << 1 << WindowsTimeSyncResult::failed;
    // As an int this is -1073741819; the cast back to 32 unsigned bits in outcomes() restores
    // 0xC0000005.
    QTest::newRow("exit code of an NTSTATUS")
        << Outcome::exited << int(0xC0000005) << WindowsTimeSyncResult::failed;
    QTest::newRow("longer than the wait")
        << Outcome::timedOut << 0 << WindowsTimeSyncResult::stillRunning;
    QTest::newRow("wait or exit code unreadable")
        << Outcome::unknown << 0 << WindowsTimeSyncResult::failed;
}

void TestWindowsTimeSync::outcomes()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, exitCode);
    QFETCH(WindowsTimeSyncResult, expected);
    m_runner.answer = {outcome, std::uint32_t(exitCode)};
    QCOMPARE(kavnir::syncWindowsTime(fakeServices(), 20000ms), expected);
    QCOMPARE(m_runner.calls, 1);
    QCOMPARE(QString::fromStdString(m_runner.program), toolPath);
    QCOMPARE(m_runner.parameters, std::string("/resync /rediscover"));
    QCOMPARE(QString::fromStdString(m_runner.workingFolder),
             QDir::toNativeSeparators(systemFolder));
    QCOMPARE(m_runner.wait, 20000ms);
}

void TestWindowsTimeSync::missingToolOrFolderPromptsNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("toolThere");
    QTest::newRow("no system folder") << QString() << true;
    QTest::newRow("blank system folder") << u"  "_qs << true;
    QTest::newRow("tool missing") << systemFolder << false;
}

void TestWindowsTimeSync::missingToolOrFolderPromptsNothing()
{
    QFETCH(QString, folder);
    QFETCH(bool, toolThere);
    m_fileSystem.systemFolder =
        folder.isEmpty() ? std::nullopt : std::optional(folder.toStdString());
    if (!toolThere)
        m_fileSystem.files.clear();
    // If the tool were run after all, this answer would give synchronized, so the expected result
    // cannot come about by accident. No runner call also means no elevation prompt.
    m_runner.answer = {Outcome::exited, 0};
    QCOMPARE(kavnir::syncWindowsTime(fakeServices(), 20000ms),
             WindowsTimeSyncResult::rejectedOrUnavailable);
    QCOMPARE(m_runner.calls, 0);
}

void TestWindowsTimeSync::systemRootIsNotConsulted()
{
    // An environment variable pointing at a planted tool must not decide what runs elevated.
    const QByteArray planted = "/tmp/planted";
    qputenv("SystemRoot", planted);
    // With the system folder unknown, the environment variable is the one remaining hint, and the
    // file it leads to exists in the fake. Falling back to it would show up as a runner call.
    m_fileSystem.systemFolder.reset();
    m_fileSystem.files.push_back(
        QDir::toNativeSeparators(u"/tmp/planted/System32/w32tm.exe"_qs).toStdString());
    m_runner.answer = {Outcome::exited, 0};
    QCOMPARE(kavnir::syncWindowsTime(fakeServices(), 20000ms),
             WindowsTimeSyncResult::rejectedOrUnavailable);
    QCOMPARE(m_runner.calls, 0);
    qunsetenv("SystemRoot");
}

void TestWindowsTimeSync::resyncToasts_data()
{
    // The settings page is requested unless the tool synchronized or is still running. Starting
    // explorer.exe is the second try when the URL does not open, and a process id of 0 means that
    // this failed too, which leaves the manual hint.
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("urlOpens");
    QTest::addColumn<qint64>("explorerPid");
    QTest::addColumn<bool>("asksForSettings");
    QTest::addColumn<QString>("toast");
    QTest::newRow("synchronized") << Outcome::exited << 0 << true << qint64(0) << false
                                  << doneToast;
    QTest::newRow("still running")
        << Outcome::timedOut << 0 << true << qint64(0) << false << runningToast;
    QTest::newRow("declined, settings open")
        << Outcome::notStarted << 0 << true << qint64(0) << true << openedToast;
    QTest::newRow("failed, explorer opens them")
        << Outcome::exited << 5 << false << qint64(4321) << true << openedToast;
    QTest::newRow("failed, nothing opens")
        << Outcome::exited << 5 << false << qint64(0) << true << manualToast;
    QTest::newRow("unreadable, nothing opens")
        << Outcome::unknown << 0 << false << qint64(0) << true << manualToast;
}

void TestWindowsTimeSync::resyncToasts()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, exitCode);
    QFETCH(bool, urlOpens);
    QFETCH(qint64, explorerPid);
    QFETCH(bool, asksForSettings);
    QFETCH(QString, toast);
    // Puts the shared timings back at the end of the row. The shortened wait also shows that the
    // runner gets its limit from timings(), since 50ms is checked below.
    kavnir::test::ScopedTimings restore;
    kavnir::timings().timeSyncWait = 50ms;
    m_runner.answer = {outcome, std::uint32_t(exitCode)};
    kavnir::platform::ScopedServicesOverride override(fakeServices());
    ShellRecorder shell;
    shell.openUrlAnswer = urlOpens;
    shell.startedPid = explorerPid;
    QObject view;

    kavnir::test::waitForTask(kavnir::resyncWindowsClock(&view, shell.actions()));

    QCOMPARE(m_runner.calls, 1);
    QCOMPARE(m_runner.wait, 50ms);
    QCOMPARE(shell.toasts, QStringList{toast});
    // A mismatch in the toast comparison above has already left the test, so there is an element
    // for front() to return.
    QCOMPARE(shell.durations.front(), 5200ms);
    const QList<QUrl> expectedUrls{QUrl(u"ms-settings:dateandtime"_qs)};
    QCOMPARE(shell.openedUrls, asksForSettings ? expectedUrls : QList<QUrl>());
    const QList<QStringList> explorerStart{{u"explorer.exe"_qs, u"ms-settings:dateandtime"_qs}};
    QCOMPARE(shell.started, asksForSettings && !urlOpens ? explorerStart : QList<QStringList>());
}

void TestWindowsTimeSync::closedWindowGetsNoToast()
{
    m_runner.answer = {Outcome::notStarted, 0};
    kavnir::platform::ScopedServicesOverride override(fakeServices());
    ShellRecorder shell;
    shell.openUrlAnswer = true;
    auto view = std::make_unique<QObject>();
    QCoro::Task<void> resync = kavnir::resyncWindowsClock(view.get(), shell.actions());
    // The window goes away after the resync has been started and before it is waited for. The
    // settings page must still open, but the toast is dropped along with its window.
    view.reset();
    kavnir::test::waitForTask(std::move(resync));
    QVERIFY(shell.toasts.isEmpty());
    QCOMPARE(shell.openedUrls.size(), 1);
}

void TestWindowsTimeSync::posixRunnerOutcomes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("exitCode");
    // The exit code is expected to be 0 for a program that outlives the wait or never starts. The
    // sleep of 5 seconds is far longer than the 200ms it is given.
    QTest::newRow("exit 0") << u"/bin/true"_qs << QString() << Outcome::exited << 0;
    QTest::newRow("exit 1") << u"/bin/false"_qs << QString() << Outcome::exited << 1;
    QTest::newRow("outlives the wait") << u"/bin/sleep"_qs << u"5"_qs << Outcome::timedOut << 0;
    QTest::newRow("missing program")
        << u"/no/such/w32tm.exe"_qs << QString() << Outcome::notStarted << 0;
}

void TestWindowsTimeSync::posixRunnerOutcomes()
{
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    QFETCH(Outcome, outcome);
    QFETCH(int, exitCode);
    kavnir::platform::PosixElevatedRunner runner;
    // A short wait for the program that outlives it; a generous one for those that end.
    const std::chrono::milliseconds wait = outcome == Outcome::timedOut ? 200ms : 10000ms;
    const ElevatedRun run =
        runner.runAndWait(program.toStdString(), parameters.toStdString(), "/", wait);
    QCOMPARE(run.outcome, outcome);
    QCOMPARE(run.exitCode, std::uint32_t(exitCode));
}

QTEST_GUILESS_MAIN(TestWindowsTimeSync)
#include "tst_windowstimesync.moc"
