#include "seat/endreservationoperations.h"
#include "service/formfields.h"
#include "service/servicesession.h"
#include "standinfixture.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QJsonObject>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;

namespace {

// The rows fill this by position, so moving or inserting a member changes the meaning of all of
// them.
struct ReservationStep
{
    QString op;      // "set" or "cancel"
    QString minutes; // set only
    QString number;  // cancel only; "live" for the session's current number
    QString key;     // the request key; a step may repeat an earlier one
    QString code;    // the refusal expected, empty for an answer with the reservation
    bool active;     // the reservation the service holds after the step
};

} // namespace

// The macro specialises a Qt template, so it has to stand outside the unnamed namespace that holds
// the struct.
Q_DECLARE_METATYPE(QList<ReservationStep>)

// The stand-in's end reservation as the launcher's requests meet it: the range of a set,
// the number a cancel names, and a request key seen before, which changes nothing.
class TestStandinEndReservation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::shared_ptr<ServiceSession> m_session;

    // Looks the session up again on each call. It needs a session key, and it still finds the
    // session after it has ended, which endedSessionIsGone() relies on to read the counters.
    StandinSeatSession &seatSession()
    {
        return *m_service->state().seatSession(*m_session->sessionKey);
    }

    QJsonObject send(const ReservationStep &step)
    {
        FormFields fields{{u"op"_qs, u"end_reservation_"_qs + step.op},
                          {u"session_key"_qs, *m_session->sessionKey}};
        // "live" is resolved at the moment of sending: 0 before anything was set, 1 after the
        // first set. A cancel leaves the number as it is, so a repeated cancel sends exactly the
        // same form.
        if (step.op == u"set")
            fields.append({u"after_minutes"_qs, step.minutes});
        else
            fields.append({u"reservation_no"_qs, step.number == u"live"
                                                     ? QString::number(seatSession().reservationNo)
                                                     : step.number});
        // The key is appended even when empty, so the row without a request key sends an empty
        // field rather than none.
        fields.append({u"request_key"_qs, step.key});
        return test::waitForTask(sendEndReservationOp(m_session, fields));
    }

private Q_SLOTS:
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_session = test::startDemoSeat();
        // QTest skips the test function when init() fails, so the helpers may dereference
        // m_session without checking it.
        QVERIFY(m_session);
    }

    // Without this, the assignment in init() would build the next fixture while the previous one
    // still existed.
    void cleanup() { m_service.reset(); }

    // The sets and cancels columns count changes that took effect, not requests: a step repeated
    // with its key is answered as a success but counted once. The upper limit is three days of
    // 1440 minutes, so 4320 passes and 4321 is refused, as is 0.
    void stepsChangeTheReservationOnce_data()
    {
        QTest::addColumn<QList<ReservationStep>>("steps");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("cancels");
        const QString notFound = u"RESERVATION_NOT_FOUND"_qs;
        const QString badTime = u"BAD_RESERVATION_TIME"_qs;
        QTest::newRow("set")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true}} << 1 << 0;
        QTest::newRow("set sent again with its key")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true},
                                      {u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true}}
            << 1 << 0;
        QTest::newRow("set at the longest")
            << QList<ReservationStep>{{u"set"_qs, u"4320"_qs, {}, u"k1"_qs, {}, true}} << 1 << 0;
        QTest::newRow("set beyond three days")
            << QList<ReservationStep>{{u"set"_qs, u"4321"_qs, {}, u"k1"_qs, badTime, false}} << 0
            << 0;
        QTest::newRow("set of no minutes")
            << QList<ReservationStep>{{u"set"_qs, u"0"_qs, {}, u"k1"_qs, badTime, false}} << 0 << 0;
        // An empty request key is refused with the same code as a bad number of minutes.
        QTest::newRow("set without a request key")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, QString(), badTime, false}} << 0
            << 0;
        QTest::newRow("cancel")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true},
                                      {u"cancel"_qs, {}, u"live"_qs, u"k2"_qs, {}, false}}
            << 1 << 1;
        QTest::newRow("cancel sent again with its key")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true},
                                      {u"cancel"_qs, {}, u"live"_qs, u"k2"_qs, {}, false},
                                      {u"cancel"_qs, {}, u"live"_qs, u"k2"_qs, {}, false}}
            << 1 << 1;
        // The only set in this row received number 1, so 9 names no reservation and the live one
        // stays active.
        QTest::newRow("cancel of another number")
            << QList<ReservationStep>{{u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true},
                                      {u"cancel"_qs, {}, u"9"_qs, u"k2"_qs, notFound, true}}
            << 1 << 0;
        QTest::newRow("cancel with nothing set")
            << QList<ReservationStep>{{u"cancel"_qs, {}, u"live"_qs, u"k2"_qs, notFound, false}}
            << 0 << 0;
    }

    void stepsChangeTheReservationOnce()
    {
        QFETCH(QList<ReservationStep>, steps);
        QFETCH(int, sets);
        QFETCH(int, cancels);
        for (const ReservationStep &step : steps) {
            const QJsonObject reply = send(step);
            // An accepted step expects no code at all: a missing member reads as an empty string,
            // which equals the empty code of the step.
            QCOMPARE(reply.value(u"ok"_qs).toBool(), step.code.isEmpty());
            QCOMPARE(reply.value(u"code"_qs).toString(), step.code);
            QCOMPARE(seatSession().reservationActive, step.active);
            if (step.code.isEmpty())
                QCOMPARE(reply.value(u"end_reservation"_qs)[u"active"_qs].toBool(), step.active);
        }
        QCOMPARE(seatSession().reservationSets, sets);
        QCOMPARE(seatSession().reservationCancels, cancels);
        // The number follows the sets that took effect. A repeated key uses up no new number, and
        // a cancel does not give one back.
        QCOMPARE(seatSession().reservationNo, sets);
    }

    // A session that ended has no reservation to change.
    void endedSessionIsGone_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("set") << u"set"_qs;
        QTest::newRow("cancel") << u"cancel"_qs;
    }

    void endedSessionIsGone()
    {
        QFETCH(QString, op);
        // This set has to succeed first, so that the later refusal comes from the ended session
        // and not from a missing reservation.
        QCOMPARE(send({u"set"_qs, u"30"_qs, {}, u"k1"_qs, {}, true}).value(u"ok"_qs).toBool(),
                 true);
        m_service->state().endSeatSession(seatSession(), u"관리자 종료"_qs, 3);
        // Both minutes and number are filled in because op varies by row; send() uses only the one
        // that fits.
        const QJsonObject reply = send({op, u"30"_qs, u"live"_qs, u"k2"_qs, {}, false});
        QCOMPARE(reply.value(u"ok"_qs).toBool(), false);
        QCOMPARE(reply.value(u"code"_qs).toString(), u"SESSION_GONE"_qs);
        // The 1 is the set made before the session ended, so the refused request changed neither
        // counter.
        QCOMPARE(seatSession().reservationSets + seatSession().reservationCancels, 1);
    }
};

QTEST_MAIN(TestStandinEndReservation)
#include "tst_standinendreservation.moc"
