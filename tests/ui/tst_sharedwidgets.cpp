/*
 * Builds shared QML widgets from source snippets in a test window and checks them from outside:
 * size, colours, cursor, reaction to the mouse and the state of their animations. Items are looked
 * up by name, and their QML properties are read through the meta-object system, so renaming an
 * object or a property in QML breaks these tests at run time and not at compile time. Checks that
 * must hold at once use QCOMPARE or QVERIFY, while values that need the event loop to move on use
 * the QTRY forms, which poll until a timeout. Each test owns a local harness, so no pointer or
 * animation state is carried over.
 */
#include "ui/exitbuttonlook.h"
#include "ui/remoteconnectbuttonstate.h"
#include "widgetharness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using kavnir::test::centreOf;
using kavnir::test::WidgetHarness;

class TestSharedWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void remoteConnectButton_data();
    void remoteConnectButton();
    void hoverFillButtonFollowsThePointer();
    void hoverFillButtonWithoutActionStaysPlain();
    void noticeActionButtonLayout_data();
    void noticeActionButtonLayout();
    void noticeActionButtonWithoutAction();
    void slidingIconRestsWhileUnseen();
    void parkedExitButton();
    void smallSharedViews();
    void parkedBillingClockTurnsWhileShown();
    void detachedActionRail_data();
    void detachedActionRail();
    void usageOrbitFollowsItsFlag();
    void enabledReopenIconSlidesRightFirst();
};

void TestSharedWidgets::remoteConnectButton_data()
{
    // The same state is written twice: as QML property assignments for the widget and as flags for
    // the C++ function. Both have to be changed together.
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("recovering");
    QTest::addColumn<bool>("parked");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("text");

    // With no inputs the widget runs on its defaults. The expected text is the main text with its
    // trailing line break followed by the second span.
    QTest::newRow("ready") << QString() << false << false << false << false << false
                           << u"원격 PC\n접속하기"_qs;
    QTest::newRow("checking") << u"checking: true; verify: true"_qs << false << true << false
                              << false << true << u"사용하던 PC\n확인 중…"_qs;
    QTest::newRow("parked") << u"parked: true"_qs << false << false << false << true << false
                            << u"★ 사용하던\n원격 PC 재연결 ★"_qs;
    QTest::newRow("connecting") << u"connecting: true"_qs << true << false << false << false
                                << false << u"접속 준비중…"_qs;
}

