#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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
// Focuses the field by a click, removes what it holds and types the text key by key.
void typeOver(QQuickItem *field, const QString &text);
// What the control of the view key shows; "<missing>" when there is no such control, so
// that a missing control never passes for an empty one.
QString textOf(const LoadedMainWindow &main, const QString &viewKey);
// Waits until the control of the view key is shown and clicks it. The key is looked up
// again while waiting, since a dialog may make its controls only when it opens.
void press(const LoadedMainWindow &main, const QString &viewKey, int timeoutMs = 5000);
// The item and every item below it in the visual tree.
QList<QQuickItem *> itemsUnder(QQuickItem *root);
// The sidebar's visible entries, top to bottom.
QList<QQuickItem *> sidebarEntries(QQuickWindow *window);
// For looking at the window by hand (scripts/gallery.sh): a PNG of it, named after the
// test program and `name`, when KAVNIR_SCREENSHOT_DIR names a folder, taken once
// transitions have settled.
void saveScreenshot(QQuickWindow *window, const QString &name);
// Every toast on screen, its lines joined by line breaks.
QStringList toastTexts(LauncherController *controller);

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
// Logs in, connects and waits until the service bills the seat.
void connectToBilling(const LoadedMainWindow &main, EngineSupervisor *engine);
// Logs in, connects and waits until the picture is online, the service bills the seat
// and the connector runs; the live session's key, empty when it did not get that far.
QString reachBilling(const LoadedMainWindow &main, EngineSupervisor *engine);
// The connector of a test never outlives it: stops it when it still runs, as a stop the
// launcher itself asked for, which is no failure of the session.
void stopConnector(LauncherController *controller, EngineSupervisor *engine);

} // namespace kavnir::test
