#pragma once

#include <QString>

#include <functional>

class QGuiApplication;
class QWindow;

namespace kavnir {

struct StartupOptions
{
    // When set, the launcher saves a picture of its window there once shown, then quits.
    QString screenshotFile;
};

StartupOptions parseStartupOptions(const QGuiApplication &app);

// Hands the window to its window manager and, once the manager reports it ready, makes
// it non-resizable, takes over its close button and shows it active with the focus.
void prepareMainWindow(QWindow *window, std::function<void()> whenShown = {});

// Everything after the UI binding exists, in start-up order; returns the exit code.
int runLauncher(QGuiApplication &app, const StartupOptions &options);

} // namespace kavnir
