/*
 * Puts the main window into its starting state and decides whether a close goes through. A manager
 * is reached through of(), which makes it a child of the window and installs it as the window's
 * event filter, so it lives as long as the window. prepare applies flags, size and position and
 * then hands over to the callback. While close prevention is on, the filter holds a close back and
 * emits closeRequested instead.
 */
#include "controller/mainwindowmanager.h"

#include "controller/windowplacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kavnir {

namespace {

// Qt's own limit on a window's extent.
constexpr int maxWindowExtent = (1 << 24) - 1;

// The primary display comes first and appears once; with no screen at all the list is empty.
QList<DisplayArea> currentDisplays()
{
    QList<DisplayArea> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        displays.append({primary->geometry(), primary->availableGeometry()});
    for (QScreen *screen : screens) {
        if (screen != primary)
            displays.append({screen->geometry(), screen->availableGeometry()});
    }
    return displays;
}

} // namespace

MainWindowManager::MainWindowManager(QWindow *window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
}

MainWindowManager *MainWindowManager::of(QWindow *window)
{
    if (!window)
        return nullptr;
    // The constructor parents the manager to its window, so a repeated call finds it here instead
    // of installing a second filter.
    if (auto *existing =
            window->findChild<MainWindowManager *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new MainWindowManager(window);
}

void MainWindowManager::prepare(const MainWindowOptions &options, std::function<void()> ready)
{
    m_window->setWindowStates(Qt::WindowNoState);

    Qt::WindowFlags flags = Qt::Window;
    if (options.titleBarHidden)
        flags |= Qt::FramelessWindowHint;
    if (options.skipTaskbar)
        flags |= Qt::Tool;
    m_window->setFlags(flags);

    m_window->resize(options.size);
    m_window->setGeometry(centredOnPointerDisplay(options.size, currentDisplays(), QCursor::pos()));
    m_window->setMinimumSize(options.minimumSize);
    m_window->setMaximumSize(options.maximumSize);
    // QQuickWindow paints its own clear colour; a plain QWindow has none to set.
    m_window->setProperty("color", options.background);

    // With this object as the context, the callback is dropped if the manager is destroyed before
    // its turn comes.
    QTimer::singleShot(0, this, std::move(ready));
}

void MainWindowManager::setResizable(bool resizable)
{
    if (resizable) {
        m_window->setMinimumSize(QSize(0, 0));
        m_window->setMaximumSize(QSize(maxWindowExtent, maxWindowExtent));
        return;
    }
    // Equal lower and upper limits are what pins the window to its current size.
    m_window->setMinimumSize(m_window->size());
    m_window->setMaximumSize(m_window->size());
}

void MainWindowManager::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
}

void MainWindowManager::show()
{
    // Clears only the minimised bit, so a window that was also maximised keeps that state.
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
}

void MainWindowManager::focus()
{
    m_window->requestActivate();
}

bool MainWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        // A close event starts out accepted; without this, stopping it in the filter would still
        // let the window close.
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kavnir
