#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace kavnir::test {

// Loads the real main window offscreen and shows it, as the launcher does.
class LoadedMainWindow
{
public:
    LoadedMainWindow();
    ~LoadedMainWindow();

    QQuickWindow *window() const;
    QQmlApplicationEngine &engine() const { return *m_engine; }

    // Finds a control by its view key (objectName) anywhere under the window.
    QObject *findByViewKey(const QString &viewKey) const;

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace kavnir::test
