/*
 * Takes the launcher from its command line to its exit code. The start runs the steps that need no
 * UI first, then loads the QML and hands its window to the window manager. Two optional modes, a
 * screenshot and a first-frame report, hook into the window's frames and ask for an exit
 * themselves. Exits are requested rather than taken directly, so that LauncherShutdown can finish
 * its work before the engine is deleted.
 */
#include "app/startup.h"

#include "app/launchcounter.h"
#include "app/launchershutdown.h"
#include "app/qmlengine.h"
#include "app/tlsgate.h"
#include "common/logcategories.h"
#include "common/programexit.h"
#include "controller/mainwindowmanager.h"
#include "ledger/registryrepairreport.h"
#include "platform/platformservices.h"
#include "service/serviceendpoint.h"
#include "system/nativesoundhandler.h"
#include "system/stafflevel.h"
#include "ui/embeddedbrowserlifetime.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace kavnir {

namespace {

void onMainWindowReady(QWindow *window)
{
    MainWindowManager *manager = MainWindowManager::of(window);
    manager->setResizable(false);
    manager->setPreventClose(true);
    manager->show();
    manager->focus();
}

// The first frame after showing is the first one worth a picture.
void saveScreenshotAfterFirstFrame(QQuickWindow *window, const QString &file)
{
    // The slot has to drop its own connection, which exists only once connect() has returned; the
    // shared holder is filled then and read at the first frame.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, file, connection] {
            // Every frame emits this signal, so without the disconnect each further frame would
            // start another timer and another picture.
            QObject::disconnect(*connection);
            // One more turn lets the text of late bindings reach the picture.
            QTimer::singleShot(200, window, [window, file] {
                const bool saved = window->grabWindow().save(file, "PNG");
                if (!saved)
                    qCWarning(lcApp) << "could not save the screenshot to" << file;
                // The exit code tells a calling script whether the file was written.
                requestProgramExit(saved ? 0 : 1);
            });
        });
}

// Prints nanoseconds since the epoch, so that a script that noted the time before the
// start can subtract.
void reportFirstFrameAndQuit(QQuickWindow *window)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("first-frame-epoch-ns %lld\n",
                        static_cast<long long>(std::chrono::nanoseconds(now).count()));
            // Output to a pipe is buffered, so the line is pushed out before the exit begins.
            std::fflush(stdout);
            requestProgramExit(0);
        },
        Qt::SingleShotConnection);
}

} // namespace

// Defined here because the header only forward-declares QQmlApplicationEngine, and unique_ptr
// needs the complete type to delete it.
StartedLauncher::StartedLauncher() = default;
StartedLauncher::StartedLauncher(StartedLauncher &&) noexcept = default;
StartedLauncher::~StartedLauncher() = default;

StartupOptions parseStartupOptions(const QGuiApplication &app)
{
    QCommandLineParser parser;
    const QCommandLineOption screenshot(
        u"screenshot"_qs, u"Save a PNG of the window once shown, then quit."_qs, u"file"_qs);
    parser.addOption(screenshot);
    // An unknown option or a request for help ends the process inside this call.
    parser.process(app);
    return StartupOptions{parser.value(screenshot),
                          qEnvironmentVariableIsSet(firstFrameReportEnvironment)};
}

void prepareMainWindow(QWindow *window, std::function<void()> whenShown)
{
    // The manager calls back later, when the window may already be gone; the guard then reads null
    // and nothing is touched, not even `whenShown`.
    QPointer<QWindow> guarded(window);
    MainWindowManager::of(window)->prepare(MainWindowOptions{}, [guarded, whenShown] {
        if (!guarded)
            return;
        onMainWindowReady(guarded);
        if (whenShown)
            whenShown();
    });
}

StartedLauncher startLauncher(QGuiApplication &app, const StartupOptions &options)
{
    if (platform::Registry *registry = platform::services().registry)
        reportRegistryRepairsToLedger(*registry);
    registerSoundHandler();
    probeStaffLevel();

    const int launchCount = [] {
        const std::unique_ptr<QSettings> store = openPreferencesStore();
        return countLaunch(*store);
    }();
    // A store that failed counts as launch 1, so it falls in the range 0 to 49 and gets the
    // hardened defaults. They are set before the engine loads, since they reach only connections
    // made afterwards.
    if (isTlsHardeningLaunch(launchCount))
        hardenDefaultTls();

    // A picture of the window shows its first page; the notice pages' browser would only
    // start loading in the tabs behind it while the program is already leaving.
    if (!options.screenshotFile.isEmpty())
        EmbeddedBrowserLifetime::instance()->release();

    StartedLauncher started;
    started.engine = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*started.engine);
    // Connected before load(), which can fail within the call. The queued connection delays the
    // exit request until events are processed again.
    QObject::connect(
        started.engine.get(), &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { requestProgramExit(1); }, Qt::QueuedConnection);
    started.engine->load(mainWindowUrl());

    const QList<QObject *> roots = started.engine->rootObjects();
    // Null both when nothing was loaded and when the root object is not a QQuickWindow.
    started.window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!started.window)
        return started;
    prepareMainWindow(started.window);
    if (!options.screenshotFile.isEmpty())
        saveScreenshotAfterFirstFrame(started.window, options.screenshotFile);
    if (options.reportFirstFrame)
        reportFirstFrameAndQuit(started.window);
    return started;
}

int runLauncher(QGuiApplication &app, const StartupOptions &options)
{
    // Made before the start, so that an exit asked for while the UI loads already finds its
    // handler.
    LauncherShutdown shutdown(app);
    StartedLauncher started = startLauncher(app, options);
    // No early return: the request goes through the same shutdown, whose queued exit then ends the
    // loop below.
    if (!started.window)
        requestProgramExit(1);
    int code = app.exec();
    // The loop can also be left without the shutdown having finished, and the views and the ledger
    // still need their turn then.
    if (!shutdown.isDone())
        code = shutdown.finishAfterLoop(code);
    // Last, once nothing it made can call into it any more; then what its objects left
    // for later.
    started.engine.reset();
    // No event loop runs any more, so pending deferred deletions happen only if they are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeServiceNetworkAccess();
    return code;
}

} // namespace kavnir
