/*
 * Checks how the wait queue panel's appearance follows from three inputs: the status text, the
 * remaining-time text and the busy flag. One test walks through rows of inputs and expected flags
 * and headline; the other compares fill colours between statuses without fixing actual colour
 * values. The derivation is called directly, with no panel on screen.
 */
#include "ui/waitqueuepanellook.h"

#include <QTest>

using namespace kavnir;

class TestWaitQueuePanelLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void look_data();
    void look();
    void colourFamilies();
};

void TestWaitQueuePanelLook::look_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("clickable");
    QTest::addColumn<bool>("buttonsEnabled");
    QTest::addColumn<QString>("headline");

    QTest::newRow("offered") << u"offered"_qs << false << true << true << true
                             << u"지금 접속하기"_qs;
    QTest::newRow("offered unknown")
        << u"offeredUnknown"_qs << false << true << true << true << u"지금 접속하기"_qs;
    // Busy leaves the seat offered but turns off the card click and the buttons and replaces the
    // headline. In the notifying row below, busy disables the buttons too, yet the headline stays.
    QTest::newRow("offered while busy")
        << u"offered"_qs << true << true << false << false << u"처리 중…"_qs;
    QTest::newRow("waiting") << u"waiting"_qs << false << false << false << true << u"예약 안내"_qs;
    QTest::newRow("notifying while busy")
        << u"notifying"_qs << true << false << false << false << u"예약 안내"_qs;
}

void TestWaitQueuePanelLook::look()
{
    QFETCH(QString, status);
    QFETCH(bool, busy);
    const WaitQueuePanelLook look = deriveWaitQueuePanelLook(status, u"04:59 남음"_qs, busy);
    // QTEST compares with the named column of the current row, so these expected values need no
    // QFETCH.
    QTEST(look.offered, "offered");
    QTEST(look.clickable, "clickable");
    QTEST(look.buttonsEnabled, "buttonsEnabled");
    QTEST(look.headline, "headline");
    // The time text is placed in the guide as passed in, here "04:59 남음".
    if (look.offered)
        QCOMPARE(look.guide,
                 u"PC가 할당되었습니다. 서버 기준 04:59 남음\n5분 안에 지금 접속해 주세요."_qs);
}

void TestWaitQueuePanelLook::colourFamilies()
{
    const auto offered = deriveWaitQueuePanelLook(u"offered"_qs, {}, false);
    const auto notifying = deriveWaitQueuePanelLook(u"notifying"_qs, {}, false);
    const auto waiting = deriveWaitQueuePanelLook(u"waiting"_qs, {}, false);
    QVERIFY(offered.idleFill != notifying.idleFill);
    QVERIFY(notifying.idleFill != waiting.idleFill);
    QVERIFY(offered.hoverFill != offered.idleFill);
    // The card itself does not react unless a seat is offered.
    QCOMPARE(waiting.hoverFill, waiting.idleFill);
    QCOMPARE(waiting.pressedFill, waiting.idleFill);
    // While busy, even an offered card must stop reacting to the pointer.
    const auto offeredBusy = deriveWaitQueuePanelLook(u"offered"_qs, {}, true);
    QCOMPARE(offeredBusy.hoverFill, offeredBusy.idleFill);
}

QTEST_GUILESS_MAIN(TestWaitQueuePanelLook)
#include "tst_waitqueuepanellook.moc"
