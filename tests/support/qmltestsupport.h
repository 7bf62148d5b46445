#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

namespace kavnir {
class EngineSupervisor;
class LauncherController;
} // namespace kavnir

namespace kavnir::test {

// Loads the real main window offscreen and shows it, as the launcher does, and waits for
// its first frame, after which every page is mounted.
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

QQuickItem *itemOf(QObject *object);
// Visible all the way up: what the member can actually see.
bool isShown(QObject *object);
// Clicks the item's centre as a member would.
void click(QQuickItem *item);
// Focuses the field by a click and types the text key by key.
void typeInto(QQuickItem *field, const QString &text);

LauncherController *controllerOf(const LoadedMainWindow &main);
// Forgets the last login's ID and password, which every launcher process of the machine
// shares, so that the next window's form starts empty.
void forgetLoginFields();
// Waits until the login form has the focus and takes a press: the start-up update check
// has found this build current.
void waitUntilLoginReady(const LoadedMainWindow &main);
// Fills the form with `memberId` and the stand-in's demo password once it takes a press,
// and presses the login button.
void submitLoginForm(const LoadedMainWindow &main, const QString &memberId = u"demo1234"_qs);
// Logs the stand-in's demo member in through the form and waits for the lobby with its
// remote-connect button and for the checks that run after every login.
void logIn(const LoadedMainWindow &main);
// Logs in, then presses the remote-connect button; the connector is started by `engine`.
void logInAndConnect(const LoadedMainWindow &main, EngineSupervisor *engine);

} // namespace kavnir::test
