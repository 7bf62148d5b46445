/*
 * Checks the rules that turn pointer events into hover and press flags, and those flags into fill
 * colours, cursors and opacity. applyPointerEvent is a step function: it takes the current flags
 * and one event and returns the next flags, under one of three models. The table spells event
 * sequences as short strings, which eventNamed translates letter by letter. The last test covers
 * ButtonPointerState, an object that holds such flags itself and signals when they change.
 */
#include "ui/buttonpointerstate.h"
#include "ui/hoverrules.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavnir;

// Declared so that the model can be a column of the sequence table.
Q_DECLARE_METATYPE(kavnir::HoverModel)

namespace {

// Any letter other than e, x, p and r counts as a cancel, so a mistyped letter in the table does
// not fail by itself.
PointerEvent eventNamed(QChar letter)
{
    switch (letter.unicode()) {
    case 'e':
        return PointerEvent::entered;
    case 'x':
        return PointerEvent::exited;
    case 'p':
        return PointerEvent::pressStarted;
    case 'r':
        return PointerEvent::pressEnded;
    default:
        return PointerEvent::pressCanceled;
    }
}

} // namespace

class TestHoverRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointerSequences_data();
    void pointerSequences();
    void hoverFillPicksPressedOverHover();
    void noticeActionFill_data();
    void noticeActionFill();
    void cursors();
    void pointerStateDropsFlagsOnlyWhenAsked();
};

// Each sequence is a string of events: e enter, x exit, p press, r release, c cancel.
void TestHoverRules::pointerSequences_data()
{
    QTest::addColumn<HoverModel>("model");
    QTest::addColumn<bool>("hasAction");
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");

    const auto fill = HoverModel::hoverFill;
    const auto notice = HoverModel::noticeAction;
    const auto tab = HoverModel::hoverOnly;
    QTest::newRow("fill: enter hovers") << fill << true << u"e"_qs << true << false;
    QTest::newRow("fill: press while hovered") << fill << true << u"ep"_qs << true << true;
    QTest::newRow("fill: release keeps hover") << fill << true << u"epr"_qs << true << false;
    // Leaving drops the press together with the hover in this model: after "ep" both flags are
    // set, and x clears both.
    QTest::newRow("fill: drag out clears both") << fill << true << u"epx"_qs << false << false;
    QTest::newRow("fill: cancel clears press") << fill << true << u"epc"_qs << true << false;
    // Without an action this model ignores both entering and pressing.
    QTest::newRow("fill: no action never hovers") << fill << false << u"e"_qs << false << false;
    QTest::newRow("fill: no action never presses") << fill << false << u"ep"_qs << false << false;
    // Here the hover does not depend on an action, unlike in the fill model.
    QTest::newRow("notice: hover follows pointer") << notice << false << u"e"_qs << true << false;
    // Dragging out clears the hover only. The press lasts until the r in the next row ends it, so
    // a release outside still has to be delivered.
    QTest::newRow("notice: leaving keeps the press")
        << notice << true << u"epx"_qs << false << true;
    QTest::newRow("notice: release ends the press")
        << notice << true << u"epxr"_qs << false << false;
    // This model tracks no press at all, so p changes nothing.
    QTest::newRow("tab: hover only") << tab << true << u"ep"_qs << true << false;
    QTest::newRow("tab: leave clears hover") << tab << true << u"epx"_qs << false << false;
}

void TestHoverRules::pointerSequences()
{
    QFETCH(HoverModel, model);
    QFETCH(bool, hasAction);
    QFETCH(QString, events);
    // The result of each call is the input of the next, and only the flags after the last letter
    // are compared.
    PointerFlags flags;
    for (QChar letter : events)
        flags = applyPointerEvent(flags, eventNamed(letter), hasAction, model);
    // QTEST compares with the column of the given name in the current row, so no QFETCH is needed
    // for it.
    QTEST(flags.hovered, "hovered");
    QTEST(flags.pressed, "pressed");
}

