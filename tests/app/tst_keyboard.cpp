#include "account/memberlogin.h"
#include "account/signupbinding.h"
#include "controller/launchercontroller.h"
#include "controller/notifier.h"
#include "qmltestsupport.h"
#include "standinfixture.h"
#include "testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// The login form's controls in the order Tab walks them.
const QStringList loginControls{u"login-id-field"_qs, u"login-password-field"_qs,
                                u"login-remember-checkbox"_qs, u"login-start-button"_qs,
                                u"account-create-button"_qs};

// Matches on the start of the class name because a type defined in QML gets a generated suffix
// after its own name. The first match wins; null means the control has no frame and
// showsFocusMark() looks at its background instead.
QQuickItem *focusFrameOf(QQuickItem *control)
{
    for (QQuickItem *item : itemsUnder(control)) {
        if (QByteArray(item->metaObject()->className()).startsWith("FocusFrame"))
            return item;
    }
    return nullptr;
}

// Whether the control shows where the keyboard is: the launcher's own controls draw a
// frame around themselves, a text field turns its border into the accent's thicker one.
bool showsFocusMark(QQuickItem *control)
{
    // A frame that exists decides alone: it must be visible, reach beyond the control's width and
    // have a border of at least 2. The border is a grouped property, so it is fetched as an object
    // before its width can be read.
    if (QQuickItem *frame = focusFrameOf(control))
        return frame->isVisible() && frame->width() > control->width() &&
               frame->property("border").value<QObject *>()->property("width").toReal() >= 2;
    // A control with neither frame nor background ends with a null border, which counts as
    // unmarked rather than crashing.
    auto *background = control->property("background").value<QQuickItem *>();
    QObject *border = background ? background->property("border").value<QObject *>() : nullptr;
    // Colour and width must both fit, so an accent border of width 1 is not taken for a focus
    // mark.
    return border && border->property("color").value<QColor>() == QColor(u"#C7FF3D"_qs) &&
           border->property("width").toReal() >= 1.5;
}

// The control of the list that holds the keyboard, or an empty key.
QString focusedControl(const LoadedMainWindow &main, const QStringList &keys)
{
    // With no active focus item this is null, the inner loop never runs and the result is the
    // empty key.
    QQuickItem *focused = main.window()->activeFocusItem();
    for (const QString &key : keys) {
        QQuickItem *control = itemOf(main.findByViewKey(key));
        // The focus may sit on an item inside the control, so the search climbs through the
        // parents until it meets the control itself.
        for (QQuickItem *item = focused; item; item = item->parentItem()) {
            if (item == control)
                return key;
        }
    }
    return {};
}

} // namespace

