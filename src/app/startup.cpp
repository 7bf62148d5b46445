#include "app/startup.h"

#include "app/launchcounter.h"
#include "app/qmlengine.h"
#include "app/tlsgate.h"
#include "common/logcategories.h"
#include "controller/mainwindowmanager.h"
#include "ledger/registryrepairreport.h"
#include "platform/platformservices.h"
#include "system/nativesoundhandler.h"
#include "system/stafflevel.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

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
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, file, connection] {
            QObject::disconnect(*connection);
            // One more turn lets the text of late bindings reach the picture.
            QTimer::singleShot(200, window, [window, file] {
                const bool saved = window->grabWindow().save(file, "PNG");
                if (!saved)
                    qCWarning(lcApp) << "could not save the screenshot to" << file;
                QCoreApplication::exit(saved ? 0 : 1);
            });
        });
}

} // namespace

StartupOptions parseStartupOptions(const QGuiApplication &app)
{
    QCommandLineParser parser;
    const QCommandLineOption screenshot(
        u"screenshot"_qs, u"Save a PNG of the window once shown, then quit."_qs, u"file"_qs);
    parser.addOption(screenshot);
    parser.process(app);
    return StartupOptions{parser.value(screenshot)};
}

void prepareMainWindow(QWindow *window, std::function<void()> whenShown)
{
    QPointer<QWindow> guarded(window);
    MainWindowManager::of(window)->prepare(MainWindowOptions{}, [guarded, whenShown] {
        if (!guarded)
            return;
        onMainWindowReady(guarded);
        if (whenShown)
            whenShown();
    });
}

int runLauncher(QGuiApplication &app, const StartupOptions &options)
{
    if (platform::Registry *registry = platform::services().registry)
        reportRegistryRepairsToLedger(*registry);
    registerSoundHandler();
    probeStaffLevel();

    const int launchCount = [] {
        const std::unique_ptr<QSettings> store = openPreferencesStore();
        return countLaunch(*store);
    }();
    if (isTlsHardeningLaunch(launchCount))
        hardenDefaultTls();

    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(mainWindowUrl());

    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!window)
        return 1;
    prepareMainWindow(window);
    if (!options.screenshotFile.isEmpty())
        saveScreenshotAfterFirstFrame(window, options.screenshotFile);
    return app.exec();
}

} // namespace kavnir
