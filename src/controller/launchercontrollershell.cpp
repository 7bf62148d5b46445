// The controller as the flows' shell: the window, the messages, the program's exit and
// what else it runs, as the ShellPort gives them to the flows in their subsystems.
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowmanager.h"

namespace kavnir {

void LauncherController::minimiseWindow()
{
    if (m_window)
        m_window->showMinimized();
}

void LauncherController::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void LauncherController::closeWindow()
{
    if (!m_window)
        return;
    // The close is no longer a question once the member chose to leave.
    if (MainWindowManager *manager = windowManager())
        manager->setPreventClose(false);
    m_window->close();
}

void LauncherController::showToast(const QString &text, std::chrono::milliseconds duration)
{
    m_notifier.showToast(text, duration);
}

QCoro::Task<> LauncherController::showTimedMessage(QString text, std::chrono::milliseconds duration,
                                                   QString title)
{
    return m_notifier.showTimedMessage(std::move(text), duration, std::move(title));
}

void LauncherController::setExiting(bool exiting)
{
    m_exit.exiting = exiting;
}

void LauncherController::exitProgram()
{
    m_sessionEnd.hideFlushAndExit();
}

bool LauncherController::isSpectating() const
{
    return m_watch.isSpectating();
}

bool LauncherController::isWatchClosing() const
{
    return m_watch.isCloseInProgress();
}

void LauncherController::startUnderBusyLock(std::function<QCoro::Task<>()> action)
{
    showFailureAsToast(QPointer<LauncherController>(this), runUnderBusyLock(std::move(action)));
}

} // namespace kavnir
