/*
 * Starts the connector process, turns its signs of life into events and reports its end.
 * launchConnector clears old marker files, starts the process and hands it to registerRun, which
 * connects the output signals and starts the marker poll. Output lines, marker files, the error
 * report and the log tail all lead to acceptEngineEvent, which passes on only what the seen flags
 * admit. The exit drains the output first, then either retries once in safe mode or calls the exit
 * callback. Each launch has its own Run, and comparing it with m_run keeps late signals of an
 * older launch away from the current one.
 */
#include "engine/enginesupervisor.h"

#include "common/launchererror.h"
#include "common/signalwait.h"
#include "common/timings.h"
#include "engine/connectorlinesplitter.h"
#include "engine/enginelineprotocol.h"
#include "engine/launchcontextseal.h"
#include "engine/launchvaluenormalizers.h"
#include "platform/platformservices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>

namespace kavnir {

Q_LOGGING_CATEGORY(lcEngine, "kavnir.engine")

namespace {

using Type = EngineRuntimeEventType;

const QString connectorFileName = u"VaskelV4.exe"_qs;
const QString startMarker = u"zzzstart.txt"_qs;
const QString streamLog = u"stremlog.txt"_qs;
const QString successMarker = u"success.txt"_qs;
const QString blackScreenMarker = u"black_screen.txt"_qs;
const QString errorReport = u"error.txt"_qs;

// Everything an earlier run may have left, in the order it is cleared.
const QStringList leftoverFiles{startMarker,
                                u"zzzerror.txt"_qs,
                                u"zzzlogall.txt"_qs,
                                streamLog,
                                successMarker,
                                errorReport,
                                blackScreenMarker,
                                u"zzzviewer_request.txt"_qs,
                                u"zzzviewer_ack.txt"_qs};

// The connector must never outlive the launcher: nobody would be left to end its seat
// session or to stop it.
void tieToLauncher(QProcess &process, platform::ChildLifetime *lifetime)
{
#ifdef Q_OS_UNIX
    // The modifier runs in the child between fork and exec, so bindInChild may do only what is
    // allowed there.
    if (lifetime)
        process.setChildProcessModifier([lifetime] { lifetime->bindInChild(); });
#else
    Q_UNUSED(process);
    Q_UNUSED(lifetime);
#endif
}

EngineLaunchResult launchFailure(int code, const QString &message,
                                 std::optional<QString> path = std::nullopt)
{
    return EngineLaunchResult{false, message, std::move(path), code};
}

// A crash of these engines on the member's PC is usually the hardware decoder path; the
// client-safe path of the same mode avoids it.
bool qualifiesForSafeRetry(const ConnectorLaunchOptions &options, int exitCode)
{
    // The cast makes the signed exit code -1073741819 comparable with 0xC0000005. On Unix,
    // connectorExitCode maps fault signals to that same value, so this test covers them too.
    if (quint32(exitCode) != 0xC0000005u) {
        return false;
    }
    // Modes 10 to 13 qualify only with the "gd" engine; mode 21 qualifies with any.
    const bool gdMode = options.gameMode >= 10 && options.gameMode <= 13 &&
                        normalizeStreamEngine(options.streamEngine) == u"gd";
    return gdMode || options.gameMode == 21;
}

bool fileExists(const QDir &folder, const QString &name)
{
    return QFileInfo::exists(folder.filePath(name));
}

} // namespace

// The state of one launch, shared by the signal handlers, m_run and a running retry, so it stays
// valid for a late signal after m_run has moved on.
struct EngineSupervisor::Run
{
    QPointer<QProcess> process;
    EventListener listener;
    ExitCallback onExit;
    // Not fixed after the launch: an accepted input fallback rewrites the game mode here, and a
    // safe retry starts from these options.
    ConnectorLaunchOptions options;
    bool safeRetry = false;
    // Set once the exit is being handled; from then on no output is read and a second exit notice
    // is ignored.
    bool stopped = false;
    ConnectorLineSplitter stdoutLines;
    ConnectorLineSplitter stderrLines;
};

EngineSupervisor::EngineSupervisor(QString launcherFolder, QObject *parent)
    : QObject(parent)
    , m_launcherFolder(std::move(launcherFolder))
{}

EngineSupervisor::~EngineSupervisor()
{
    // A connector must not outlive its supervisor; nobody would hear from it again.
    if (m_process) {
        // Disconnected before the kill, so the exit is not delivered to an object that is being
        // destroyed.
        m_process->disconnect(this);
        killEngineProcess(m_process);
        // Blocks for a bounded time, since a destructor cannot await.
        m_process->waitForFinished(int(timings().engineStopWait.count()));
    }
}

EngineSupervisor &EngineSupervisor::instance()
{
    // The application object owns the supervisor and may delete it; the QPointer then reads null
    // instead of dangling.
    static QPointer<EngineSupervisor> supervisor;
    if (!supervisor) {
        supervisor = new EngineSupervisor(QString(), QCoreApplication::instance());
    }
    return *supervisor;
}

QString EngineSupervisor::launcherFolder() const
{
    return m_launcherFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_launcherFolder;
}

std::optional<QString> EngineSupervisor::locateConnectorExecutable() const
{
    const QString path = QDir(launcherFolder()).filePath(connectorFileName);
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return path;
}

EngineLaunchResult EngineSupervisor::prepareConnectorFolder(const QString &connectorPath)
{
    const QDir folder = QFileInfo(connectorPath).absoluteDir();
    bool noted = false;
    for (const QString &name : leftoverFiles) {
        const QString path = folder.filePath(name);
        // A leftover marker would be taken by the poll for a sign of the new run, so one that
        // cannot be removed stops the launch. The loop still tries the remaining files, and a
        // missing file is no failure.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            noted = true;
        }
    }
    if (noted) {
        return launchFailure(
            4004,
            u"이전 접속 기록을 정리하지 못했습니다.|보안 프로그램을 종료하거나 컴퓨터를 재부팅해 주세요."_qs);
    }
    return EngineLaunchResult{true, u"접속 준비 완료"_qs, std::nullopt, 0};
}

