#include "account/admintestconsole.h"
#include "connectorfolder.h"
#include "platform/platformservices.h"
#include "platform/settingsstore.h"
#include "qmltestsupport.h"
#include "staffmachine.h"
#include "standinadminpin.h"
#include "standinfixture.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;

// The admin test console at the staff level, in the real window: the stand-in connector
// started directly against the stand-in seat, and the PIN looked up from the stand-in
// service with the admin password.
class TestAdminTestConsole : public QObject
{
    Q_OBJECT

private:
    // Made anew for each test and released after it. The console gets only its path, so this
    // object has to live as long as a started connector may run.
    std::unique_ptr<ConnectorFolder> m_connector;

    // Gives null when no object has this view key, or when the object found is of another type.
    static AdminTestConsole *consoleOf(const LoadedMainWindow &main)
    {
        return qobject_cast<AdminTestConsole *>(main.findByViewKey(u"admin-test-console-state"_qs));
    }

    // A dialog that is not found counts as not asked. Checks for an open dialog are therefore
    // polled, while checks for none are made after some other event has settled.
    static bool passwordAsked(const LoadedMainWindow &main)
    {
        QObject *dialog = main.findByViewKey(u"admin-password-dialog"_qs);
        return dialog && dialog->property("opened").toBool();
    }

    // Has to run before any field of the console is touched. A failed check in here returns from
    // this helper alone; the calling test goes on to its next line.
    void openConsole(const LoadedMainWindow &main)
    {
        click(itemOf(main.findByViewKey(u"sidebar-tab-5"_qs)));
        QTRY_VERIFY(isShown(main.findByViewKey(u"admin-test-console"_qs)));
        consoleOf(main)->setProperty("connectorFolder", m_connector->path());
        saveScreenshot(main.window(), u"admin-console.png"_qs);
    }

    // The console open on a local seat whose PIN is not known yet; its PIN lookup button.
    QQuickItem *openPinLookup(const LoadedMainWindow &main)
    {
        openConsole(main);
        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        // The 1 is a marker: a failed or cancelled lookup has to leave it in place, and a
        // successful one replaces it.
        setField(main, u"admin-console-pin"_qs, u"1"_qs);
        return itemOf(main.findByViewKey(u"admin-console-pin-lookup"_qs));
    }

