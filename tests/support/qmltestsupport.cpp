/*
 * Loads the main window in the test process and operates it with simulated mouse and keyboard
 * input. The helpers build on one another: controls are looked up by view key, click and the
 * typing functions act on them, submitLoginForm fills the form, logIn waits for the lobby, and
 * logInAndConnect, connectToBilling and reachBilling go further into a session. A failed QtTest
 * check returns only from the function it stands in, so the longer helpers ask
 * QTest::currentTestFailed() after such a step and stop there; a test that calls them needs the
 * same check.
 */
#include "qmltestsupport.h"

#include "app/qmlengine.h"
#include "app/startup.h"
#include "controller/launchercontroller.h"
#include "controller/notificationlistmodel.h"
#include "engine/enginesupervisor.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "viewkeysearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include "app/staticqmlplugin.h"

namespace kavnir::test {

LoadedMainWindow::LoadedMainWindow()
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
    prepareQmlEngine(*m_engine);
    m_engine->load(mainWindowUrl());
    // The window appears the way the launcher brings it up: through its window manager.
    if (QQuickWindow *root = window()) {
        prepareMainWindow(root);
        // A timeout only warns and the constructor goes on, so a test learns of it from the log or
        // from its own checks.
        if (!QTest::qWaitFor([root] { return root->isVisible(); }, 5000))
            qWarning("main window was not shown within 5 s");
        // The pages the first frame does not show are built right after it.
        QObject *home = findByViewKey(u"launcher-home"_qs);
        if (!home ||
            !QTest::qWaitFor([home] { return home->property("firstFrameDrawn").toBool(); }, 5000))
            qWarning("main window drew no frame within 5 s");
    }
}

LoadedMainWindow::~LoadedMainWindow() = default;

QQuickWindow *LoadedMainWindow::window() const
{
    const auto roots = m_engine->rootObjects();
    // Null when the QML did not load or when its root object is no window; findByViewKey then
    // finds nothing.
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
}

QObject *LoadedMainWindow::findByViewKey(const QString &viewKey) const
{
    QQuickWindow *root = window();
    if (!root)
        return nullptr;
    if (QObject *found = findViewKeyInTree(root->contentItem(), viewKey))
        return found;
    // Objects that are not items (a controller, a popup) hang off the window itself.
    return findViewKeyInTree(root, viewKey);
}

QQuickItem *itemOf(QObject *object)
{
    return qobject_cast<QQuickItem *>(object);
}

bool isShown(QObject *object)
{
    // A null object casts to null, so a control that is not found counts as not shown, and callers
    // can pass a lookup's result straight in.
    QQuickItem *item = itemOf(object);
    return item && item->isVisible();
}

void click(QQuickItem *item)
{
    QVERIFY(item);
    // A positioner places its children only when it is polished: until then, rows just
    // made by a repeater all lie at the top, the last one over the others, and a click at
    // the first one's centre lands on the last.
    for (const QQuickItem *ancestor = item; ancestor; ancestor = ancestor->parentItem())
        QVERIFY(QQuickTest::qWaitForPolish(ancestor));
    // Half the size is the centre in the item's own coordinates. For an unscaled 100 by 40 item at
    // scene position (200, 300), the point (50, 20) maps to (250, 320).
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

void typeInto(QQuickItem *field, const QString &text)
{
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // The keys go to the window, which passes them to the item with the focus, hence the wait
    // above. toLatin1 gives 0 for a character outside Latin-1, so the text must stay within it.
    for (QChar character : text)
        QTest::keyClick(field->window(), character.toLatin1());
}

void typeOver(QQuickItem *field, const QString &text)
{
    // click checks for null too, but its failure returns only from click, and the field is used
    // right after it.
    QVERIFY(field);
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    // With everything selected, one Backspace empties the field, however long its text is.
    QTest::keySequence(field->window(), QKeySequence::SelectAll);
    QTest::keyClick(field->window(), Qt::Key_Backspace);
    for (QChar character : text)
        QTest::keyClick(field->window(), character.toLatin1());
}

QString textOf(const LoadedMainWindow &main, const QString &viewKey)
{
    QObject *item = main.findByViewKey(viewKey);
    return item ? item->property("text").toString() : u"<missing>"_qs;
}

void press(const LoadedMainWindow &main, const QString &viewKey, int timeoutMs)
{
    QTRY_VERIFY2_WITH_TIMEOUT(isShown(main.findByViewKey(viewKey)), qPrintable(viewKey), timeoutMs);
    click(itemOf(main.findByViewKey(viewKey)));
}

QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (QQuickItem *child : root->childItems())
        items << itemsUnder(child);
    return items;
}

