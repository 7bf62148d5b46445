/*
 * Checks an end reservation from the service's JSON to the texts and buttons shown for it. Replies
 * are parsed by parseEndReservation() and stored in a ServiceSession by applyEndReservationReply()
 * or applyHeartbeatReply(), while computeScheduledEnd() and the two build functions work from
 * plain values. In the parsing and time tables an empty failure text means the input is accepted;
 * otherwise it is the exact message of the expected exception. Tests that replace a held
 * reservation tell old from new by number, 1 from reservation() and 7 from activeReservation().
 */
#include "seat/endreservationerror.h"
#include "seat/endreservationreply.h"
#include "seat/heartbeatreply.h"
#include "service/serviceformaterror.h"
#include "ui/endreservationbox.h"

#include <QJsonObject>
#include <QTest>

using namespace kavnir;

namespace {

// Stays far below 2^53, so the double that carries it in JSON holds it exactly and the parsed time
// can be compared to the millisecond.
constexpr qint64 scheduledMs = 1'760'000'000'000;

QJsonObject activeReservation()
{
    return QJsonObject{{u"active"_qs, true},
                       {u"reservation_no"_qs, 7},
                       {u"scheduled_at_epoch_ms"_qs, double(scheduledMs)},
                       {u"cancelable"_qs, true},
                       {u"shop_code"_qs, u"PB001"_qs},
                       {u"pc_ip"_qs, u"10.0.0.5"_qs}};
}

// Works on its own copy and overwrites the key if it is there, so a table row differs from the
// valid reservation in just one field and its failure can be put down to that field.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// Leaves the shop code and seat address unset. box() expects this date and time in its text, so
// the two change together.
EndReservation reservation(bool cancelable)
{
    EndReservation r;
    r.reservationNo = 1;
    r.scheduledAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    r.cancelable = cancelable;
    return r;
}

} // namespace

