/*
 * Lets a test load a QML fragment, find objects in it by name and work out where to click. The
 * constructor prepares the engine, wraps the fragment in a window and creates it synchronously;
 * when creation fails it logs the errors and leaves the root null, so the lookups return null
 * instead of crashing.
 */
#pragma once

#include "app/qmlengine.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "app/staticqmlplugin.h"

namespace kavnir::test {

// Puts one piece of QML into a visible offscreen window of the launcher's size.
class WidgetHarness
{
public:
    explicit WidgetHarness(const QString &body)
    {
        prepareQmlEngine(m_engine);
        QQmlComponent component(&m_engine);
        const QString source = u"import QtQuick\nimport QtQuick.Window\nimport Kavnir\n"
                               u"Window { width: 1080; height: 700; visible: true\n"_qs +
                               body + u"\n}"_qs;
        component.setData(source.toUtf8(), QUrl(u"qrc:/tests/harness.qml"_qs));
        m_root.reset(component.create());
        if (!m_root)
            qWarning().noquote() << component.errorString();
        m_window = qobject_cast<QQuickWindow *>(m_root.get());
    }

    QQuickWindow *window() const { return m_window; }
    QObject *root() const { return m_root.get(); }

    template<typename T = QQuickItem>
    T *object(const QString &objectName) const
    {
        return m_root ? m_root->findChild<T *>(objectName) : nullptr;
    }

    QQuickItem *item(const QString &viewKey) const
    {
        if (!m_root)
            return nullptr;
        return m_root->findChild<QQuickItem *>(viewKey);
    }

    static QQuickItem *mouseAreaOf(QQuickItem *button)
    {
        // Searches all descendants and compares the exact class name, so an instance of a derived
        // class is not found.
        const auto children = button->findChildren<QQuickItem *>();
        for (QQuickItem *child : children) {
            if (QByteArray(child->metaObject()->className()) == "QQuickMouseArea")
                return child;
        }
        return nullptr;
    }

private:
    // Declared before m_root so that it is destroyed after it: the QML objects must not outlive
    // their engine.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    // Not owned: points to the same object as m_root, or is null if the root is no window.
    QQuickWindow *m_window = nullptr;
};

// Gives scene coordinates: an item of 100 by 40 whose corner lies at (10, 20) yields (60, 40).
inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace kavnir::test
