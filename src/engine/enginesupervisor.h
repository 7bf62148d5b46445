#pragma once

#include "engine/connectorlaunchoptions.h"
#include "engine/engineevent.h"
#include "engine/enginelaunchresult.h"
#include "engine/engineseenflags.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kavnir {

// The single owner of the connector process: finds it beside the launcher, clears
// what an earlier run left in its folder, starts it with the sealed context, turns
// its output lines, marker files and stream log into de-duplicated EngineEvents for
// one listener per launch, and hands its exit to one callback per launch.
class EngineSupervisor : public QObject
{
    Q_OBJECT

public:
    using EventListener = std::function<void(const EngineEvent &)>;
    using ExitCallback = std::function<void(int exitCode)>;

    // The connector is looked for in launcherFolder; empty means the folder of the
    // running launcher executable.
    explicit EngineSupervisor(QString launcherFolder = {}, QObject *parent = nullptr);
    ~EngineSupervisor() override;

    // The program's one supervisor, made on first use and owned by the application.
    static EngineSupervisor &instance();

    QString launcherFolder() const;
    std::optional<QString> locateConnectorExecutable() const;
    static EngineLaunchResult prepareConnectorFolder(const QString &connectorPath);

    QCoro::Task<EngineLaunchResult> launchConnector(EventListener listener, ExitCallback onExit,
                                                    ConnectorLaunchOptions options,
                                                    bool safeRetry = false);

    // True when no connector is left running.
    QCoro::Task<bool> stopEngineProcess();
    static void killEngineProcess(QProcess *process);

    // The only way an event reaches the launch's listener.
    void acceptEngineEvent(const EngineEvent &event);

    // State that the viewer commands and the exit handling read.
    QProcess *process() const { return m_process; }
    int gameMode() const { return m_gameMode; }
    bool gfeViewerClosed() const { return m_gfeViewerClosed; }
    void setGfeViewerClosed(bool closed) { m_gfeViewerClosed = closed; }
    bool commandBusy() const { return m_commandBusy; }
    void setCommandBusy(bool busy) { m_commandBusy = busy; }
    std::optional<QString> folder() const { return m_folder; }
    EngineSeenFlags seen() const { return m_seen; }
    // The viewer's window is shown again: a later close is reported again, and what the
    // stream log held before this moment is never read as a new close.
    void rearmViewClosed();
    std::optional<ConnectorLaunchOptions> launchOptions() const;
    bool isSafeRetryLaunch() const;

Q_SIGNALS:
    // A connector's exit has been handled.
    void connectorFinished();

private:
    struct Run;

    QCoro::Task<> discardStartedProcess(QPointer<QProcess> process);
    void registerRun(QProcess *process, EventListener listener, ExitCallback onExit,
                     const ConnectorLaunchOptions &options, bool safeRetry, const QString &folder);
    void readStandardOutput(const std::shared_ptr<Run> &run);
    void readStandardError(const std::shared_ptr<Run> &run);
    void handleStdoutLine(Run &run, const QString &line);
    void handleStderrLine(Run &run, const QString &line);
    void onConnectorFinished(const std::shared_ptr<Run> &run, int exitCode,
                             QProcess::ExitStatus status);
    void handleEngineExit(const std::shared_ptr<Run> &run, int exitCode);
    QCoro::Task<> retryInSafeMode(std::shared_ptr<Run> run, int exitCode);
    void clearProcessState();

    void startMarkerPoll();
    void cancelMarkerPoll();
    void pollMarkers();
    void checkErrorFile(const QString &path);
    void tailStreamLog();

    QString m_launcherFolder;

    QPointer<QProcess> m_process;
    QPointer<QTimer> m_markerPoll;
    EngineSeenFlags m_seen;
    bool m_logTailBusy = false;
    qint64 m_logOffset = 0;
    QByteArray m_logCarry;
    int m_gameMode = 0;
    bool m_gfeViewerClosed = false;
    bool m_commandBusy = false;
    std::optional<QString> m_folder;

    // Set from the first check of a launch until its process is registered, so that a
    // second launch meanwhile is refused like one with a running connector.
    bool m_launching = false;
    std::shared_ptr<Run> m_run;
};

} // namespace kavnir
