/*
 * Checks the pure functions behind the remote connect button: one turns five flags and an action
 * into texts, colours and an enabled flag, the other picks the action from what is known about a
 * kept seat. Qt Test pairs each test with the slot of the same name ending in _data and runs it
 * once per row of that table. The rows mix flags on purpose, because texts, colour family and
 * footer each follow their own order of precedence. Colours are checked apart from the table,
 * mostly by how they relate to each other.
 */
#include "ui/remoteconnectbuttonstate.h"

#include <QTest>

using namespace kavnir;
using Family = RemoteConnectButtonState::Family;

// Makes both types known to Qt's meta-type system, through which addColumn, QFETCH and QTEST store
// and read table cells. The macro has to stand outside any namespace, hence the fully qualified
// names.
Q_DECLARE_METATYPE(kavnir::RemoteConnectAction)
Q_DECLARE_METATYPE(kavnir::RemoteConnectButtonState::Family)

class TestRemoteConnectButtonState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void derivedState_data();
    void derivedState();
    void disabledLookDiffersFromEnabled();
    void chooseAction_data();
    void chooseAction();
};

void TestRemoteConnectButtonState::derivedState_data()
{
    // The first six columns are inputs, the rest expected results. Cells are streamed in this
    // order, so a new column needs a new value at the same place in each row.
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("recovering");
    QTest::addColumn<bool>("parked");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<RemoteConnectAction>("action");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Family>("family");
    QTest::addColumn<bool>("savedSeatIcon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("mainText");
    QTest::addColumn<QString>("secondSpan");
    QTest::addColumn<QString>("footer");

    const auto connect = RemoteConnectAction::runConnectFlow;
    const auto check = RemoteConnectAction::checkParkedSessionAfterLogin;
    const auto resume = RemoteConnectAction::resumeParkedSession;

    QTest::newRow("ready") << false << false << false << false << false << connect << true
                           << Family::lime << false << u"CONNECT"_qs << u"원격 PC\n"_qs
                           << u"접속하기"_qs << u"CLICK TO START"_qs;
    // Same flags as the row before; only the action differs. Without an action the button is
    // disabled but keeps its family and its texts.
    QTest::newRow("no action") << false << false << false << false << false
                               << RemoteConnectAction::none << false << Family::lime << false
                               << u"CONNECT"_qs << u"원격 PC\n"_qs << u"접속하기"_qs
                               << u"CLICK TO START"_qs;
    // An attempt in progress disables the button even though an action is set. Caption and main
    // text change, while the footer stays at the start text.
    QTest::newRow("connecting") << true << false << false << false << false << connect << false
                                << Family::lime << false << u"CONNECTING"_qs << u"접속 준비중…"_qs
                                << QString() << u"CLICK TO START"_qs;
    // Two flags split the work here: checking gives the caption and main text and disables the
    // button, verify gives the brown family, the icon and the footer.
    QTest::newRow("checking after login")
        << false << true << false << false << true << check << false << Family::brown << true
        << u"CHECKING SAVED SESSION"_qs << u"사용하던 PC\n확인 중…"_qs << QString()
        << u"CLICK TO VERIFY"_qs;
    // Checking outranks connecting in the texts. With neither parked nor verify set, the family
    // stays lime and the icon stays off.
    QTest::newRow("checking wins over connecting")
        << true << true << false << false << false << connect << false << Family::lime << false
        << u"CHECKING SAVED SESSION"_qs << u"사용하던 PC\n확인 중…"_qs << QString()
        << u"CLICK TO START"_qs;
    QTest::newRow("parked") << false << false << false << true << false << resume << true
                            << Family::orange << true << u"SAVED SESSION"_qs
                            << u"★ 사용하던\n원격 PC 재연결 ★"_qs << QString()
                            << u"CLICK TO RESUME"_qs;
    // Recovering replaces the parked caption and main text, but family, icon and footer still come
    // from parked.
    QTest::newRow("parked and recovering")
        << false << false << true << true << false << resume << true << Family::orange << true
        << u"RECOVER SAVED SESSION"_qs << u"재연결 응답\n안전 복구"_qs << QString()
        << u"CLICK TO RESUME"_qs;
    // The footer ranks recovering above verify, so it reads CLICK TO RECOVER, whereas in the row
    // above parked outranks recovering and it reads CLICK TO RESUME.
    QTest::newRow("recovering while verify")
        << false << false << true << false << true << resume << true << Family::brown << true
        << u"RECOVER SAVED SESSION"_qs << u"재연결 응답\n안전 복구"_qs << QString()
        << u"CLICK TO RECOVER"_qs;
    QTest::newRow("verify") << false << false << false << false << true << check << true
                            << Family::brown << true << u"VERIFY SAVED SESSION"_qs
                            << u"보존 상태\n다시 확인"_qs << QString() << u"CLICK TO VERIFY"_qs;
    // Connecting takes over the texts and disables the button, yet the orange family, the icon and
    // the resume footer of the parked seat remain.
    QTest::newRow("parked and connecting")
        << true << false << false << true << false << resume << false << Family::orange << true
        << u"CONNECTING"_qs << u"접속 준비중…"_qs << QString() << u"CLICK TO RESUME"_qs;
    // The second span is emptied by parked or verify, not by recovering: with both of those off it
    // still holds the text of the ready state.
    QTest::newRow("recovering alone keeps the second span")
        << false << false << true << false << false << resume << true << Family::lime << false
        << u"RECOVER SAVED SESSION"_qs << u"재연결 응답\n안전 복구"_qs << u"접속하기"_qs
        << u"CLICK TO RECOVER"_qs;
}

void TestRemoteConnectButtonState::derivedState()
{
    QFETCH(bool, connecting);
    QFETCH(bool, checking);
    QFETCH(bool, recovering);
    QFETCH(bool, parked);
    QFETCH(bool, verify);
    QFETCH(RemoteConnectAction, action);
    // The initializer is positional and five of its members are bool, so swapping two of them
    // would still compile and only show up as failing rows.
    const RemoteConnectButtonState state =
        deriveRemoteConnectButtonState({connecting, checking, recovering, parked, verify, action});
    QTEST(state.enabled, "enabled");
    QTEST(state.family, "family");
    QTEST(state.savedSeatIcon, "savedSeatIcon");
    QTEST(state.caption, "caption");
    QTEST(state.mainText, "mainText");
    QTEST(state.secondSpan, "secondSpan");
    QTEST(state.footer, "footer");
}

void TestRemoteConnectButtonState::disabledLookDiffersFromEnabled()
{
    // Members not named here take their defaults. Designators must follow the order in which the
    // struct declares its members, which is why the flag comes before the action.
    const auto ready =
        deriveRemoteConnectButtonState({.action = RemoteConnectAction::runConnectFlow});
    const auto connecting = deriveRemoteConnectButtonState(
        {.connecting = true, .action = RemoteConnectAction::runConnectFlow});
    const auto parked = deriveRemoteConnectButtonState(
        {.parked = true, .action = RemoteConnectAction::resumeParkedSession});
    const auto verify = deriveRemoteConnectButtonState(
        {.verify = true, .action = RemoteConnectAction::checkParkedSessionAfterLogin});

    // The one exact colour in this test; the checks that follow only compare fills, so other
    // shades can change as long as the states stay distinguishable.
    QCOMPARE(ready.idleFill, QColor(u"#C7FF3D"_qs));
    QVERIFY(ready.hoverFill != ready.idleFill);
    QVERIFY(ready.pressedFill != ready.idleFill);
    // Both states belong to the lime family, so this difference comes from the button being
    // disabled and not from a change of family.
    QVERIFY(connecting.idleFill != ready.idleFill);
    // Nothing to hover or press while disabled.
    QCOMPARE(connecting.hoverFill, connecting.idleFill);
    QCOMPARE(connecting.pressedFill, connecting.idleFill);
    // Orange and brown are told apart by hue: orange is far redder than green, brown is dark.
    QVERIFY(parked.idleFill.red() > parked.idleFill.green());
    QVERIFY(parked.idleFill.blue() < 0x60);
    // QColor::lightness() is the HSL lightness from 0 to 255, so this holds brown below orange
    // whatever their exact shades.
    QVERIFY(verify.idleFill.lightness() < parked.idleFill.lightness());
    QVERIFY(parked.idleFill != verify.idleFill);
}

void TestRemoteConnectButtonState::chooseAction_data()
{
    QTest::addColumn<bool>("parkedState");
    QTest::addColumn<bool>("alive");
    QTest::addColumn<bool>("recovery");
    QTest::addColumn<RemoteConnectAction>("action");
    // Without a kept seat the other two flags must not matter; both are true here to show that
    // they are ignored.
    QTest::newRow("no kept seat") << false << true << true << RemoteConnectAction::runConnectFlow;
    QTest::newRow("kept seat alive")
        << true << true << false << RemoteConnectAction::resumeParkedSession;
    // A needed recovery leads to resuming even though the seat is not alive. Only when both flags
    // are false does a kept seat have to be checked first.
    QTest::newRow("recovery needed")
        << true << false << true << RemoteConnectAction::resumeParkedSession;
    QTest::newRow("kept seat unconfirmed")
        << true << false << false << RemoteConnectAction::checkParkedSessionAfterLogin;
}

void TestRemoteConnectButtonState::chooseAction()
{
    QFETCH(bool, parkedState);
    QFETCH(bool, alive);
    QFETCH(bool, recovery);
    QTEST(chooseRemoteConnectAction(parkedState, alive, recovery), "action");
}

// QColor is a plain value type, so these tests run without a GUI application or a display. The moc
// include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRemoteConnectButtonState)
#include "tst_remoteconnectbuttonstate.moc"