QCoro::Task<EngineLaunchResult> EngineSupervisor::launchConnector(EventListener listener,
                                                                  ExitCallback onExit,
                                                                  ConnectorLaunchOptions options,
                                                                  bool safeRetry)
{
    // m_process is set only once a start has succeeded; m_launching covers the awaits before that,
    // so two overlapping calls cannot both start a connector.
    if (m_process || m_launching) {
        co_return launchFailure(4007, u"이미 원격 접속이 실행 중입니다."_qs);
    }
    const std::optional<QString> path = locateConnectorExecutable();
    if (!path) {
        co_return launchFailure(
            4005, u"원격agent 파일이 존재하지 않습니다.|필요하다면 다시 설치후 사용해 주세요."_qs);
    }
    const EngineLaunchResult prepared = prepareConnectorFolder(*path);
    if (!prepared.ok) {
        co_return prepared;
    }

    m_launching = true;
    // The supervisor may be destroyed during any await below, so self must be checked after each
    // one before a member is touched.
    QPointer<EngineSupervisor> self(this);
    QPointer<QProcess> process;
    bool failed = true;
    QString error;
    try {
        const QStringList arguments = co_await buildConnectorArguments(options);
        if (!self) {
            co_return launchFailure(4004, u"원격 엔진 실행 실패:|"_qs, path);
        }
        const QString folder = QFileInfo(*path).absolutePath();
        // The supervisor is the parent, so the process is deleted along with it and the QPointer
        // becomes null.
        process = new QProcess(this);
        process->setProgram(*path);
        process->setArguments(arguments);
        process->setWorkingDirectory(folder);
        platform::ChildLifetime *lifetime = platform::services().childLifetime;
        tieToLauncher(*process, lifetime);
        // Remembers that the process started even if it has ended again by the time the wait
        // returns; its state alone could not tell that from a failed start.
        auto started = std::make_shared<bool>(false);
        connect(process, &QProcess::started, process, [started] { *started = true; });
        process->start(QIODevice::ReadOnly);
        // When start() has already succeeded or failed, the signal is past and waiting for it
        // would only run into the timeout.
        if (process->state() == QProcess::Starting) {
            co_await waitForAnySignal(process.data(), timings().engineStartWait, &QProcess::started,
                                      &QProcess::errorOccurred);
        }
        if (!self) {
            // The supervisor went away with its child process; nothing is left to report to.
            co_return launchFailure(4004, u"원격 엔진 실행 실패:|"_qs, path);
        }
        if (!process) {
            throw LauncherError(u"원격 엔진 프로세스가 사라졌습니다."_qs);
        }
        if (!*started) {
            // Not started means either that the system refused, where the process has its own
            // error text, or that neither signal came in time.
            throw LauncherError(process->error() == QProcess::FailedToStart
                                    ? process->errorString()
                                    : u"원격 엔진 시작 확인 시간이 초과되었습니다."_qs);
        }
        // A failed binding is only logged; the launch goes on.
        if (lifetime && !lifetime->bindStarted(process->processId()))
            qCWarning(lcEngine) << "The connector could not be tied to the launcher's life";
        // Sets m_process before m_launching is cleared below, so there is no moment in which
        // another launch would be let in.
        registerRun(process, std::move(listener), std::move(onExit), options, safeRetry, folder);
        failed = false;
    } catch (const LauncherError &launchError) {
        error = launchError.message();
    } catch (const std::exception &otherError) {
        error = QString::fromLocal8Bit(otherError.what());
    }
    if (!self) {
        // Gone while an await threw: its process went with it and nobody is left to tell.
        co_return launchFailure(4004, u"원격 엔진 실행 실패:|"_qs + error, path);
    }
    m_launching = false;
    if (!failed) {
        co_return EngineLaunchResult{true, u"원격 엔진 실행됨"_qs, path, 0};
    }

    cancelMarkerPoll();
    clearProcessState();
    // A connector that did start must not be left running unowned.
    if (process) {
        co_await discardStartedProcess(process);
    }
    co_return launchFailure(4004, u"원격 엔진 실행 실패:|"_qs + error, path);
}