void TestSharedWidgets::remoteConnectButton()
{
    QFETCH(QString, inputs);
    QFETCH(bool, connecting);
    QFETCH(bool, checking);
    QFETCH(bool, recovering);
    QFETCH(bool, parked);
    QFETCH(bool, verify);
    WidgetHarness harness(u"RemoteConnectButton { width: 380; height: 230; "_qs + inputs +
                          u" }"_qs);
    QQuickItem *button = harness.item(u"login-lobby-remote-button"_qs);
    QVERIFY(button);
    QCOMPARE(button->size(), QSizeF(380, 230));

    // The expected look comes from the function itself and not from literals, so this test ties
    // the widget to that function, while the exact results are pinned in the function's own tests.
    const RemoteConnectButtonState expected = deriveRemoteConnectButtonState(
        {connecting, checking, recovering, parked, verify, RemoteConnectAction::runConnectFlow});
    QCOMPARE(button->property("hasAction").toBool(), expected.enabled);
    QQuickItem *fill = harness.item(u"login-lobby-remote-fill"_qs);
    QVERIFY(fill);
    QCOMPARE(fill->property("color").value<QColor>(), expected.idleFill);
    QQuickItem *spans = harness.item(u"login-lobby-remote-text-spans"_qs);
    QVERIFY(spans);
    QTEST(spans->property("text").toString(), "text");
    // The pointing hand is the sign of a button that acts; the connecting and checking rows are
    // disabled and expect the plain arrow.
    QCOMPARE(WidgetHarness::mouseAreaOf(button)->cursor().shape(),
             expected.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TestSharedWidgets::hoverFillButtonFollowsThePointer()
{
    // Placed at 100, 100 so that the window point 20, 20, used below, lies outside the button. The
    // three fills differ clearly, so each state can be told from the colour alone.
    WidgetHarness harness(uR"qml(
        HoverFillButton {
            objectName: "connection-failure-lobby-button"; fillKey: "connection-failure-lobby-fill"
            x: 100; y: 100; width: 205; height: 50
            idleFill: "#501010"; hoverFill: "#702020"; pressedFill: "#300808"
            borderColor: "#FF9090"; borderWidth: 2; pressedContentOffset: 1.5
            property int presses: 0
            onActivated: presses += 1
        })qml"_qs);
    QQuickItem *button = harness.item(u"connection-failure-lobby-button"_qs);
    QQuickItem *fill = harness.item(u"connection-failure-lobby-fill"_qs);
    QVERIFY(button && fill);
    // In QML border is a grouped property: it is read as an object, whose width is then read in
    // turn.
    QCOMPARE(fill->property("border").value<QObject *>()->property("width").toReal(), 2.0);
    // Reads the colour anew on each call, which the QTRY macros need because they evaluate their
    // expression repeatedly.
    const auto fillColour = [fill] {
        return fill->property("color").value<QColor>();
    };
    QCOMPARE(fillColour(), QColor(u"#501010"_qs));

    QWindow *window = harness.window();
    // Starting from a known point outside makes the next move a real entry into the button.
    QTest::mouseMove(window, QPoint(20, 20));
    QTest::mouseMove(window, centreOf(button));
    QTRY_VERIFY(button->property("hovered").toBool());
    QTRY_COMPARE(fillColour(), QColor(u"#702020"_qs));

    // The pressed flag and the content offset must follow the press at once, the offset taking the
    // 1.5 set above; only the fill is given time to arrive.
    QTest::mousePress(window, Qt::LeftButton, {}, centreOf(button));
    QVERIFY(button->property("pressed").toBool());
    QCOMPARE(button->property("contentOffset").toReal(), 1.5);
    QTRY_COMPARE(fillColour(), QColor(u"#300808"_qs));

    // Dragging out of the button drops both flags and the idle fill comes back.
    QTest::mouseMove(window, QPoint(20, 20));
    QTRY_VERIFY(!button->property("hovered").toBool());
    QVERIFY(!button->property("pressed").toBool());
    QTRY_COMPARE(fillColour(), QColor(u"#501010"_qs));
    // A release outside the button must not activate it, so the counter is still 0 after a
    // complete press and release.
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(button->property("presses").toInt(), 0);

    // Press and release both inside count as one activation, which brings the counter from 0 to
    // exactly 1.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(button));
    QCOMPARE(button->property("presses").toInt(), 1);
}

void TestSharedWidgets::hoverFillButtonWithoutActionStaysPlain()
{
    WidgetHarness harness(uR"qml(
        HoverFillButton {
            objectName: "wait-queue-primary-button"; fillKey: "fill"
            x: 100; y: 100; width: 300; height: 200; hasAction: false
            idleFill: "#111111"; hoverFill: "#222222"; pressedFill: "#333333"
            property int presses: 0
            onActivated: presses += 1
        })qml"_qs);
    QQuickItem *button = harness.item(u"wait-queue-primary-button"_qs);
    QVERIFY(button);
    QWindow *window = harness.window();
    // Goes through the same moves as with an action. Hovered must stay false even with the pointer
    // over the button, otherwise the hover fill would show.
    QTest::mouseMove(window, QPoint(20, 20));
    QTest::mouseMove(window, centreOf(button));
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(button));
    QVERIFY(!button->property("hovered").toBool());
    QCOMPARE(button->property("presses").toInt(), 0);
    QCOMPARE(harness.item(u"fill"_qs)->property("color").value<QColor>(), QColor(u"#111111"_qs));
    QCOMPARE(WidgetHarness::mouseAreaOf(button)->cursor().shape(), Qt::ArrowCursor);
}

void TestSharedWidgets::noticeActionButtonLayout_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("one line beside the icon") << u"홈페이지 열기"_qs << false;
    QTest::newRow("several lines below the icon") << u"원격 화면\n다시 열기\n(동일PC)"_qs << true;
}

