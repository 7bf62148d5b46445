/*
 * Runs a table of claim answers through classifyQueueClaimAnswer and checks both the outcome and
 * whether that outcome settles the claim record. Each row is rebuilt into the four inputs of the
 * classifier: the answer, the session with its last code and key, the optional queue entry and the
 * repeat flag. Outcomes that leave the record unsettled are those where the claim's fate is still
 * open or nothing was sent.
 */
#include "seat/queueclaimflow.h"

#include <QTest>

using namespace kavnir;

// Which claim answers settle the claim record: only an answer of the service does.
class TestQueueClaimOutcome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersAreClassified_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("sessionKey");
        QTest::addColumn<int>("refusedEntry"); // -1 none, else the entry's status
        QTest::addColumn<bool>("repeated");    // the record already named the request
        // Outcomes and entry states travel through the table as int, so their enums need no
        // metatype declaration.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("settles");
        const int none = -1;
        const int waiting = int(WaitQueueStatus::waiting);
        const int expired = int(WaitQueueStatus::expired);
        const int claimed = int(WaitQueueStatus::claimed);
        QTest::newRow("seat assigned") << true << QString() << true << none << false
                                       << int(QueueClaimOutcome::seatAssigned) << true;
        // The session key outweighs the failed answer: a session exists, so this is not a refusal.
        // The same code without a key, further down, counts as unanswered.
        QTest::newRow("bad seat data after a session was made")
            << false << u"BAD_SEAT_RESPONSE"_qs << true << none << false
            << int(QueueClaimOutcome::sessionCreated) << false;
        QTest::newRow("refused, entry expired")
            << false << u"QUEUE_NOT_OFFERED"_qs << false << expired << false
            << int(QueueClaimOutcome::refusedTerminalEntry) << true;
        QTest::newRow("refused, entry still waiting")
            << false << u"QUEUE_NOT_OFFERED"_qs << false << waiting << false
            << int(QueueClaimOutcome::refusedLiveEntry) << true;
        QTest::newRow("refused without an entry")
            << false << u"QUEUE_NOT_FOUND"_qs << false << none << false
            << int(QueueClaimOutcome::refusedWithoutEntry) << true;
        // A busy reply still comes from the service, so it settles the record like a refusal that
        // names no entry.
        QTest::newRow("busy to the end") << false << u"SESSION_BUSY"_qs << false << none << false
                                         << int(QueueClaimOutcome::refusedWithoutEntry) << true;
        QTest::newRow("no answer") << false << u"NET_FAIL"_qs << false << none << false
                                   << int(QueueClaimOutcome::unanswered) << false;
        QTest::newRow("no seat reply in the body")
            << false << u"BAD_SEAT_RESPONSE"_qs << false << none << false
            << int(QueueClaimOutcome::unanswered) << false;
        // This row and the next differ only in the repeat flag. A claimed entry on a first request
        // leaves the outcome open; on a repeat of the recorded request it is a final refusal.
        QTest::newRow("claimed, first answer")
            << false << u"QUEUE_NOT_OFFERED"_qs << false << claimed << false
            << int(QueueClaimOutcome::unanswered) << false;
        QTest::newRow("claimed, asked again with the same request")
            << false << u"QUEUE_NOT_OFFERED"_qs << false << claimed << true
            << int(QueueClaimOutcome::refusedTerminalEntry) << true;
        // This code and the one in the next row arise on the client before anything is sent, so
        // they must not settle the record although they read like refusals.
        QTest::newRow("refused here before sending")
            << false << u"QUEUE_NOT_CLAIMABLE"_qs << false << none << false
            << int(QueueClaimOutcome::unanswered) << false;
        QTest::newRow("retry key refused here")
            << false << u"ALTERNATE_RETRY_INVALID"_qs << false << none << false
            << int(QueueClaimOutcome::unanswered) << false;
    }

    void answersAreClassified()
    {
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(bool, sessionKey);
        QFETCH(int, refusedEntry);
        QFETCH(bool, repeated);
        QFETCH(int, outcome);
        QFETCH(bool, settles);
        SeatStartAnswer answer;
        answer.ok = ok;
        ServiceSession session;
        // The classifier gets the code through the session; the answer carries only ok here.
        session.lastStartCode = code;
        if (sessionKey)
            session.sessionKey = u"0f0e0d0c-0b0a-0908-0706-050403020100"_qs;
        std::optional<WaitQueueEntry> entry;
        // Any status from 0 up creates an entry, which is why -1 can stand for none.
        if (refusedEntry >= 0) {
            entry.emplace();
            entry->status = WaitQueueStatus(refusedEntry);
        }
        const QueueClaimOutcome classified =
            classifyQueueClaimAnswer(answer, session, entry, repeated);
        QCOMPARE(int(classified), outcome);
        QCOMPARE(queueClaimOutcomeSettlesRecord(classified), settles);
    }

    void nothingSentSettlesNothing()
    {
        // No table row yields recordNotSaved, so its rule is checked directly.
        QVERIFY(!queueClaimOutcomeSettlesRecord(QueueClaimOutcome::recordNotSaved));
    }
};

QTEST_GUILESS_MAIN(TestQueueClaimOutcome)
#include "tst_queueclaimoutcome.moc"
