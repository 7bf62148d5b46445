// The controller as the shell of its flows: the window, the messages, the program's exit
// and what else it runs, as the ShellPort, the SeatShellPort and the LoginShellPort give
// them to the flows in their subsystems.
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowmanager.h"

#include <QColor>

#include <algorithm>

namespace kavnir {

void LauncherController::bringWindowToFront()
{
    if (!m_mounted)
        return;
    if (MainWindowManager *manager = windowManager()) {
        manager->show();
        manager->focus();
    }
    rebuild();
}

void LauncherController::setRemainingMinutes(qint64 minutes)
{
    m_member.remainingMinutes = std::max<qint64>(minutes, 0);
}

void LauncherController::setGameMode(int mode)
{
    m_member.gameMode = mode;
}

void LauncherController::showToast(const QString &text, std::chrono::milliseconds duration,
                                   const QString &accentColour)
{
    if (accentColour.isEmpty())
        m_notifier.showToast(text, duration);
    else
        m_notifier.showToast(text, duration, QColor::fromString(accentColour));
}

void LauncherController::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                          const QString &title)
{
    // Nobody waits for it to close.
    m_notifier.showTimedMessage(text, duration, title);
}

void LauncherController::exitProgramFully(const QString &detail, const QString &endKind,
                                          int exitCode)
{
    // The seat session asks for this only when the operator turns a closed remote
    // window into program exit 1: nobody is asked.
    m_sessionEnd.exitProgramFully(detail, endKind, exitCode, true);
}

bool LauncherController::isIdleForLogout() const
{
    const ContinuityState &continuity = this->continuity();
    return !m_exit.exiting && !m_watch.isSpectating() && !m_busy.logoutInProgress &&
           !continuity.postLoginRoutingRunning && !continuity.parkedCheckRunning &&
           !continuity.resumeRunning && !continuity.parkedLobbyEndRunning &&
           !continuity.parkPreparationRunning && !m_seat.isConnecting();
}

void LauncherController::closeViewerAndDropResume()
{
    closeWatchViewer();
    m_continuity.dropResumeInFlight();
}

void LauncherController::closeWatchViewer()
{
    m_watch.closeWatchViewer();
}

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