void TestSharedWidgets::noticeActionButtonLayout()
{
    QFETCH(QString, label);
    QFETCH(bool, stacked);
    // A QML string in double quotes cannot contain a raw line break, so each one is written as a
    // backslash and an n. The QML parser turns it back, so the label in the item's name still has
    // the real break and the lookup below uses the unescaped text.
    QString escaped = label;
    escaped.replace(u"\n"_qs, u"\\n"_qs);
    WidgetHarness harness(u"NoticeActionButton { width: 320; height: 160; label: \""_qs + escaped +
                          u"\"; slidingIcon: true }"_qs);
    QQuickItem *text = harness.item(u"notice-action-label-"_qs + label);
    QVERIFY(text);
    // The icon has no name of its own here, so it is reached as the first child of the container
    // it shares with the label. The check below guards that order.
    QQuickItem *grid = text->parentItem();
    QQuickItem *icon = grid->childItems().constFirst();
    QVERIFY(icon != text);
    // Stacked, the label starts 7 below the icon's lower edge. On one line it starts 9 to the
    // right of the icon, and their vertical centres match.
    if (stacked) {
        QCOMPARE(text->y(), icon->y() + icon->height() + 7);
    } else {
        QCOMPARE(text->x(), icon->x() + icon->width() + 9);
        QCOMPARE(text->y() + text->height() / 2, icon->y() + icon->height() / 2);
    }
}

void TestSharedWidgets::noticeActionButtonWithoutAction()
{
    WidgetHarness harness(uR"qml(
        Item {
            NoticeActionButton {
                objectName: "idle"; width: 320; height: 48; label: "홈페이지 열기"
                baseFill: "#1E4E7A"; borderColor: "#62C8FF"; hasAction: false; slidingIcon: true
            }
        })qml"_qs);
    QQuickItem *button = harness.item(u"idle"_qs);
    QVERIFY(button);
    // This button shows the forbidden cursor without an action, unlike HoverFillButton, which
    // shows the plain arrow.
    QCOMPARE(WidgetHarness::mouseAreaOf(button)->cursor().shape(), Qt::ForbiddenCursor);
    QQuickItem *label = harness.item(u"notice-action-label-홈페이지 열기"_qs);
    // The dimming sits two levels above the label, on the item around the icon and label
    // container, so both fade together.
    QCOMPARE(label->parentItem()->parentItem()->opacity(), 0.45);
    // A still icon: the sliding glyph rests at its place.
    const auto icons = button->findChildren<QQuickItem *>();
    // The icon is recognised by having a sliding property: property() returns an invalid variant
    // for a name the object does not know.
    for (QQuickItem *child : icons) {
        if (child->property("sliding").isValid()) {
            QVERIFY(!child->property("sliding").toBool());
            // Lets the event loop run for a moment, so an animation that was running would have
            // moved eased away from its resting value of 0.5.
            QTest::qWait(60);
            QCOMPARE(child->property("eased").toReal(), 0.5);
        }
    }
}

void TestSharedWidgets::slidingIconRestsWhileUnseen()
{
    // The button is wrapped in a page item so that the test can hide an ancestor and leave the
    // button's own visible setting alone.
    WidgetHarness harness(uR"qml(
        Item {
            objectName: "page"
            NoticeActionButton {
                objectName: "acting"; width: 320; height: 48; label: "홈페이지 열기"
                slidingIcon: true
            }
        })qml"_qs);
    QQuickItem *page = harness.item(u"page"_qs);
    QVERIFY(page);
    QQuickItem *icon = nullptr;
    const auto children = page->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        if (child->property("sliding").isValid())
            icon = child;
    }
    QVERIFY(icon);
    const auto eased = [icon] {
        return icon->property("eased").toReal();
    };
    // Shows first that the icon really moves; without this, the checks for rest below would also
    // pass for an icon that never started.
    QTRY_VERIFY(eased() != 0.5);

    // The page that holds the button is hidden: the icon goes back to rest and stays.
    page->setVisible(false);
    // Read without polling, so the reset has to happen as part of hiding. The second reading, 120
    // ms later, shows that nothing moves on in the background.
    QCOMPARE(eased(), 0.5);
    QTest::qWait(120);
    QCOMPARE(eased(), 0.5);

    // Showing the page again is enough to restart the icon; sliding is not touched by the test.
    page->setVisible(true);
    QTRY_VERIFY(eased() != 0.5);
}