QCoro::Task<> EngineSupervisor::discardStartedProcess(QPointer<QProcess> process)
{
    // Keeps this exit from being handled as that of a registered run. The wait below listens to
    // the process itself and is not affected.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        killEngineProcess(process);
        co_await waitForAnySignal(process.data(), timings().engineStopWait, &QProcess::finished);
    }
    // The process may have been deleted during the wait.
    if (process) {
        process->deleteLater();
    }
}

void EngineSupervisor::registerRun(QProcess *process, EventListener listener, ExitCallback onExit,
                                   const ConnectorLaunchOptions &options, bool safeRetry,
                                   const QString &folder)
{
    // The state of the previous launch is reset before any signal is connected, so the first event
    // meets empty flags. The log offset can start at 0 because the old log was removed before the
    // launch.
    m_seen = EngineSeenFlags{};
    m_logTailBusy = false;
    m_gfeViewerClosed = false;
    m_logOffset = 0;
    m_logCarry.clear();
    m_gameMode = options.gameMode;
    m_folder = folder;

    auto run = std::make_shared<Run>();
    run->process = process;
    run->listener = std::move(listener);
    run->onExit = std::move(onExit);
    run->options = options;
    run->safeRetry = safeRetry;
    m_run = run;

    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, run] { readStandardOutput(run); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this, run] { readStandardError(run); });
    connect(process, &QProcess::finished, this,
            [this, run](int exitCode, QProcess::ExitStatus status) {
                onConnectorFinished(run, exitCode, status);
            });

    m_process = process;
    startMarkerPoll();

    // Output or an exit that came while the start was awaited is taken up on the next
    // turn, after the caller has the launch result.
    QTimer::singleShot(0, this, [this, run] {
        readStandardOutput(run);
        readStandardError(run);
        // A finished signal emitted before the connection above was made is lost, so the state is
        // checked here. If the exit was handled meanwhile, the stopped flag makes this call do
        // nothing.
        if (run->process && run->process->state() == QProcess::NotRunning) {
            onConnectorFinished(run, run->process->exitCode(), run->process->exitStatus());
        }
    });
}

void EngineSupervisor::readStandardOutput(const std::shared_ptr<Run> &run)
{
    if (run->stopped || !run->process) {
        return;
    }
    // An unfinished line stays in the run's splitter until later output or the exit completes it.
    const QStringList lines = run->stdoutLines.feed(run->process->readAllStandardOutput());
    for (const QString &line : lines) {
        handleStdoutLine(*run, line);
    }
}