QList<QQuickItem *> sidebarEntries(QQuickWindow *window)
{
    QList<QQuickItem *> entries;
    for (QQuickItem *item : itemsUnder(window->contentItem())) {
        // The QML engine adds a suffix to the class name of a type written in QML, so only the
        // start is compared.
        if (QByteArray(item->metaObject()->className()).startsWith("SidebarMenuEntry") &&
            item->isVisible())
            entries.append(item);
    }
    // Entries may have different parents, which makes their own y values no basis for an order;
    // scene positions share one origin.
    std::sort(entries.begin(), entries.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return entries;
}

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KAVNIR_SCREENSHOT_DIR");
    // Leaves before the 300 ms wait, so a run that takes no pictures loses no time.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(300);
    // Each test program's pictures carry its name, so that a folder of all of them sorts
    // by where they were taken and no two programs write over each other's.
    const QString file = QCoreApplication::applicationName() + u'-' + name;
    QVERIFY(window->grabWindow().save(QDir(folder).filePath(file), "PNG"));
}

QStringList toastTexts(LauncherController *controller)
{
    QStringList texts;
    for (const Notification &toast : controller->notifier()->toasts()->entries())
        texts << toast.lines.join(u'\n');
    return texts;
}

void forgetLoginFields()
{
    for (const QString &name : {u"lastLoginId"_qs, u"rememberLoginPw"_qs, u"lastLoginPw"_qs})
        deleteLauncherSetting(name);
}

LauncherController *controllerOf(const LoadedMainWindow &main)
{
    return qobject_cast<LauncherController *>(main.findByViewKey(u"launcher-controller"_qs));
}

void waitUntilLoginReady(const LoadedMainWindow &main)
{
    LauncherController *controller = controllerOf(main);
    QVERIFY(controller);
    auto *idField = itemOf(main.findByViewKey(u"login-id-field"_qs));
    QVERIFY(idField);
    QTRY_VERIFY(idField->hasActiveFocus());
    // A press before the start-up update check found this build current only asks to wait.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->loginForm().versionCheckPending, 10000);
}

void submitLoginForm(const LoadedMainWindow &main, const QString &memberId)
{
    auto *idField = itemOf(main.findByViewKey(u"login-id-field"_qs));
    auto *passwordField = itemOf(main.findByViewKey(u"login-password-field"_qs));
    QVERIFY(idField && passwordField);
    waitUntilLoginReady(main);
    if (QTest::currentTestFailed())
        return;
    typeInto(idField, memberId);
    typeInto(passwordField, u"demo5678"_qs);
    click(itemOf(main.findByViewKey(u"login-start-button"_qs)));
}

void logIn(const LoadedMainWindow &main)
{
    LauncherController *controller = controllerOf(main);
    QVERIFY(controller);
    submitLoginForm(main);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 1, 10000);
    QTRY_VERIFY(isShown(main.findByViewKey(u"login-lobby-remote-button"_qs)));
    // A press while the checks after login still run is refused until they are done.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->continuity().postLoginRoutingRunning, 10000);
}

void logInAndConnect(const LoadedMainWindow &main, EngineSupervisor *engine)
{
    LauncherController *controller = controllerOf(main);
    QVERIFY(controller);
    // Set before the login, so the seat already has the test's supervisor when the connect button
    // is pressed.
    controller->seat()->useSupervisor(engine);
    logIn(main);
    if (QTest::currentTestFailed())
        return;
    click(itemOf(main.findByViewKey(u"login-lobby-remote-button"_qs)));
    QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 2, 5000);
    QTRY_VERIFY(isShown(main.findByViewKey(u"connection-screen"_qs)));
}

void connectToBilling(const LoadedMainWindow &main, EngineSupervisor *engine)
{
    logInAndConnect(main, engine);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(controllerOf(main)->seat()->billedTime().stopwatch.isValid(), 15000);
}

QString reachBilling(const LoadedMainWindow &main, EngineSupervisor *engine)
{
    logInAndConnect(main, engine);
    if (QTest::currentTestFailed())
        return {};
    LauncherController *controller = controllerOf(main);
    // The QtTest macros return without a value, which does not compile in a function that returns
    // QString, so they stand in a lambda. A failure leaves only the lambda, and the lines below it
    // still run.
    [&] {
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->billedTime().stopwatch.isValid(), 15000);
        QVERIFY(engine->process());
    }();
    const auto &session = controller->seat()->currentSession().session;
    // Both the session and its key may be absent, so each is tested before the key is read.
    return session && session->sessionKey ? *session->sessionKey : QString();
}

void stopConnector(LauncherController *controller, EngineSupervisor *engine)
{
    if (!engine->process())
        return;
    // Set before the stop: the other way round, the connector's end could be noticed while the
    // latch is still down.
    controller->seat()->currentSession().failureLatch = true;
    QVERIFY(waitForTask(engine->stopEngineProcess()));
}

} // namespace kavnir::test