void TestSharedWidgets::parkedExitButton()
{
    WidgetHarness harness(uR"qml(
        Column {
            width: 380; spacing: 11
            ParkedExitButton {
                objectName: "parked-lobby-full-exit-button"
                contentKey: "parked-lobby-full-exit-content"
                width: parent.width; height: 104; exitStyle: "red"
                label: "프로그램 종료①\n(원격 pc도 종료됨)\n(남은 시간 저장됨)"
            }
            ParkedExitButton {
                objectName: "parked-lobby-park-exit-button"
                contentKey: "parked-lobby-park-exit-content"
                width: parent.width; height: 104; exitStyle: "green"; hasAction: false
                label: "프로그램 종료②\n(원격 pc 계속 가동)\n(시간도 계속 소진됨)"
            }
        })qml"_qs);
    QQuickItem *full = harness.item(u"parked-lobby-full-exit-button"_qs);
    QQuickItem *park = harness.item(u"parked-lobby-park-exit-button"_qs);
    QVERIFY(full && park);
    QCOMPARE(full->size(), QSizeF(380, 104));
    // The first button's height of 104 plus the column's spacing of 11 puts the second one at 115.
    QCOMPARE(park->y(), 115.0);
    QVERIFY(harness.item(u"parked-lobby-full-exit-content"_qs));
    QQuickItem *parkContent = harness.item(u"parked-lobby-park-exit-content"_qs);
    QVERIFY(parkContent);
    // The expected text colour is derived for the green style with all three flags false, to match
    // the button declared with hasAction: false.
    const QColor disabledText =
        deriveExitButtonLook(ExitButtonStyle::green, false, false, false).text;
    // The label is the content's second child, so its place in the QML matters. Comparing names
    // reduces both colours to 8 bits per channel, which keeps rounding between floating-point
    // colours from failing the test.
    QCOMPARE(parkContent->childItems().at(1)->property("color").value<QColor>().name(),
             disabledText.name());
    // The look is exposed to QML as one value of a C++ type, so it can be taken out whole and its
    // fill compared directly.
    QCOMPARE(full->property("look").value<ExitButtonLook>().fill,
             QColor::fromRgbF(0.46f, 0.16f, 0.19f));
}

void TestSharedWidgets::smallSharedViews()
{
    WidgetHarness harness(uR"qml(
        Column {
            width: 900
            SectionHeader {
                objectName: "header"; width: parent.width
                caption: "Ready station"; title: "안녕하세요, 홍길동님."
                Rectangle { objectName: "trailing"; width: 120; height: 30 }
            }
            InfoCard { objectName: "card"; width: 290; label: "ACCOUNT"; value: "member01" }
            StatusDot { objectName: "dot"; side: 8; color: "#4CD964" }
            BorderedPanel {
                objectName: "panel"; padding: 12; borderColor: "#292E32"
                Rectangle { width: 100; height: 40 }
            }
        })qml"_qs);
    QQuickItem *header = harness.item(u"header"_qs);
    QVERIFY(header);
    const auto texts = header->findChildren<QQuickItem *>();
    QStringList shown;
    // Collects the text of each visible descendant that has a text property, so a hidden
    // description would not be counted.
    for (QQuickItem *child : texts) {
        if (child->property("text").isValid() && child->isVisible())
            shown.append(child->property("text").toString());
    }
    // The caption was given as "Ready station"; the header shows it in capitals, while the title
    // stays as written.
    QVERIFY(shown.contains(u"READY STATION"_qs));
    QVERIFY(shown.contains(u"안녕하세요, 홍길동님."_qs));
    QCOMPARE(shown.size(), 2); // no description given, none shown
    QQuickItem *trailing = harness.item(u"trailing"_qs);
    // The trailing item may sit in an inner container, so its corner is mapped into the header
    // first. It must end flush with the right and bottom edges: x plus its width of 120 equals the
    // header's width.
    QCOMPARE(trailing->mapToItem(header, QPointF(0, 0)).x() + 120, header->width());
    QCOMPARE(trailing->mapToItem(header, QPointF(0, 0)).y() + 30, header->height());

    // No height was set on the card, so 76 is the one it gives itself.
    QCOMPARE(harness.item(u"card"_qs)->height(), 76.0);
    QCOMPARE(harness.item(u"dot"_qs)->size(), QSizeF(8, 8));
    QQuickItem *panel = harness.item(u"panel"_qs);
    // The panel wraps its content with the padding of 12 on both sides: 100 + 24 = 124 wide and 40
    // + 24 = 64 high.
    QCOMPARE(panel->size(), QSizeF(124, 64));
    // No border width was given, so this is the default.
    QCOMPARE(panel->property("border").value<QObject *>()->property("width").toReal(), 1.0);
}