void TestHoverRules::hoverFillPicksPressedOverHover()
{
    const QColor idle(u"#101010"_qs), hover(u"#202020"_qs), pressed(u"#303030"_qs);
    QCOMPARE(hoverFillColor({false, false}, idle, hover, pressed), idle);
    QCOMPARE(hoverFillColor({true, false}, idle, hover, pressed), hover);
    QCOMPARE(hoverFillColor({true, true}, idle, hover, pressed), pressed);
    // A press wins even without a hover, the state that the notice model reaches after a drag out.
    QCOMPARE(hoverFillColor({false, true}, idle, hover, pressed), pressed);
}

void TestHoverRules::noticeActionFill_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hasAction");
    QTest::addColumn<QColor>("fill");

    // Base #C86400, hover #FF8000; near-black is the window background #050607.
    QTest::newRow("idle") << false << false << true << QColor(u"#C86400"_qs);
    QTest::newRow("hovered") << true << false << true << QColor(u"#FF8000"_qs);
    // The base colour is darkened, not the hover colour: #C86400 is (200, 100, 0), and 90 % of it
    // is (180, 90, 0).
    QTest::newRow("pressed darkens 10 %") << true << true << true << QColor(180, 90, 0);
    // Red is 200 × 0.42 + 5 × 0.58 = 86.9, so 87; green is 42 + 3.48, so 45; blue is 7 × 0.58 =
    // 4.06, so 4. Hover and press are set but have no effect without an action.
    QTest::newRow("no action mixes 58 % to near-black")
        << true << true << false << QColor(87, 45, 4);
}

void TestHoverRules::noticeActionFill()
{
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    QFETCH(bool, hasAction);
    QFETCH(QColor, fill);
    const QColor actual = noticeActionFillColor({hovered, pressed}, hasAction,
                                                QColor(u"#C86400"_qs), QColor(u"#FF8000"_qs));
    // Names are compared because they round to 8 bits per channel, so small differences from the
    // mixing do not matter.
    QCOMPARE(actual.toRgb().name(), fill.name());
}

void TestHoverRules::cursors()
{
    QCOMPARE(hoverFillCursor(true), Qt::PointingHandCursor);
    QCOMPARE(hoverFillCursor(false), Qt::ArrowCursor);
    QCOMPARE(noticeActionCursor(true), Qt::PointingHandCursor);
    QCOMPARE(noticeActionCursor(false), Qt::ForbiddenCursor);
    // 255 × 0.35 is 89.25, which rounds to an alpha of 89.
    QCOMPARE(noticeActionBorderColor(false, QColor(u"#FF0000"_qs)).alpha(), qRound(255 * 0.35));
    QCOMPARE(noticeActionContentOpacity(false), 0.45);
    QCOMPARE(noticeActionContentOpacity(true), 1.0);
}

void TestHoverRules::pointerStateDropsFlagsOnlyWhenAsked()
{
    // By default, losing the action leaves the flags as they were.
    ButtonPointerState keeps;
    keeps.pointerEntered();
    keeps.pressStarted();
    keeps.setHasAction(false);
    QVERIFY(keeps.hovered());
    QVERIFY(keeps.pressed());

    ButtonPointerState drops;
    // The property has to be set before the action goes away, since that is the moment when the
    // flags are dropped.
    drops.setProperty("dropsFlagsWithoutAction", true);
    drops.pointerEntered();
    drops.pressStarted();
    // The spy starts after the enter and the press, so it counts the drop alone. Both flags fall
    // together and give one signal, not two.
    QSignalSpy changed(&drops, &ButtonPointerState::flagsChanged);
    drops.setHasAction(false);
    QVERIFY(!drops.hovered());
    QVERIFY(!drops.pressed());
    QCOMPARE(changed.size(), 1);
    // Still without an action, entering again shows no hover.
    drops.pointerEntered();
    QVERIFY(!drops.hovered());
}

QTEST_GUILESS_MAIN(TestHoverRules)
#include "tst_hoverrules.moc"