class TestEndReservation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsing_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("failure"); // empty: parsed
        QTest::addColumn<bool>("active");

        QTest::newRow("active") << QJsonValue(activeReservation()) << QString() << true;
        QTest::newRow("inactive") << QJsonValue(QJsonObject{{u"active"_qs, false}}) << QString()
                                  << false;
        // The text "true" is not the boolean true, so this counts as no reservation rather than as
        // a format error, even though the other fields are valid.
        QTest::newRow("active as text")
            << QJsonValue(with(activeReservation(), u"active"_qs, u"true"_qs)) << QString()
            << false;
        QTest::newRow("not an object")
            << QJsonValue(u"soon"_qs) << u"종료 예약 응답 형식 오류"_qs << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined)
                                 << u"종료 예약 응답 형식 오류"_qs << false;
        // The same moment given in seconds is a thousand times too small; it is refused instead of
        // being taken as a date in January 1970.
        QTest::newRow("time in seconds")
            << QJsonValue(with(activeReservation(), u"scheduled_at_epoch_ms"_qs, 1'760'000'000.0))
            << u"종료 예약 시각 응답 오류"_qs << false;
        QTest::newRow("number 0") << QJsonValue(with(activeReservation(), u"reservation_no"_qs, 0))
                                  << u"종료 예약 시각 응답 오류"_qs << false;
        // 1.5 is refused, not cut down to 1.
        QTest::newRow("number not whole")
            << QJsonValue(with(activeReservation(), u"reservation_no"_qs, 1.5))
            << u"종료 예약 시각 응답 오류"_qs << false;
    }

    // Both ways out are checked: a value that parses although a failure was expected stops at
    // QVERIFY2, and an exception for a valid row fails because its message is compared with an
    // empty text.
    void parsing()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, failure);
        QFETCH(bool, active);
        try {
            const std::optional<EndReservation> parsed = parseEndReservation(value);
            QVERIFY2(failure.isEmpty(), "a malformed reservation was taken");
            QCOMPARE(parsed.has_value(), active);
            if (parsed) {
                QCOMPARE(parsed->reservationNo, 7);
                QCOMPARE(parsed->scheduledAt.toMSecsSinceEpoch(), scheduledMs);
                QVERIFY(parsed->cancelable);
                QCOMPARE(parsed->shopCode, u"PB001"_qs);
                QCOMPARE(parsed->seatAddress, u"10.0.0.5"_qs);
            }
        } catch (const ServiceFormatError &error) {
            QCOMPARE(error.message(), failure);
        }
    }

    // A refusal names the service's code and message, or the defaults; the reservation
    // the session held stays.
    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("with code") << QJsonObject{{u"ok"_qs, false},
                                                  {u"code"_qs, u"TOO_LATE"_qs},
                                                  {u"msg"_qs, u"늦었습니다"_qs}}
                                   << u"TOO_LATE"_qs << u"늦었습니다"_qs;
        // An ok that is not the boolean true is a refusal too, and without code and msg the
        // defaults are filled in.
        QTest::newRow("bare") << QJsonObject{{u"ok"_qs, u"yes"_qs}} << u"END_RESERVATION_FAILED"_qs
                              << u"종료 예약을 처리하지 못했습니다."_qs;
    }

    void refusals()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, code);
        QFETCH(QString, message);
        ServiceSession session;
        session.endReservation = reservation(true);
        try {
            applyEndReservationReply(session, reply);
            QFAIL("a refusal was taken");
        } catch (const EndReservationError &error) {
            QCOMPARE(error.code(), code);
            QCOMPARE(error.message(), message);
        }
        // The whole reservation is compared, so a refusal that altered a single compared field
        // would show as well.
        QCOMPARE(session.endReservation, std::optional(reservation(true)));
    }

    // The returned value tells whether a reservation is now held. An inactive one in an accepted
    // reply clears the session, and the next reply fills it again from empty.
    void okRepliesReplaceTheReservation()
    {
        ServiceSession session;
        session.endReservation = reservation(true);
        QVERIFY(!applyEndReservationReply(
            session,
            {{u"ok"_qs, true}, {u"end_reservation"_qs, QJsonObject{{u"active"_qs, false}}}}));
        QVERIFY(!session.endReservation);
        QVERIFY(applyEndReservationReply(
            session, {{u"ok"_qs, true}, {u"end_reservation"_qs, activeReservation()}}));
        QCOMPARE(session.endReservation->reservationNo, 7);
    }

    void scheduledEnd_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<qint64>("addedMinutes");
        QTest::newRow("two hours") << 2 << 0 << QString() << qint64(120);
        QTest::newRow("one minute") << 0 << 1 << QString() << qint64(1);
        QTest::newRow("72 hours") << 72 << 0 << QString() << qint64(4320);
        // Each part is within its own range, but together they make 72 * 60 + 59 = 4379 minutes,
        // above the limit of 4320, so the message is the one for the total.
        QTest::newRow("72 hours 59 minutes")
            << 72 << 59 << u"종료 예약은 1분~72시간 사이여야 합니다."_qs << qint64(0);
        QTest::newRow("nothing") << 0 << 0 << u"종료 예약은 1분~72시간 사이여야 합니다."_qs
                                 << qint64(0);
        // The parts are checked before the total: 73 hours is also too long in all, yet gets the
        // message for a part out of range. 60 minutes is refused the same way although one hour in
        // total would be allowed.
        QTest::newRow("73 hours") << 73 << 0 << u"종료 예약 시간 범위 오류"_qs << qint64(0);
        QTest::newRow("60 minutes") << 0 << 60 << u"종료 예약 시간 범위 오류"_qs << qint64(0);
        QTest::newRow("negative") << -1 << 30 << u"종료 예약 시간 범위 오류"_qs << qint64(0);
    }

    void scheduledEnd()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, failure);
        QFETCH(qint64, addedMinutes);
        // Half an hour before the year ends, so the two-hour row also crosses into a new day,
        // month and year.
        const QDateTime now(QDate(2026, 12, 31), QTime(23, 30));
        try {
            const QDateTime end = computeScheduledEnd(now, hours, minutes);
            QVERIFY2(failure.isEmpty(), "an out-of-range time was taken");
            QCOMPARE(now.secsTo(end), addedMinutes * 60);
        } catch (const InvalidArgumentError &error) {
            QCOMPARE(error.message(), failure);
        }
        // The dialog offers its confirm button exactly for the times that compute.
        const EndReservationDialogTexts texts = buildEndReservationDialogTexts(now, hours, minutes);
        QCOMPARE(texts.previewValid, failure.isEmpty());
        // Both kinds of failure show the same hint in the dialog, whatever message the exception
        // carried.
        if (!failure.isEmpty())
            QCOMPARE(texts.previewText, u"1분 이상을 선택해 주세요."_qs);
    }

    // 23:30 plus 45 minutes is 00:15 on the next day, which is already 2027. Both lines name the
    // year, so the change can be seen.
    void dialogShowsTheYear()
    {
        const EndReservationDialogTexts texts =
            buildEndReservationDialogTexts(QDateTime(QDate(2026, 12, 31), QTime(23, 30)), 0, 45);
        QCOMPARE(texts.nowText, u"● 현재시각: 2026년 12월 31일 23:30"_qs);
        QCOMPARE(texts.previewText, u"예정 종료시각  2027년 1월 1일 00:15"_qs);
    }

    // Setting needs the enabled input and no request under way. Cancelling needs a cancelable
    // reservation and no request under way. The highlight follows the cancelable reservation
    // alone, so it stays on in the busy row while both buttons are off.
    void box_data()
    {
        QTest::addColumn<std::optional<EndReservation>>("reserved");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("setEnabled");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("none") << std::optional<EndReservation>() << false << true << true << false
                              << false;
        QTest::newRow("cancelable")
            << std::optional(reservation(true)) << false << true << true << true << true;
        QTest::newRow("not cancelable")
            << std::optional(reservation(false)) << false << true << true << false << false;
        QTest::newRow("busy") << std::optional(reservation(true)) << true << true << false << false
                              << true;
        // The enabled input does not reach the cancel button.
        QTest::newRow("picture not confirmed")
            << std::optional(reservation(true)) << false << false << false << true << true;
    }

    void box()
    {
        QFETCH(std::optional<EndReservation>, reserved);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QFETCH(bool, setEnabled);
        QFETCH(bool, cancelEnabled);
        QFETCH(bool, highlighted);
        const EndReservationBox box = buildEndReservationBox(reserved, busy, enabled);
        QCOMPARE(box.setEnabled, setEnabled);
        QCOMPARE(box.cancelEnabled, cancelEnabled);
        QCOMPARE(box.cancelHighlighted, highlighted);
        // The time text depends on the reservation alone, not on busy or enabled. Month and day
        // are written without a leading zero, the hour with one, and the year is left out.
        QCOMPARE(box.timeText, reserved ? u"⏰ 3월 7일 09:05에 자동 종료됩니다."_qs : QString());
    }

    // A heartbeat's reservation replaces the session's; a malformed one keeps it, and an
    // end clears it.
    void heartbeatsCarryTheReservation()
    {
        // One session goes through all four heartbeats, so their order matters: each step starts
        // from what the one before left behind.
        ServiceSession session;
        session.endReservation = reservation(true);
        applyHeartbeatReply(session, {{u"ok"_qs, true}, {u"end_reservation"_qs, u"soon"_qs}});
        QCOMPARE(session.endReservation, std::optional(reservation(true)));
        applyHeartbeatReply(session,
                            {{u"ok"_qs, true}, {u"end_reservation"_qs, activeReservation()}});
        QCOMPARE(session.endReservation->reservationNo, 7);
        // A heartbeat that does not mention the reservation leaves number 7 in place; absence is
        // not a cancellation.
        applyHeartbeatReply(session, {{u"ok"_qs, true}});
        QCOMPARE(session.endReservation->reservationNo, 7);
        // This heartbeat carries no reservation either, so it is the ended flag that clears it.
        applyHeartbeatReply(session, {{u"ok"_qs, true}, {u"ended"_qs, true}});
        QVERIFY(!session.endReservation);
    }
};

QTEST_GUILESS_MAIN(TestEndReservation)
#include "tst_endreservation.moc"
