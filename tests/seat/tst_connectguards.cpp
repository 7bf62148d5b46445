/*
 * Checks the decision taken before a connect: checkConnectGuards() turns plain inputs into a kind
 * and a text, with no shell, service or waiting involved. Rows start from inputs that pass and add
 * blockers, mostly two at a time, so the result tells which guard is asked first. Taken together
 * the rows pin the order of neighbouring guards, and a reordering shows up as the other blocker's
 * text or kind.
 */
#include "seat/connectflow.h"

#include <QTest>

using namespace kavnir;
using Kind = ConnectGuardOutcome::Kind;

// QTest columns store their values in QVariant, which needs these types declared. The macro
// specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(kavnir::ConnectGuardInputs)
Q_DECLARE_METATYPE(kavnir::ConnectGuardOutcome::Kind)

namespace {

// A member who may connect: every guard passes.
ConnectGuardInputs clear()
{
    // Blockers and flags not set here keep their defaults. The row named clear proves that these
    // defaults pass, so a refusal in another row comes from what that row changed.
    ConnectGuardInputs inputs;
    inputs.memberId = u"demo1234"_qs;
    inputs.gameMode = 11;
    inputs.allowedGameModes = {11, 12};
    inputs.remainingMinutes = 600;
    return inputs;
}

} // namespace

