#pragma once

#include <QString>

#include <functional>
#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;

namespace kavnir {

struct StartupOptions
{
    // When set, the launcher saves a picture of its window there once shown, then quits.
    QString screenshotFile;
    // When set (by the environment variable below), the launcher prints the wall-clock
    // time of its first drawn frame and quits: how start-up is measured from outside.
    bool reportFirstFrame = false;
};

inline constexpr char firstFrameReportEnvironment[] = "KAVNIR_REPORT_FIRST_FRAME";

// The launcher once its UI has started: the engine that owns every screen and the main
// window, which its window manager shows on a later turn.
struct StartedLauncher
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    StartedLauncher();
    StartedLauncher(StartedLauncher &&) noexcept;
    ~StartedLauncher();
};

StartupOptions parseStartupOptions(const QGuiApplication &app);

// Hands the window to its window manager and, once the manager reports it ready, makes
// it non-resizable, takes over its close button and shows it active with the focus.
void prepareMainWindow(QWindow *window, std::function<void()> whenShown = {});

// Everything after the UI binding exists, in start-up order, up to the start of the UI;
// the window is null when the UI could not start.
StartedLauncher startLauncher(QGuiApplication &app, const StartupOptions &options);

// Starts the launcher and runs it to its end; returns the exit code.
int runLauncher(QGuiApplication &app, const StartupOptions &options);

} // namespace kavnir
