#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace kavnir {

// Whether embedded browser views may live in this run. A view that is navigating calls
// into the QML engine whenever the page moves, so every view has to be gone before the
// engine is: the program's exit releases them first, the notice pages unload theirs at
// once and start none from then on.
class EmbeddedBrowserLifetime : public QObject
{
    Q_OBJECT

public:
    static EmbeddedBrowserLifetime *instance();

    bool isReleased() const { return m_released; }
    // Once per run; later calls change nothing.
    void release();

    // A browser view that was made; it counts as live until it is deleted.
    void watch(QObject *view);
    // The watched views that still exist.
    int liveViews() const;

Q_SIGNALS:
    void released();

private:
    using QObject::QObject;

    bool m_released = false;
    QList<QPointer<QObject>> m_views;
};

} // namespace kavnir