class TestConnectGuards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guardsInOrder_data()
    {
        QTest::addColumn<ConnectGuardInputs>("inputs");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");

        QTest::newRow("clear") << clear() << Kind::proceed << QString();

        // Each row sets two blockers; the earlier guard must win.
        ConnectGuardInputs exitAndMode = clear();
        exitAndMode.blockers.exitRecordPendingOrChecking = true;
        // Mode 13 is not among the allowed 11 and 12, so this alone would give a timed message
        // instead of a toast.
        exitAndMode.gameMode = 13;
        QTest::newRow("exit record before game mode")
            << exitAndMode << Kind::toast
            << u"이전 프로그램 종료① 요청을 먼저 서버에서 확인해야 합니다."_qs;

        ConnectGuardInputs modeAndHandover = clear();
        modeAndHandover.gameMode = 13;
        modeAndHandover.blockers.handoverCheckRunning = true;
        // The 11, 12 in the text is the list in allowedGameModes, so the expected text depends on
        // what clear() sets.
        QTest::newRow("game mode before hand-over")
            << modeAndHandover << Kind::timedMessage
            << u"이 게임 상품에서 허용되는 접속모드는 11, 12 뿐입니다.\n그 중 하나를 선택해 주세요."_qs;

        ConnectGuardInputs foreignHandover = clear();
        // The record belongs to a member other than demo1234. With 0 minutes as well, the minutes
        // guard would answer with a timed message if it were asked first.
        foreignHandover.blockers.handoverRecord = OwnedRecord{u"other"_qs, u"kavnir"_qs};
        foreignHandover.remainingMinutes = 0;
        QTest::newRow("hand-over record of another member before minutes")
            << foreignHandover << Kind::toast
            << u"다른 계정의 장치 이어하기 결과를 먼저 복구해야 합니다."_qs;

        ConnectGuardInputs noMinutes = clear();
        noMinutes.remainingMinutes = 0;
        noMinutes.blockers.otherComputerUnsettled = true;
        QTest::newRow("no minutes before other computer")
            << noMinutes << Kind::timedMessage
            << u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs;

        // A member without minutes whose failed seat is still tracked goes on to retry
        // that seat's end.
        ConnectGuardInputs trackedWithoutMinutes = clear();
        // The row above shows that 0 minutes alone is refused. The two flags below turn the same
        // shortage into a retry of the end.
        trackedWithoutMinutes.remainingMinutes = 0;
        trackedWithoutMinutes.liveSession = true;
        trackedWithoutMinutes.failedAttemptEndUnconfirmed = true;
        QTest::newRow("tracked failed seat without minutes")
            << trackedWithoutMinutes << Kind::retryFailedEnd << QString();

        ConnectGuardInputs ownClaim = clear();
        // Both parts of the record count: this pair is treated as the member's own and gets the
        // text about recovering with the same request.
        ownClaim.blockers.claimRecord = OwnedRecord{u"demo1234"_qs, u"kavnir"_qs};
        ownClaim.blockers.waitQueueEntryHeld = true;
        QTest::newRow("own claim record before queue entry")
            << ownClaim << Kind::toast
            << u"이전 접속 전환 결과를 같은 요청으로 먼저 복구해야 합니다."_qs;

        // The claim was answered with the session this computer still tracks, whose end
        // went unconfirmed: the press retries that end instead of refusing.
        ConnectGuardInputs claimSessionToEnd = clear();
        claimSessionToEnd.blockers.claimRecord = OwnedRecord{u"demo1234"_qs, u"kavnir"_qs};
        // This flag and the two below are what separate this row from the previous one, where the
        // same record is refused with a toast.
        claimSessionToEnd.blockers.claimRecordOfLiveSession = true;
        claimSessionToEnd.liveSession = true;
        claimSessionToEnd.failedAttemptEndUnconfirmed = true;
        QTest::newRow("own claim record of the tracked session")
            << claimSessionToEnd << Kind::retryFailedEnd << QString();

        ConnectGuardInputs otherDealer = clear();
        // The member matches and the second part does not, which is enough to make the record
        // somebody else's.
        otherDealer.blockers.claimRecord = OwnedRecord{u"demo1234"_qs, u"elsewhere"_qs};
        QTest::newRow("claim record of another dealer")
            << otherDealer << Kind::toast
            << u"다른 계정의 접속 전환 결과를 먼저 복구해야 합니다."_qs;

        ConnectGuardInputs queueAndFailed = clear();
        queueAndFailed.blockers.waitQueueEntryHeld = true;
        // Asked first, this flag would give retryFailedEnd, as a later row shows; the queue entry
        // wins and the end is not repeated yet.
        queueAndFailed.failedAttemptEndUnconfirmed = true;
        QTest::newRow("queue entry before failed-end retry")
            << queueAndFailed << Kind::toast << u"접속 알림 예약 상태를 먼저 확인해 주세요."_qs;

        // A claim passes its own record and its own entry, but not a stale offer.
        ConnectGuardInputs claimOfCurrent = clear();
        // The own-claim row above is refused with the same record and the same queue entry, so
        // this flag is what lets the run proceed.
        claimOfCurrent.claim = true;
        claimOfCurrent.blockers.claimRecord = OwnedRecord{u"demo1234"_qs, u"kavnir"_qs};
        claimOfCurrent.blockers.waitQueueEntryHeld = true;
        QTest::newRow("claim of the current offer") << claimOfCurrent << Kind::proceed << QString();

        // Starts from inputs that proceed. The failed end is added to show that a stale offer is
        // refused before any retry.
        ConnectGuardInputs staleClaim = claimOfCurrent;
        staleClaim.claimStale = true;
        staleClaim.failedAttemptEndUnconfirmed = true;
        QTest::newRow("stale claim before failed-end retry")
            << staleClaim << Kind::toast << u"접속 가능 알림 상태를 다시 확인해 주세요."_qs;

        // Claiming excuses the member's own record alone; a record of other777 still blocks.
        ConnectGuardInputs foreignClaim = claimOfCurrent;
        foreignClaim.blockers.claimRecord = OwnedRecord{u"other777"_qs, u"kavnir"_qs};
        QTest::newRow("claim beside another member's record")
            << foreignClaim << Kind::toast
            << u"다른 계정의 접속 전환 결과를 먼저 복구해야 합니다."_qs;

        ConnectGuardInputs failedAndParked = clear();
        failedAndParked.failedAttemptEndUnconfirmed = true;
        // Both this and the clean-up flag two rows down lead to the same text, so the ticket is
        // set here to show that the retry comes before it.
        failedAndParked.blockers.parkedTicketHeld = true;
        QTest::newRow("failed-end retry before parked ticket")
            << failedAndParked << Kind::retryFailedEnd << QString();

        ConnectGuardInputs parkedAndConnecting = clear();
        parkedAndConnecting.blockers.recoveryCleanUpOutstanding = true;
        parkedAndConnecting.connecting = true;
        QTest::newRow("recovery clean-up before connecting")
            << parkedAndConnecting << Kind::toast
            << u"남아 있는 원격 PC 보존 정보를 먼저 확인·정리해 주세요."_qs;

        ConnectGuardInputs running = clear();
        running.connectorRunning = true;
        QTest::newRow("connector running")
            << running << Kind::toast << u"이미 원격 접속이 진행 중입니다."_qs;
    }

    void guardsInOrder()
    {
        QFETCH(ConnectGuardInputs, inputs);
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        // Several guards share the toast kind, so the text is compared too; it tells which of them
        // answered.
        const ConnectGuardOutcome outcome = checkConnectGuards(inputs);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.text, text);
    }

    // After a confirmed retry of the failed end, the run goes on from the parked-ticket
    // guard: the earlier guards are not asked again.
    void afterTheFailedEndRetryOnlyTheLastGuardsCount()
    {
        ConnectGuardInputs inputs = clear();
        // In a first run this entry is refused with a toast. The second argument, true, skips that
        // guard, and the entry stays set while the parked ticket is tested.
        inputs.blockers.waitQueueEntryHeld = true;
        QCOMPARE(checkConnectGuards(inputs, true).kind, Kind::proceed);
        inputs.blockers.parkedTicketHeld = true;
        QCOMPARE(checkConnectGuards(inputs, true).text,
                 u"남아 있는 원격 PC 보존 정보를 먼저 확인·정리해 주세요."_qs);
    }
};

// The guards need no window, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestConnectGuards)
#include "tst_connectguards.moc"