void EngineSupervisor::readStandardError(const std::shared_ptr<Run> &run)
{
    if (run->stopped || !run->process) {
        return;
    }
    const QStringList lines = run->stderrLines.feed(run->process->readAllStandardError());
    for (const QString &line : lines) {
        handleStderrLine(*run, line);
    }
}

void EngineSupervisor::handleStdoutLine(Run &run, const QString &line)
{
    // Checked for each line, because a listener called for an earlier line of the same batch may
    // have ended this run or started another.
    if (run.stopped || m_run.get() != &run) {
        return;
    }
    const std::optional<EngineEvent> event = parseEngineStdoutLine(line);
    if (!event) {
        return;
    }
    if (event->type == Type::inputFallback) {
        if (m_seen.failure || !allowsInputFallback(run.options)) {
            return;
        }
        // Stored in the run so that launchOptions and a later safe retry see mode 11; m_gameMode
        // is the copy that acceptEngineEvent checks.
        run.options = withGameMode(run.options, 11);
        m_gameMode = 11;
    }
    acceptEngineEvent(*event);
}

void EngineSupervisor::handleStderrLine(Run &run, const QString &line)
{
    if (run.stopped || m_run.get() != &run) {
        return;
    }
    if (const std::optional<EngineEvent> event = parseEngineStderrLine(line)) {
        acceptEngineEvent(*event);
    }
}

void EngineSupervisor::onConnectorFinished(const std::shared_ptr<Run> &run, int exitCode,
                                           QProcess::ExitStatus status)
{
    if (run->stopped) {
        return;
    }
    // Everything the connector wrote before it ended is read before its exit counts:
    // its last event lines often come right before it quits.
    readStandardOutput(run);
    readStandardError(run);
    // A last line without a line end is still in the splitter and would otherwise be lost.
    if (const std::optional<QString> last = run->stdoutLines.finish()) {
        handleStdoutLine(*run, *last);
    }
    if (const std::optional<QString> last = run->stderrLines.finish()) {
        handleStderrLine(*run, *last);
    }
    // Set only after draining, because the line handlers refuse a stopped run, and before the exit
    // is handled, so that a callback cannot bring the same exit in again.
    run->stopped = true;
    // The marker poll belongs to the current run; an older run's late exit must not stop it.
    if (m_run == run) {
        cancelMarkerPoll();
    }
    handleEngineExit(run, connectorExitCode(exitCode, status));
    if (run->process) {
        run->process->deleteLater();
    }
    // Emitted last: stopEngineProcess waits for it and relies on the exit having been handled by
    // then.
    Q_EMIT connectorFinished();
}

void EngineSupervisor::handleEngineExit(const std::shared_ptr<Run> &run, int exitCode)
{
    const bool current = m_run == run;
    // Once a failure or a confirmed picture has been passed on, the exit code neither starts a
    // retry nor adds a failure.
    const bool settled = current && (m_seen.failure || m_seen.visualOk);
    if (current && !run->safeRetry && !settled && qualifiesForSafeRetry(run->options, exitCode)) {
        // Must come before the retry, since launchConnector refuses to start while m_process is
        // set.
        if (m_process && m_process == run->process) {
            clearProcessState();
        }
        // The task is not awaited and runs on by itself. The exit callback is not called here,
        // because the retry takes it over and reports the end once.
        retryInSafeMode(run, exitCode);
        return;
    }
    // Exit code 3 becomes 4003 and 137 becomes 4137; the access violation code is out of range and
    // becomes 4401. Exit code 0 is no failure. The listener hears of the failure before the exit
    // callback runs.
    if (current && !settled && exitCode != 0) {
        acceptEngineEvent({Type::failure, normalizeEngineCode(exitCode, 4401),
                           u"원격 엔진이 첫 화면 확인 전에 종료되었습니다. PROCESS_EXIT="_qs +
                               QString::number(exitCode),
                           u"process_exit"_qs});
    }
    if (m_process && m_process == run->process) {
        clearProcessState();
    }
    if (run->onExit) {
        run->onExit(exitCode);
    }
}