// The keyboard in the real window: Tab walks the login form and marks where it is, and
// Enter presses the button that holds it; a modal dialog dims what lies behind it, but
// not a toast raised while it is open.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinFixture> m_service;

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        // Has to come before a test loads its window, so that a login kept from an earlier run
        // does not fill the form.
        forgetLoginFields();
        m_service = std::make_unique<StandinFixture>(demoState(), StandinPart::seat);
    }

    void cleanup() { m_service.reset(); }

    void tabWalksTheLoginFormAndMarksTheFocusedControl()
    {
        LoadedMainWindow main;
        waitUntilLoginReady(main);
        QCOMPARE(focusedControl(main, loginControls), loginControls.constFirst());
        for (qsizetype step = 0; step < loginControls.size(); ++step) {
            // Step 0 sends no key and checks where the focus starts; the five controls therefore
            // take four Tabs.
            if (step > 0)
                QTest::keyClick(main.window(), Qt::Key_Tab);
            const QString &key = loginControls.at(step);
            QTRY_COMPARE(focusedControl(main, loginControls), key);
            // Checks the other controls too, so a mark left behind on the previous one fails as
            // surely as a missing one.
            for (const QString &other : loginControls) {
                QVERIFY2(showsFocusMark(itemOf(main.findByViewKey(other))) == (other == key),
                         qPrintable(key + u" focused, "_qs + other));
            }
            saveScreenshot(main.window(), u"login-focus-"_qs + QString::number(step) + u".png"_qs);
        }
        // Shift+Tab walks back.
        QTest::keyClick(main.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        // The walk ended on index 4, the sign-up button, so one step back is index 3, the login
        // button.
        QTRY_COMPARE(focusedControl(main, loginControls), loginControls.at(3));
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("control");
        // The key travels as a plain int and is cast back to Qt::Key when it is sent. Key_Return
        // is the main Enter key and Key_Enter the one on the keypad.
        QTest::addColumn<int>("key");
        QTest::newRow("remember, Enter") << u"login-remember-checkbox"_qs << int(Qt::Key_Return);
        QTest::newRow("remember, Space") << u"login-remember-checkbox"_qs << int(Qt::Key_Space);
        QTest::newRow("login, Enter") << u"login-start-button"_qs << int(Qt::Key_Return);
        QTest::newRow("login, keypad Enter") << u"login-start-button"_qs << int(Qt::Key_Enter);
        QTest::newRow("sign-up, Enter") << u"account-create-button"_qs << int(Qt::Key_Return);
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        waitUntilLoginReady(main);
        typeInto(itemOf(main.findByViewKey(u"login-id-field"_qs)), u"demo1234"_qs);
        typeInto(itemOf(main.findByViewKey(u"login-password-field"_qs)), u"demo5678"_qs);
        // Read before the key press, so the checkbox rows test for a flip whatever the starting
        // value was.
        const bool remembered = controller->loginPage()->rememberPassword();
        while (focusedControl(main, loginControls) != control) {
            QTest::keyClick(main.window(), Qt::Key_Tab);
            // Ends the test if Tab leaves the listed controls, where the loop could otherwise go
            // on without finding its target.
            QVERIFY(!focusedControl(main, loginControls).isEmpty());
        }
        QTest::keyClick(main.window(), Qt::Key(key));
        if (control == u"login-remember-checkbox") {
            QTRY_COMPARE(controller->loginPage()->rememberPassword(), !remembered);
            // Enter on the checkbox only toggles it: the view index stays 0, although both fields
            // are filled and a login would be possible.
            QCOMPARE(controller->viewIndex(), 0);
        } else if (control == u"login-start-button") {
            // Logging in involves the service, so it gets 10 seconds instead of the macro's usual
            // 5.
            QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 1, 10000);
            QVERIFY(controller->isLoggedIn());
        } else {
            QTRY_VERIFY(controller->signUp()->isOpen());
            QVERIFY(!controller->isLoggedIn());
        }
    }

    void aDialogDimsTheWindowButNotAToast()
    {
        LoadedMainWindow main;
        LauncherController *controller = controllerOf(main);
        waitUntilLoginReady(main);
        // The sign-up button's accent, beside where the dialog will stand.
        const QPoint behind = itemOf(main.findByViewKey(u"account-create-button"_qs))
                                  ->mapToScene(QPointF(230, 24))
                                  .toPoint();
        // Taken before the dialog opens, as the reference for the dimming. The scene point is used
        // directly as an image pixel, which relies on a device pixel ratio of 1.
        const QColor before = main.window()->grabWindow().pixelColor(behind);

        press(main, u"caption-close-button"_qs);
        QObject *dialog = main.findByViewKey(u"exit-confirmation-dialog"_qs);
        QTRY_VERIFY(dialog && dialog->property("opened").toBool());
        // Raised only after the dialog is open, which is the order under test. Five seconds keep
        // it on screen until the picture is grabbed.
        controller->notifier()->showToast(u"대화 상자 위의 알림"_qs, 5000ms, QColor(u"#FFB84D"_qs));
        QQuickItem *toast = itemOf(main.findByViewKey(u"toast"_qs));
        QTRY_VERIFY(isShown(toast));
        QVERIFY(QTest::qWaitForWindowExposed(main.window()));
        saveScreenshot(main.window(), u"toast-over-dialog.png"_qs);

        const QImage image = main.window()->grabWindow();
        const QColor after = image.pixelColor(behind);
        // Makes sure the sampled spot was bright to begin with; on a dark one the ratio below
        // would say little. A lightness of 0.6 before, for example, allows at most 0.3 after.
        QVERIFY(before.lightnessF() > 0.4);
        QVERIFY2(after.lightnessF() <= before.lightnessF() * 0.5,
                 qPrintable(before.name() + u" "_qs + after.name()));
        // The toast's left border, in its own colour rather than dimmed.
        const QPoint border = toast->mapToScene(QPointF(1, toast->height() / 2)).toPoint();
        // QColor::name() gives lower-case digits, hence the different spelling from the colour
        // passed to showToast().
        QCOMPARE(image.pixelColor(border).name(), u"#ffb84d"_qs);
        QTest::keyClick(main.window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("opened").toBool());
        // The keyboard goes back to the field that held it before the dialog took it.
        QQuickItem *idField = itemOf(main.findByViewKey(u"login-id-field"_qs));
        QTRY_VERIFY(idField->hasActiveFocus());
        // Sent to the window, not to the field, so the letter arrives only if the focus really
        // returned. The exact match also shows that the field was empty.
        QTest::keyClick(main.window(), 'a');
        QTRY_COMPARE(controller->loginPage()->loginId(), u"a"_qs);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
