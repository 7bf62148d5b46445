#include "qmltestsupport.h"

#include "app/qmlengine.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KavnirPlugin)

namespace kavnir::test {

LoadedMainWindow::LoadedMainWindow()
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
    prepareQmlEngine(*m_engine);
    m_engine->load(mainWindowUrl());
}

LoadedMainWindow::~LoadedMainWindow() = default;

QQuickWindow *LoadedMainWindow::window() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

QObject *LoadedMainWindow::findByViewKey(const QString &viewKey) const
{
    QQuickWindow *root = window();
    if (!root)
        return nullptr;
    if (root->objectName() == viewKey)
        return root;
    return root->contentItem()->findChild<QObject *>(viewKey, Qt::FindChildrenRecursively);
}

} // namespace kavnir::test