QCoro::Task<> EngineSupervisor::retryInSafeMode(std::shared_ptr<Run> run, int exitCode)
{
    if (run->listener) {
        // Calls the listener directly, because the crashed run may already have passed its one
        // processReady and acceptEngineEvent would then drop this notice.
        run->listener({Type::processReady, 0,
                       u"같은 게임모드를 유지하고 고객 PC 안전 경로로 자동 재시도합니다."_qs,
                       u"access_violation_safe_retry"_qs});
    }
    QPointer<EngineSupervisor> self(this);
    // The final true marks the new run as a safe retry, which handleEngineExit never retries
    // again.
    const EngineLaunchResult result =
        co_await launchConnector(run->listener, run->onExit, clientSafeCopy(run->options), true);
    // After a successful start the new run holds the exit callback, so calling it here as well
    // would report the end twice.
    if (!self || result.ok) {
        co_return;
    }
    QString message = result.message;
    // The separator between title and detail would otherwise show up in the event's single
    // message.
    message.replace(u'|', u' ');
    // If the start failed before registerRun, m_run is still the crashed run, so this reaches the
    // same listener.
    acceptEngineEvent({Type::failure, result.code < 400 ? 4401 : result.code, message,
                       u"access_violation_safe_retry_start"_qs});
    if (run->onExit) {
        // Passes the exit code of the original crash, as the retry never got one.
        run->onExit(exitCode);
    }
}

// Only forgets the process; deleting it is left to the callers. m_run and the seen flags stay, so
// launchOptions still answers after the exit.
void EngineSupervisor::clearProcessState()
{
    m_process = nullptr;
    m_gameMode = 0;
    m_gfeViewerClosed = false;
    m_folder.reset();
}

QCoro::Task<bool> EngineSupervisor::stopEngineProcess()
{
    // Stopped first, so marker files are no longer turned into events while the process is being
    // ended.
    cancelMarkerPoll();
    if (!m_process) {
        m_gfeViewerClosed = false;
        m_gameMode = 0;
        m_folder.reset();
        co_return true;
    }
    QPointer<EngineSupervisor> self(this);
    // Remembers which process this call is about, since m_process may be cleared or replaced
    // during the wait.
    QPointer<QProcess> process = m_process;
    // Signals stay connected, so the resulting exit takes the usual path through
    // onConnectorFinished.
    killEngineProcess(process);
    bool exited = process->state() == QProcess::NotRunning;
    if (!exited) {
        // Waits on the supervisor's own signal, which comes once the exit is handled.
        co_await waitForAnySignal(this, timings().engineStopWait,
                                  &EngineSupervisor::connectorFinished);
        // A null pointer counts as exited, because the exit handling schedules the process for
        // deletion.
        exited = !process || process->state() == QProcess::NotRunning;
    }
    if (!self) {
        co_return true;
    }
    if (exited) {
        m_gfeViewerClosed = false;
        m_folder.reset();
        co_return true;
    }
    // Reached when the wait timed out with the process still running: the result is false while it
    // is still the supervisor's current one.
    co_return !m_process || m_process != process;
}

void EngineSupervisor::killEngineProcess(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning) {
        // kill() only asks for the end and returns at once; callers that need the exit must wait
        // for it.
        process->kill();
    }
}

void EngineSupervisor::acceptEngineEvent(const EngineEvent &event)
{
    // The flag is marked here, before the listener runs, so the same kind of event arriving during
    // that call is already refused.
    if (!admitEngineEvent(m_seen, event.type)) {
        return;
    }
    if (event.type == Type::viewClosed && (m_gameMode == 21 || m_gameMode == 22)) {
        m_gfeViewerClosed = true;
    }
    if (m_run && m_run->listener) {
        // The listener may start another launch; keep this one's alive meanwhile.
        const std::shared_ptr<Run> run = m_run;
        run->listener(event);
    }
}

void EngineSupervisor::rearmViewClosed()
{
    // Lets a second close through admitEngineEvent and makes tailStreamLog read again.
    m_seen.viewClosed = false;
    // The close that was just undone may have reached the log after its stdout line
    // stopped the tail.
    m_logOffset = m_folder ? QFileInfo(QDir(*m_folder).filePath(streamLog)).size() : 0;
    m_logCarry.clear();
}

std::optional<ConnectorLaunchOptions> EngineSupervisor::launchOptions() const
{
    if (!m_run) {
        return std::nullopt;
    }
    return m_run->options;
}

bool EngineSupervisor::isSafeRetryLaunch() const
{
    return m_run && m_run->safeRetry;
}

