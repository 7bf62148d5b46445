#include "ui/embeddedbrowserlifetime.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace kavnir {

namespace {

// The browser's view type as the QML engine names it; a view of ours derives from it.
constexpr char browserViewClass[] = "QQuickWebEngineView";

// Items made by repeaters have a visual parent but no object parent, so both trees are
// walked.
void collect(QObject *node, QSet<QObject *> &seen)
{
    if (!node || seen.contains(node))
        return;
    seen.insert(node);
    for (QObject *child : node->children())
        collect(child, seen);
    if (auto *item = qobject_cast<QQuickItem *>(node)) {
        for (QQuickItem *child : item->childItems())
            collect(child, seen);
    }
}

int browserViewsUnder(QWindow *window)
{
    QSet<QObject *> seen;
    collect(window, seen);
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window))
        collect(quickWindow->contentItem(), seen);
    int count = 0;
    for (const QObject *node : std::as_const(seen))
        count += node->inherits(browserViewClass) ? 1 : 0;
    return count;
}

} // namespace

EmbeddedBrowserLifetime *EmbeddedBrowserLifetime::instance()
{
    // Owned by the application, so it never outlives the event loop it signals on.
    static QPointer<EmbeddedBrowserLifetime> lifetime;
    if (!lifetime)
        lifetime = new EmbeddedBrowserLifetime(QCoreApplication::instance());
    return lifetime;
}

void EmbeddedBrowserLifetime::release()
{
    if (m_released)
        return;
    m_released = true;
    Q_EMIT released();
}

int EmbeddedBrowserLifetime::liveViews()
{
    int count = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        count += browserViewsUnder(window);
    return count;
}

} // namespace kavnir