    // The PIN lookup's press, with Ctrl, Alt and Shift held down as a member holds them.
    static void pressHoldingModifiers(QQuickItem *button)
    {
        QQuickWindow *window = button->window();
        const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        // The click is given in window coordinates, so the button's middle is mapped from the
        // button's own coordinates first.
        const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
        QTest::keyPress(window, Qt::Key_Control);
        // Each key event names the modifiers already down at that moment: none for Ctrl, Ctrl for
        // Alt, Ctrl and Alt for Shift. The releases below run in the opposite order.
        QTest::keyPress(window, Qt::Key_Alt, Qt::ControlModifier);
        QTest::keyPress(window, Qt::Key_Shift, Qt::ControlModifier | Qt::AltModifier);
        // A synthetic click carries its modifiers as an argument, so all three are passed here as
        // well as pressed above.
        QTest::mouseClick(window, Qt::LeftButton, all, centre.toPoint());
        QTest::keyRelease(window, Qt::Key_Shift, all);
        QTest::keyRelease(window, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    }

    static void setField(const LoadedMainWindow &main, const QString &viewKey, const QString &text)
    {
        QQuickItem *field = itemOf(main.findByViewKey(viewKey));
        // The view key is the failure message, since many fields go through this one line.
        QVERIFY2(field, qPrintable(viewKey));
        typeOver(field, text);
    }

private Q_SLOTS:
    void initTestCase() { probeStaffLevelOnStaffMachine(); }

    // Runs before each test. An address or PIN saved by an earlier start would otherwise still be
    // there, and aRefusedBasePortStartsNothing() depends on finding no saved address.
    void init()
    {
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        // When the key cannot be opened there is nothing to remove, and the test goes on.
        if (auto key = platform::services().registry->openKey(
                platform::legacyKeyPath, platform::RegistryAccess::fullAccess)) {
            key->deleteValue("testTargetIp");
            key->deleteValue("testPinCode");
        }
    }

    // Runs after the test function has returned, so the window, a local there, is already gone
    // when the connector's folder is released.
    void cleanup() { m_connector.reset(); }

    void directStartRunsTheConnectorAndLogsItsOutput()
    {
        // Declared before the window, so it is destroyed after it and the service is there for as
        // long as the window is.
        StandinFixture fixture(oneSeatState(), StandinPart::seat);
        // One line for each output channel, then exit code 3, which sets this end apart from an
        // ordinary exit with 0.
        m_connector->useScenario(
            "out seat answered from 127.0.0.1\nerr a line on the error channel\nexit 3\n");
        LoadedMainWindow main;
        openConsole(main);
        AdminTestConsole *console = consoleOf(main);
        QVERIFY(console);
        QCOMPARE(console->basePort(), u"38989"_qs);

        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        setField(main, u"admin-console-pin"_qs, u"4821"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-start"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(console->runLog().contains(u"[EXIT] code=3"_qs), 15000);
        // Read without waiting: the console must have stopped counting as running by the time its
        // exit line is in the log.
        QVERIFY(!console->isRunning());

        const QString log = console->runLog();
        const QString path = QDir::toNativeSeparators(m_connector->filePath(u"VaskelV4.exe"_qs));
        // The launch line shows the path with the platform's own separators, and a Korean word for
        // "protected" in place of the context's value.
        QVERIFY2(log.contains(u"[EXEC] "_qs + path + u" --ctx=<보호됨>"_qs), qPrintable(log));
        QVERIFY(log.startsWith(u"[TEST] "_qs));
        // The connector's line went on with the seat's address. Only its beginning is looked for,
        // because the address must be missing from the log even when the connector itself prints
        // it.
        QVERIFY(log.contains(u"seat answered from"_qs));
        QVERIFY(log.contains(u"a line on the error channel"_qs));
        // Neither the PIN nor the seat's address is ever shown.
        QVERIFY2(!log.contains(u"4821"_qs), qPrintable(log));
        QVERIFY2(!log.contains(u"127.0.0.1"_qs), qPrintable(log));
        // Nothing went to the service: no session was recorded for a direct start.
        QVERIFY(fixture.requests().isEmpty());
        // The values of the start are kept for the next one.
        auto key = platform::services().registry->openKey(platform::legacyKeyPath,
                                                          platform::RegistryAccess::read);
        QVERIFY(key);
        // The address is kept as typed, while the PIN must not be stored as its plain digits.
        QCOMPARE(QString::fromStdString(key->readValue("testTargetIp")->data), u"127.0.0.1"_qs);
        QVERIFY(QString::fromStdString(key->readValue("testPinCode")->data) != u"4821"_qs);
    }

    void stopEndsTheRunningConnector()
    {
        StandinFixture fixture(oneSeatState(), StandinPart::seat);
        // The last step keeps the process running, so that there is something for the stop button
        // to end.
        m_connector->useScenario("out waiting\nserve\n");
        LoadedMainWindow main;
        openConsole(main);
        AdminTestConsole *console = consoleOf(main);
        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-start"_qs)));
        // The connector's own line in the log proves that the process is up and its output is
        // being read before the running state is checked.
        QTRY_VERIFY_WITH_TIMEOUT(console->runLog().contains(u"waiting"_qs), 15000);
        QVERIFY(console->isRunning());
        QVERIFY(!itemOf(main.findByViewKey(u"admin-console-start"_qs))->isEnabled());
        // While the connector runs, the start button rests with its turning ring.
        QVERIFY(isShown(main.findByViewKey(u"admin-console-start-spinner"_qs)));
        saveScreenshot(main.window(), u"admin-console-running.png"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-stop"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(!console->isRunning(), 10000);
        QVERIFY(console->runLog().contains(u"[STOP] 프로세스 종료 요청"_qs));
        // The number after the prefix is left open, since the test does not settle which code a
        // stopped process reports.
        QVERIFY(console->runLog().contains(u"[EXIT] code="_qs));
    }

    void aRefusedBasePortStartsNothing()
    {
        // No scenario and no service are set up, because the start has to be refused before either
        // is needed.
        LoadedMainWindow main;
        openConsole(main);
        AdminTestConsole *console = consoleOf(main);
        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        setField(main, u"admin-console-base-port"_qs, u"47981"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-start"_qs)));
        QTRY_VERIFY(isShown(main.findByViewKey(u"admin-console-bar-message"_qs)));
        QVERIFY(!console->isRunning());
        QVERIFY(console->runLog().isEmpty());
        auto key = platform::services().registry->openKey(platform::legacyKeyPath,
                                                          platform::RegistryAccess::read);
        // A missing key and a key without the address both mean that the refused start saved
        // nothing.
        QVERIFY(!key || !key->readValue("testTargetIp"));
    }

    void pinLookupNeedsTheModifiersAndThePassword()
    {
        StandinFixture fixture(oneSeatState(), StandinPart::seat);
        StandinAdminPin adminPin(fixture);
        LoadedMainWindow main;
        QQuickItem *lookup = openPinLookup(main);
        AdminTestConsole *console = consoleOf(main);
        click(lookup);
        // Without the modifiers the press gives a message in the bar, with no password dialog and
        // no request to the service.
        QTRY_VERIFY(isShown(main.findByViewKey(u"admin-console-bar-message"_qs)));
        QVERIFY(!passwordAsked(main));
        QCOMPARE(adminPin.lookups(), 0);

        // A wrong password is forgotten: the next lookup asks again.
        pressHoldingModifiers(lookup);
        QTRY_VERIFY(passwordAsked(main));
        saveScreenshot(main.window(), u"admin-password.png"_qs);
        setField(main, u"admin-password-field"_qs, u"wrong"_qs);
        click(itemOf(main.findByViewKey(u"admin-password-ok"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(console->runLog().contains(u"[ADMIN] PIN 조회 실패: "_qs), 10000);
        // The lookup has to be over before the button is pressed again.
        QTRY_VERIFY(!console->isLookingUp());
        QCOMPARE(console->pin(), u"1"_qs);

        pressHoldingModifiers(lookup);
        QTRY_VERIFY(passwordAsked(main));
        setField(main, u"admin-password-field"_qs, StandinAdminPin::developmentPassword());
        click(itemOf(main.findByViewKey(u"admin-password-ok"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(console->pin(), u"4821"_qs, 10000);
        QVERIFY(console->runLog().contains(u"[ADMIN] PIN 조회 성공: "_qs));
        QCOMPARE(console->basePort(), u"38989"_qs);
        QTRY_VERIFY(!console->isLookingUp());

        // The password is now held: no dialog the next time.
        pressHoldingModifiers(lookup);
        // Three lookups reached the service: one with the wrong password, one with the right one
        // and this one with the held password. The plain click added none.
        QTRY_COMPARE_WITH_TIMEOUT(adminPin.lookups(), 3, 10000);
        QVERIFY(!passwordAsked(main));
    }

    // The four drop-downs, stepped with the keyboard, reach the connector's launch.
    void theChosenOptionsReachTheConnector()
    {
        // The connector writes the context it was launched with into its folder, where the test
        // reads it back.
        m_connector->useScenario("dump-context context.json\nexit 0\n");
        LoadedMainWindow main;
        openConsole(main);
        AdminTestConsole *console = consoleOf(main);
        // The starting values are read rather than assumed, so the checks below hold whichever
        // defaults the console opens with.
        const int attemptBefore = console->property("attempt").toInt();
        const int modeBefore = console->property("connectionMode").toInt();
        const QVariant presetBefore = console->property("preset");
        // The mode steps up: 12 and 13 fall back to 11 on this stream engine.
        const QList<std::pair<QString, Qt::Key>> steps = {
            {u"admin-console-attempt"_qs, Qt::Key_Down},
            {u"admin-console-mode"_qs, Qt::Key_Up},
            {u"admin-console-preset"_qs, Qt::Key_Down},
            {u"admin-console-fullscreen-key"_qs, Qt::Key_Down}};
        QStringList chosen;
        for (const auto &[key, step] : steps) {
            QQuickItem *box = itemOf(main.findByViewKey(key));
            QVERIFY2(isShown(box), qPrintable(key));
            box->forceActiveFocus();
            // The key goes to the window, which passes it to the item with active focus, so the
            // focus must have arrived first.
            QTRY_VERIFY(box->hasActiveFocus());
            QTest::keyClick(main.window(), step);
            // The values are collected in the order of the steps: 0 is the attempt, 1 the mode, 2
            // the preset and 3 the full-screen key. The checks on the context use these positions.
            chosen.append(box->property("currentValue").toString());
        }
        QCOMPARE(console->property("attempt").toInt(), attemptBefore + 1);
        QVERIFY(console->property("connectionMode").toInt() != modeBefore);
        QVERIFY(console->property("preset") != presetBefore);

        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-start"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(console->runLog().contains(u"[EXIT] code=0"_qs), 15000);
        // Opened after the exit line, when the connector has finished writing it.
        QFile dumped(m_connector->filePath(u"context.json"_qs));
        QVERIFY(dumped.open(QIODevice::ReadOnly));
        const QString context = QString::fromUtf8(dumped.readAll());
        QVERIFY2(context.contains(u"/try="_qs + chosen.at(0)), qPrintable(context));
        QVERIFY2(context.contains(u"/gamemode="_qs + chosen.at(1)), qPrintable(context));
        QVERIFY2(context.contains(u"/preset="_qs + chosen.at(2)), qPrintable(context));
        QVERIFY2(context.contains(u"/fullmode="_qs + chosen.at(3)), qPrintable(context));
    }

    void clearingTheLogEmptiesItsView()
    {
        StandinFixture fixture(oneSeatState(), StandinPart::seat);
        m_connector->useScenario("out seat answered\nexit 0\n");
        LoadedMainWindow main;
        openConsole(main);
        AdminTestConsole *console = consoleOf(main);
        setField(main, u"admin-console-address"_qs, u"127.0.0.1"_qs);
        click(itemOf(main.findByViewKey(u"admin-console-start"_qs)));
        QTRY_VERIFY_WITH_TIMEOUT(console->runLog().contains(u"[EXIT] code=0"_qs), 15000);
        QObject *shownLog = main.findByViewKey(u"admin-console-run-log"_qs);
        QVERIFY(shownLog);
        // The view is polled apart from the console's own log, and it must hold the text first, or
        // finding it empty later would prove nothing.
        QTRY_VERIFY(shownLog->property("text").toString().contains(u"seat answered"_qs));

        click(itemOf(main.findByViewKey(u"admin-console-clear-log"_qs)));
        QTRY_COMPARE(console->runLog(), QString());
        QTRY_COMPARE(shownLog->property("text").toString(), QString());
    }

    void cancellingThePasswordLooksNothingUp()
    {
        StandinFixture fixture(oneSeatState(), StandinPart::seat);
        StandinAdminPin adminPin(fixture);
        LoadedMainWindow main;
        QQuickItem *lookup = openPinLookup(main);
        AdminTestConsole *console = consoleOf(main);
        pressHoldingModifiers(lookup);
        QTRY_VERIFY(passwordAsked(main));

        // The right password is typed before cancelling, so a lookup that went out all the same
        // would succeed and change the PIN.
        setField(main, u"admin-password-field"_qs, StandinAdminPin::developmentPassword());
        click(itemOf(main.findByViewKey(u"admin-password-cancel"_qs)));
        QTRY_VERIFY(!passwordAsked(main));
        // Gives an unwanted lookup time to reach the service; checked at once, the count could be
        // 0 merely because it was early.
        QTest::qWait(300);
        QCOMPARE(adminPin.lookups(), 0);
        QVERIFY(!console->isLookingUp());
        QCOMPARE(console->pin(), u"1"_qs);
        // Nothing was kept: the next lookup asks again.
        pressHoldingModifiers(lookup);
        QTRY_VERIFY(passwordAsked(main));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestAdminTestConsole)
#include "tst_admintestconsole.moc"