// One turn in 12 s, from the top, for as long as the clock is seen.
void TestSharedWidgets::parkedBillingClockTurnsWhileShown()
{
    WidgetHarness harness(u"ParkedBillingClock {}"_qs);
    QQuickItem *clock = harness.item(u"parked-billing-clock"_qs);
    QVERIFY(clock);
    QCOMPARE(clock->size(), QSizeF(68, 68));
    QObject *turning = nullptr;
    // An animation is not a visual item, so it is searched among the QObject children, where
    // having a duration property gives it away.
    for (QObject *child : clock->children()) {
        if (child->property("duration").isValid())
            turning = child;
    }
    QVERIFY(turning);
    QCOMPARE(turning->property("duration").toInt(), 12000);
    // -1 is the value of Animation.Infinite, so the clock never stops by itself.
    QCOMPARE(turning->property("loops").toInt(), -1);
    QCOMPARE(turning->property("from").toReal(), 0.0);
    QCOMPARE(turning->property("to").toReal(), 1.0);
    QVERIFY(turning->property("running").toBool());
    // Half a turn takes 6 s, so a value between 0 and 0.5 shows that the turn has just begun from
    // the top.
    QTRY_VERIFY(clock->property("turn").toReal() > 0.0);
    QVERIFY(clock->property("turn").toReal() < 0.5);

    clock->setVisible(false);
    // The animation must stop together with hiding, and the position then stays where it was: it
    // is compared with the stored value and not with 0.
    QVERIFY(!turning->property("running").toBool());
    const qreal rested = clock->property("turn").toReal();
    QTest::qWait(200);
    QCOMPARE(clock->property("turn").toReal(), rested);
    clock->setVisible(true);
    QVERIFY(turning->property("running").toBool());
}

void TestSharedWidgets::detachedActionRail_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("parkLabel");
    QTest::addColumn<bool>("actionsLive"); // each button's own flag is set

    // All three button flags are set to true in the QML below, so busy alone decides whether the
    // actions are live.
    QTest::newRow("free, with park") << false << u"프로그램 종료②"_qs << true;
    QTest::newRow("busy, with park") << true << u"프로그램 종료②"_qs << false;
    QTest::newRow("free, without park") << false << QString() << true;
}