void EngineSupervisor::startMarkerPoll()
{
    // Keeps a single poll timer, however often this is called.
    cancelMarkerPoll();
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &EngineSupervisor::pollMarkers);
    timer->start(timings().markerPoll);
    m_markerPoll = timer;
}

void EngineSupervisor::cancelMarkerPoll()
{
    if (m_markerPoll) {
        m_markerPoll->stop();
        // Deferred, because a listener called from pollMarkers may cancel the very timer whose
        // timeout is being handled.
        m_markerPoll->deleteLater();
        m_markerPoll = nullptr;
    }
}

void EngineSupervisor::pollMarkers()
{
    if (!m_process || !m_folder) {
        return;
    }
    // A local copy, since a listener called below may reset m_folder in the middle of this pass.
    const QDir folder(*m_folder);
    if (!m_seen.processReady && fileExists(folder, startMarker)) {
        acceptEngineEvent({Type::processReady, 0, {}, startMarker});
    }
    // A log with content shows that the connector is running, even if the start marker is not
    // there.
    if (!m_seen.processReady && QFileInfo(folder.filePath(streamLog)).size() > 0) {
        acceptEngineEvent({Type::processReady, 0, {}, streamLog});
    }
    // Checked before the failure markers: if both exist in one pass, the confirmed picture is
    // admitted and the failure is then refused.
    if (!m_seen.visualOk && fileExists(folder, successMarker)) {
        acceptEngineEvent({Type::visualOk, 0, u"정상 영상 확인"_qs, successMarker});
    }
    if (!m_seen.failure && fileExists(folder, blackScreenMarker)) {
        acceptEngineEvent(
            {Type::failure, 4001, u"블랙화면이 감지되었습니다."_qs, blackScreenMarker});
    }
    if (!m_seen.failure && fileExists(folder, errorReport)) {
        checkErrorFile(folder.filePath(errorReport));
    }
    tailStreamLog();
}

void EngineSupervisor::checkErrorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QDateTime modified = QFileInfo(file).lastModified();
    const QString text = QString::fromUtf8(file.readAll());
    // After a read error the text may be incomplete, so nothing is reported and the next poll
    // tries again.
    if (file.error() != QFile::NoError) {
        return;
    }
    // Settled means that the last change is at least the configured time ago; until then a report
    // without a complete code line is read again on the next poll.
    const bool settled = modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) >=
                                                   timings().errorFileSettle.count();
    if (const std::optional<EngineEvent> event = parseErrorFileText(text, settled)) {
        acceptEngineEvent(*event);
    }
}

void EngineSupervisor::tailStreamLog()
{
    // The log matters only between the first frame and a closed view. The busy flag keeps a nested
    // call, made while a listener is running, from reading the same bytes.
    if (m_logTailBusy || !m_seen.firstFrame || m_seen.viewClosed || !m_process || !m_folder) {
        return;
    }
    m_logTailBusy = true;
    const auto clearBusy = qScopeGuard([this] { m_logTailBusy = false; });

    QFile log(QDir(*m_folder).filePath(streamLog));
    if (!log.exists()) {
        return;
    }
    const qint64 length = log.size();
    // A shorter log has been replaced or truncated, so the old offset and carry no longer belong
    // to its content and reading starts over.
    if (length < m_logOffset) {
        m_logOffset = 0;
        m_logCarry.clear();
    }
    if (length == m_logOffset) {
        return;
    }
    if (!log.open(QIODevice::ReadOnly) || !log.seek(m_logOffset)) {
        return;
    }
    const QByteArray fresh = log.read(length - m_logOffset);
    log.close();
    // Advances by what was actually read: from offset 1000, a read of 20 out of 30 bytes leads to
    // 1020, and the rest follows on the next poll.
    m_logOffset += fresh.size();
    const bool closed = streamLogHasCloseSignal(m_logCarry, fresh);
    // Updated after the search, which needs the old carry, and before the event is passed on,
    // because a listener may call rearmViewClosed and its new offset and carry must not be
    // overwritten.
    m_logCarry = streamLogCarry(m_logCarry, fresh);
    if (closed) {
        acceptEngineEvent(
            {Type::viewClosed, 4400, u"원격 화면 창 닫힘 신호가 확인되었습니다."_qs, streamLog});
    }
}

} // namespace kavnir
