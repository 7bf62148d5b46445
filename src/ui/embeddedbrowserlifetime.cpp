/*
 * Keeps one record per application of the browser views still alive, along with a flag that goes
 * from false to true and never back.
 */
#include "ui/embeddedbrowserlifetime.h"

#include <QCoreApplication>

#include <algorithm>

namespace kavnir {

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
    // Set before the signal, so a slot that asks isReleased() sees true and a nested release()
    // returns at once.
    m_released = true;
    Q_EMIT released();
}

void EmbeddedBrowserLifetime::watch(QObject *view)
{
    // Pointers to deleted views have turned null by themselves; dropping them here keeps the list
    // from growing with every view made.
    m_views.removeAll(nullptr);
    if (view && !m_views.contains(view))
        m_views.append(view);
}

int EmbeddedBrowserLifetime::liveViews() const
{
    return int(std::count_if(m_views.cbegin(), m_views.cend(),
                             [](const QPointer<QObject> &view) { return !view.isNull(); }));
}

} // namespace kavnir