// A button acts only when its own flag is set and the rail is not busy; without a park
// label only reopen and program exit 1 stand, reopen filling what exit 1 leaves.
void TestSharedWidgets::detachedActionRail()
{
    QFETCH(bool, busy);
    QFETCH(QString, parkLabel);
    QFETCH(bool, actionsLive);
    // Passing both strings to one arg() call fills %1 and %2 in a single pass, so a percent sign
    // inside the label would not be taken for a placeholder.
    WidgetHarness harness(
        uR"qml(
        DetachedActionRail {
            height: 500
            reopenLabel: "원격 화면"; reopenEnabled: true
            exitLabel: "프로그램 종료①"; exitEnabled: true
            parkEnabled: true
            busy: %1; parkLabel: "%2"
        })qml"_qs.arg(busy ? u"true"_qs : u"false"_qs, parkLabel));
    QQuickItem *rail = harness.item(u"detached-action-rail"_qs);
    QVERIFY(rail);
    QCOMPARE(rail->width(), 188.0);
    QQuickItem *reopen = harness.item(u"detached-reopen-button"_qs);
    QQuickItem *exit = harness.item(u"detached-logout-button"_qs);
    QQuickItem *park = harness.item(u"detached-park-exit-button"_qs);
    QVERIFY(reopen && exit && park);
    QCOMPARE(reopen->property("hasAction").toBool(), actionsLive);
    QCOMPARE(exit->property("hasAction").toBool(), actionsLive);
    // This holds in the row without a park label too: the button is then hidden, but its action
    // flag still follows its own setting and busy.
    QCOMPARE(park->property("hasAction").toBool(), actionsLive);
    QCOMPARE(park->isVisible(), !parkLabel.isEmpty());
    QCOMPARE(exit->height(), 104.0);
    // Each exit button takes its height of 104 and a gap of 12. Of the 500, reopen keeps 384
    // beside one of them and 268 beside two.
    const qreal others = parkLabel.isEmpty() ? 104 + 12 : 2 * (104 + 12);
    QCOMPARE(reopen->height(), 500 - others);
}

// Inactive, the orbit is invisible, silent and at its start; turned on again it starts
// its turn from 0.
void TestSharedWidgets::usageOrbitFollowsItsFlag()
{
    WidgetHarness harness(u"UsageOrbit { active: false }"_qs);
    QQuickItem *orbit = harness.item(u"detached-usage-orbit"_qs);
    QVERIFY(orbit);
    QCOMPARE(orbit->size(), QSizeF(136, 136));
    QQuickItem *shade = harness.item(u"detached-usage-orbit-opacity"_qs);
    QCOMPARE(shade->opacity(), 0.0);
    // Time passes with the flag off, so a turn that ran on unseen would show as a value above 0.
    QTest::qWait(100);
    QCOMPARE(orbit->property("turn").toReal(), 0.0);

    orbit->setProperty("active", true);
    // The opacity is read without polling, so it has to switch at once and not fade in.
    QCOMPARE(shade->opacity(), 1.0);
    QTRY_VERIFY(orbit->property("turn").toReal() > 0.0);

    orbit->setProperty("active", false);
    // Turning the flag off resets the turn immediately, and the wait after it shows that it stays
    // at 0.
    QCOMPARE(orbit->property("turn").toReal(), 0.0);
    QTest::qWait(100);
    QCOMPARE(orbit->property("turn").toReal(), 0.0);
    orbit->setProperty("active", true);
    // Read right after switching on, the turn must still be next to 0; a larger value would mean
    // that it resumed from an earlier position.
    QVERIFY(orbit->property("turn").toReal() < 0.01);
    QTRY_VERIFY(orbit->property("turn").toReal() > 0.0);
}

// Disabled, the reopen icon rests in the centre; enabled, it leaves the centre to the
// right first.
void TestSharedWidgets::enabledReopenIconSlidesRightFirst()
{
    WidgetHarness harness(u"SlidingIcon { objectName: \"icon\"; sliding: false }"_qs);
    QQuickItem *icon = harness.item(u"icon"_qs);
    QVERIFY(icon);
    QTest::qWait(100);
    // An eased value of 0.5 is the centre, and values above it lie to the right.
    QCOMPARE(icon->property("eased").toReal(), 0.5);
    icon->setProperty("sliding", true);
    QTRY_VERIFY(icon->property("eased").toReal() > 0.5);
    icon->setProperty("sliding", false);
    // Switching off puts the icon back in the centre at once, without easing back, since the value
    // is read with no wait.
    QCOMPARE(icon->property("eased").toReal(), 0.5);
}

// These tests open windows and send mouse events, so they need the GUI application that this macro
// creates.
QTEST_MAIN(TestSharedWidgets)
#include "tst_sharedwidgets.moc"
