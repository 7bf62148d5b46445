#include "common/timings.h"
#include "continuity/queueclaimrecord.h"
#include "continuity/recoverystore.h"
#include "ledger/sessioneventledger.h"
#include "seat/queueclaimflow.h"
#include "seat/sessionendrequest.h"
#include "seat/waitqueue.h"
#include "service/servicetransport.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

const QString demo = u"demo1234"_qs;
const QString deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;

// Both seats start out taken, so a seat start without an offer is refused and leads into the
// queue. The second member exists to stand ahead in line or to hold a seat.
StandinState fixture()
{
    QString error;
    auto state = StandinState::fromJson(R"({"members": [
        {"userid": "demo1234", "password": "demo5678", "remainingMinutes": 600},
        {"userid": "other777", "password": "other888", "remainingMinutes": 600}],
        "seats": [
        {"shopCode": "PB001", "shopName": "데모", "seatNumber": "1", "address": "127.0.0.1",
         "pin": "4821", "free": false},
        {"shopCode": "PB001", "shopName": "데모", "seatNumber": "2", "address": "127.0.0.1",
         "pin": "7310", "free": false}]})",
                                        &error);
    Q_ASSERT(state);
    return *state;
}

// The shell as the queue sees it, recording what the queue asks of it.
class FakePort : public WaitQueuePort
{
public:
    explicit FakePort(const QString &storeFolder)
        : m_store(storeFolder)
    {}

    bool isMounted() const override { return mounted; }
    bool isExiting() const override { return exiting; }
    std::optional<QueueCredentials> credentials() const override { return member; }
    bool hasLiveSession() const override { return liveSession; }
    bool hasParkedTicket() const override { return false; }
    const RecoveryStore &recoveryStore() override { return m_store; }
    void showLobby() override { ++lobbyShown; }
    void showToast(const QString &text, std::chrono::milliseconds) override { toasts.append(text); }
    void rebuild() override { ++rebuilds; }
    // Feeds back into isExiting(), so the queue sees the exit it asked for.
    void beginProgramExit() override { exiting = true; }
    void destroyMainWindow() override { windowDestroyed = true; }

    bool mounted = true;
    bool exiting = false;
    bool liveSession = false;
    bool windowDestroyed = false;
    std::optional<QueueCredentials> member =
        QueueCredentials{u"demo1234"_qs, u"demo5678"_qs, deviceId};
    QStringList toasts;
    int lobbyShown = 0;
    int rebuilds = 0;

private:
    RecoveryStore m_store;
};

// The ledger is shared by the whole process and keeps entries of earlier tests. A test notes the
// size first and compares only the titles added after it.
QStringList ledgerTitlesSince(qsizetype from)
{
    QStringList titles;
    const QList<SessionEvent> entries = ledgerEntries();
    for (qsizetype i = from; i < entries.size(); ++i)
        titles.append(entries.at(i).title);
    return titles;
}

StandinFault serviceUnavailable()
{
    StandinFault fault;
    fault.httpStatus = 503;
    return fault;
}

// The service does the work, then the connection drops before the answer.
StandinFault droppedConnection()
{
    StandinFault fault;
    fault.dropConnection = true;
    return fault;
}

// Has an effect as a time-out only if the delay is longer than the client's own limit for the
// operation.
StandinFault lateReply(std::chrono::milliseconds delay)
{
    StandinFault fault;
    fault.delay = delay;
    return fault;
}

// A missing file reads as empty bytes, so a before and after comparison also works where no file
// exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each call makes a new session with a start request key of its own. To repeat a request, a test
// must hold on to the same session; a second call counts as a different request.
std::shared_ptr<ServiceSession> claimSession()
{
    return std::make_shared<ServiceSession>(
        initServiceSession(demo, u"demo5678"_qs, deviceId, 0, 11, 7));
}

// A free coroutine taking its arguments by value keeps them in its own frame across the wait. A
// coroutine lambda would reach its captures through the closure object, which may be gone when it
// resumes. The claim goes out with the session that the queue holds at that moment.
QCoro::Task<> claimAndKeep(QPointer<WaitQueue> queue, WaitQueueEntry entry,
                           std::shared_ptr<QueueClaimResult> result)
{
    *result = co_await sendQueueClaim(queue, queue->claimSession(), entry);
}

} // namespace

class TestWaitQueue : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The queue works on this port by reference, so the port is declared first and is destroyed
    // after it.
    std::unique_ptr<FakePort> m_port;
    std::unique_ptr<WaitQueue> m_queue;

    StandinWaitQueue &serviceQueue() { return m_service->state().waitQueue(); }

    // Matches both the endpoint file and the operation, so starts, polls, probes and cancels can
    // be counted separately. The order of the request log is kept, and last() is the latest match.
    QList<StandinRequest> requestsFor(const QString &file, const QString &op) const
    {
        QList<StandinRequest> found;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.file == file && request.op() == op)
                found.append(request);
        }
        return found;
    }

    // The member asks for a seat while every seat is taken; the queue under test takes
    // the reservation up only when `enter` is set.
    std::optional<QString> joinThroughRefusedStart(bool enter = true)
    {
        auto session = claimSession();
        const SeatStartAnswer answer =
            test::waitForTask(sendSeatStart(session, std::nullopt, QString()));
        // All three must hold: a refusal, for want of a seat, with a queue reply attached.
        // Otherwise the result is empty, and callers that verify it stop there.
        if (answer.ok || session->lastStartCode != u"NO_FREE_SEAT" || !answer.queueReply)
            return std::nullopt;
        // The service has the reservation now, but the queue under test knows nothing of it. The
        // text merely marks success for callers that check the result.
        if (!enter)
            return u"joined"_qs;
        return m_queue->enterAfterNoFreeSeat(*answer.queueReply);
    }

    // The member's reservation as the service reports it now.
    WaitQueueEntry entryFromService()
    {
        const StandinQueueEntry *entry = serviceQueue().openEntryOf(demo);
        Q_ASSERT(entry);
        const WaitQueueReply reply =
            test::waitForTask(sendQueueStatus(*m_port->member, entry->token));
        Q_ASSERT(reply.entry);
        return *reply.entry;
    }

    // An offer the service made, not yet known to the queue under test.
    WaitQueueEntry offeredEntry()
    {
        // The join has to come before the seat is freed. With nobody waiting the seat would simply
        // stay free, and there would be no offer to read.
        joinThroughRefusedStart(false);
        m_service->state().freeSeat(0);
        return entryFromService();
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        // Waits for the address lookup to finish once, before any test shortens the timings.
        test::waitForTask(getClientMacAddress());
    }

    // Builds from the bottom up: timings, service, folder, port, queue. Each test so gets a fresh
    // service state and an empty store folder.
    void init()
    {
        m_timings.emplace();
        // The length of one second of poll delay. With the service asking for a poll after 1
        // second, the queue polls about every 20 ms.
        timings().waitQueuePollSecond = 20ms;
        timings().countdownTick = 50ms;
        timings().waitQueueOp = 3000ms;
        timings().sessionOpDefault = 3000ms;
        timings().startTransportPauseFirst = 10ms;
        timings().startTransportPauseSecond = 10ms;
        m_service = std::make_unique<test::StandinFixture>(
            fixture(), test::StandinPart::seat | test::StandinPart::waitQueue);
        serviceQueue().setPollAfterSeconds(1);
        m_folder = std::make_unique<QTemporaryDir>();
        m_port = std::make_unique<FakePort>(m_folder->path());
        m_queue = std::make_unique<WaitQueue>(*m_port);
    }

    void cleanup()
    {
        // Reverse order of use: the queue goes first because it still calls the port and may have
        // a poll under way to the service. The port's store needs the folder, so the folder
        // follows the port.
        m_queue.reset();
        m_port.reset();
        m_folder.reset();
        m_service.reset();
        m_timings.reset();
    }

    void positionFallsAsSeatsFreeUntilTheOfferArrives()
    {
        QList<StandinSeat> &seats = m_service->state().seats();
        // Puts the other member in line first, directly in the service's state, so the member
        // under test starts at position 2.
        serviceQueue().join(u"other777"_qs, seats);
        const qsizetype ledgerStart = ledgerEntries().size();

        QCOMPARE(joinThroughRefusedStart(), std::optional(u"접속대기 2번으로 접수되었습니다."_qs));
        QVERIFY(m_queue->isActive());
        QCOMPARE(m_queue->position(), 2);
        QCOMPARE(m_queue->statusName(), u"waiting"_qs);
        QCOMPARE(m_port->lobbyShown, 1);

        m_service->state().freeSeat(0); // goes to the member ahead
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->position(), 1, 5000);
        QVERIFY(!m_queue->isOffered());

        m_service->state().freeSeat(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_queue->isOffered(), 5000);
        QCOMPARE(m_queue->position(), 0);
        QVERIFY(m_queue->isOfferClockKnown());
        // An offer lasts at most 300 seconds here. The lower bound leaves ample room for a slow
        // test run while still catching a clock that is read wrongly.
        QVERIFY(m_queue->offerRemainingMs() > 200000);
        QVERIFY(m_queue->offerRemainingMs() <= 300000);
        // Two titles for the whole path: the fall from position 2 to 1 writes nothing to the
        // ledger.
        QCOMPARE(ledgerTitlesSince(ledgerStart),
                 (QStringList{u"접속 대기 접수"_qs, u"접속 가능 알림 확인"_qs}));
        const QList<StandinRequest> polls = requestsFor(u"api_wait_queue.php"_qs, u"status"_qs);
        QVERIFY(polls.size() >= 2);
        QCOMPARE(polls.last().value(u"queue_token"_qs),
                 std::optional(m_queue->currentEntry()->token));
        // A poll identifies the reservation by its token alone; the password and the device id
        // must stay out of it.
        QVERIFY(!polls.last().value(u"userpw"_qs));
        QVERIFY(!polls.last().value(u"client_device_id"_qs));
    }

    void aSeatFreedByAnEndIsOfferedToTheQueue()
    {
        m_service->state().freeSeat(0); // nobody waits yet: the seat stays free
        auto other = std::make_shared<ServiceSession>(
            initServiceSession(u"other777"_qs, u"other888"_qs, deviceId, 0, 11, 7));
        // The other member takes the one free seat, so both are in use again and the join below is
        // refused as first in line.
        QVERIFY(test::waitForTask(sendSeatStart(other, std::nullopt, QString())).ok);
        QCOMPARE(joinThroughRefusedStart(), std::optional(u"접속대기 1번으로 접수되었습니다."_qs));

        // No seat is freed by hand here. The end request itself has to release the seat and turn
        // it into the offer.
        QVERIFY(test::waitForTask(sendExitIntentEnd(other, u"다른 회원 종료"_qs, u"normal"_qs, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(m_queue->isOffered(), 5000);
    }

    void offerExpiresWhileTheMemberWaits()
    {
        // The lifetime has to be set before the offer is made, since the offer gets its expiry at
        // that point.
        serviceQueue().setOfferLifetime(700ms);
        const WaitQueueEntry offered = offeredEntry();
        // Only the countdown may ask from here on.
        timings().waitQueuePollSecond = 10s;
        // Drops the status request that offeredEntry() sent, so the count of 1 below is the
        // countdown's own question.
        m_service->clearRequests();
        m_queue->enterWaitQueue(offered);
        QVERIFY(m_queue->isOffered());

        QTRY_VERIFY_WITH_TIMEOUT(!m_queue->hasEntry(), 5000);
        QCOMPARE(m_port->toasts.last(), u"접속 가능 시간이 만료되어 예약이 해제되었습니다."_qs);
        QCOMPARE(requestsFor(u"api_wait_queue.php"_qs, u"status"_qs).size(), 1);
        QCOMPARE(serviceQueue().find(offered.token)->status, u"expired"_qs);
    }

    // An offer that ran out here is asked about once per revision, whatever the service
    // answers: a failure, the same offer again, or a new revision that is run out too.
    void countdownAtZeroAsksOncePerRevision_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("asked");
        QTest::newRow("the status request fails") << u"failure"_qs << 1;
        QTest::newRow("the same offered revision") << u"same"_qs << 1;
        QTest::newRow("a new revision, also run out") << u"newer"_qs << 2;
    }

    void countdownAtZeroAsksOncePerRevision()
    {
        QFETCH(QString, answer);
        QFETCH(int, asked);
        serviceQueue().setOfferLifetime(300ms);
        // The offer is fetched before a fault is set, because fetching it uses the same status
        // operation.
        const WaitQueueEntry offered = offeredEntry();
        timings().waitQueuePollSecond = 10s;
        if (answer == u"failure") {
            m_service->setFault(u"api_wait_queue.php:status"_qs, serviceUnavailable());
        } else {
            // The service's own clock still runs the offer: it answers with it as it is.
            const QJsonObject queue{
                {u"token"_qs, offered.token},
                {u"status"_qs, u"offered"_qs},
                {u"revision"_qs, double(offered.revision + (answer == u"newer" ? 1 : 0))},
                {u"server_now"_qs, offered.serverTime.toString(Qt::ISODateWithMs)},
                {u"offer_expires_at"_qs, offered.offerExpiry->toString(Qt::ISODateWithMs)},
                {u"poll_after_sec"_qs, 300}};
            StandinFault same;
            same.body =
                QJsonDocument(
                    QJsonObject{{u"ok"_qs, true}, {u"queue_schema"_qs, 1}, {u"queue"_qs, queue}})
                    .toJson(QJsonDocument::Compact);
            m_service->setFault(u"api_wait_queue.php:status"_qs, same);
        }
        m_service->clearRequests();
        m_queue->enterWaitQueue(offered);

        QTRY_COMPARE_WITH_TIMEOUT(requestsFor(u"api_wait_queue.php"_qs, u"status"_qs).size(), asked,
                                  5000);
        QTest::qWait(500); // ten more ticks at zero
        QCOMPARE(requestsFor(u"api_wait_queue.php"_qs, u"status"_qs).size(), asked);
        // A run-out offer stays an offer until the service says otherwise, and its remaining time
        // stops at 0 instead of going negative.
        QVERIFY(m_queue->isOffered());
        QCOMPARE(m_queue->offerRemainingMs(), 0);
    }

    void olderRevisionsAndGenerationsAreDropped()
    {
        WaitQueueEntry entry;
        entry.token = u"wq_0123456789abcdef"_qs;
        entry.revision = 5;
        entry.position = 3;
        entry.serverTime = QDateTime::currentDateTimeUtc();
        entry.pollDelaySeconds = 300;
        m_queue->enterWaitQueue(entry);
        // Read after entering, because a poll answer is accepted only with the generation the
        // queue has now.
        const quint64 generation = m_queue->generation();

        WaitQueueEntry older = entry;
        older.revision = 4;
        older.position = 1;
        m_queue->applyQueuePoll(older, generation);
        QCOMPARE(m_queue->position(), 3);

        WaitQueueEntry same = entry;
        same.position = 2;
        // An equal revision is still applied, since the position can change within one revision.
        // Only a lower one, such as 4 against 5, is dropped.
        m_queue->applyQueuePoll(same, generation);
        QCOMPARE(m_queue->position(), 2);

        WaitQueueEntry newer = entry;
        newer.revision = 9;
        newer.position = 1;
        // Revision 9 would win, but it comes with an outdated generation. The generation check
        // therefore has to work independently of the revision, or a late answer could overwrite
        // the present state.
        m_queue->applyQueuePoll(newer, generation - 1);
        QCOMPARE(m_queue->position(), 2);
        m_queue->resetWaitQueue();
        QVERIFY(!m_queue->hasEntry());
    }

    void cancelWaitsForAPendingClaim_data()
    {
        QTest::addColumn<bool>("record");
        QTest::newRow("claim record") << true;
        QTest::newRow("claim session") << false;
    }

    void cancelWaitsForAPendingClaim()
    {
        // Either sign of an open claim blocks the cancel by itself: a record with no session, or a
        // session with no record. Cancelling then could give up a seat the service has already
        // assigned.
        QFETCH(bool, record);
        QVERIFY(joinThroughRefusedStart());
        if (record) {
            m_queue->claimState().record = QueueClaimRecord{demo,
                                                            u"kavnir"_qs,
                                                            m_queue->currentEntry()->token,
                                                            claimSession()->startRequestKey,
                                                            u"offered"_qs,
                                                            1,
                                                            QDateTime::currentDateTimeUtc(),
                                                            QDateTime::currentDateTimeUtc(),
                                                            5,
                                                            QDateTime::currentDateTimeUtc()};
        } else {
            m_queue->setClaimSession(claimSession());
        }
        m_service->clearRequests();
        m_queue->confirmCancelQueueReservation();
        QVERIFY(m_queue->isCancelQuestionOpen());
        m_queue->answerCancelQuestion(true);
        // Gives a request that should not have been sent the time to arrive before its absence is
        // checked.
        QTest::qWait(100);
        QVERIFY(m_port->toasts.last().startsWith(u"접속 전환 결과를 먼저 확인해야 합니다."));
        QVERIFY(requestsFor(u"api_wait_queue.php"_qs, u"cancel"_qs).isEmpty());
        QVERIFY(m_queue->hasEntry());
    }

    void confirmedCancelEndsTheReservation()
    {
        QVERIFY(joinThroughRefusedStart());
        // Copied now, because the entry is gone once the cancel is confirmed and the service's
        // side is still to be looked up.
        const QString token = m_queue->currentEntry()->token;
        m_queue->confirmCancelQueueReservation();
        m_queue->answerCancelQuestion(true);
        QVERIFY(m_queue->isOperationRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!m_queue->hasEntry(), 5000);
        QCOMPARE(m_port->toasts.last(), u"접속 알림 예약을 취소했습니다."_qs);
        QCOMPARE(serviceQueue().find(token)->status, u"cancelled"_qs);
        const QList<StandinRequest> cancels = requestsFor(u"api_wait_queue.php"_qs, u"cancel"_qs);
        QCOMPARE(cancels.size(), 1);
        // The key lets the service recognise a repeated cancel, as the next test shows; its length
        // is fixed at 32 characters.
        QCOMPARE(cancels.at(0).value(u"cancel_event_key"_qs).value_or(QString()).size(), 32);
    }

    void theServiceRepeatsACancelByItsKey()
    {
        QVERIFY(joinThroughRefusedStart(false));
        const QString token = serviceQueue().openEntryOf(demo)->token;
        auto session = claimSession();
        const FormFields cancel{{u"op"_qs, u"cancel"_qs},
                                {u"queue_token"_qs, token},
                                {u"cancel_event_key"_qs, u"cancelKey_0123456789abcdefghijk"_qs}};
        const TransportResult first = test::waitForTask(postWaitQueueOp(session, cancel, false));
        QTest::qWait(5); // a later server time would show in a fresh answer
        const TransportResult again = test::waitForTask(postWaitQueueOp(session, cancel, false));
        QVERIFY(first.isOk());
        // The whole reply is compared, so the repeat must return the stored answer and not a new
        // one with a later time. A different key on the same closed reservation is refused with
        // QUEUE_CLOSED.
        QCOMPARE(again.reply(), first.reply());

        FormFields otherKey = cancel;
        setFormValue(otherKey, u"cancel_event_key"_qs, u"cancelKey_zyxwvutsrqponmlkjihgf"_qs);
        const TransportResult late = test::waitForTask(postWaitQueueOp(session, otherKey, false));
        QVERIFY(!late.isOk());
        QCOMPARE(late.reply().value(u"code"_qs).toString(), u"QUEUE_CLOSED"_qs);
    }

    void aNoAnswerToTheCancelQuestionSendsNothing()
    {
        QVERIFY(joinThroughRefusedStart());
        m_queue->confirmCancelQueueReservation();
        m_queue->answerCancelQuestion(false);
        QTest::qWait(100);
        QVERIFY(requestsFor(u"api_wait_queue.php"_qs, u"cancel"_qs).isEmpty());
        QVERIFY(m_queue->hasEntry());
    }

    void exitKeepsTheReservationForTheNextLogin()
    {
        QVERIFY(joinThroughRefusedStart());
        const QString token = m_queue->currentEntry()->token;
        const qsizetype ledgerStart = ledgerEntries().size();
        // Leaves without a cancel request: the local entry is dropped while the service keeps the
        // reservation open.
        m_queue->exitKeepingQueueReservation();
        QVERIFY(m_port->exiting);
        QVERIFY(m_port->windowDestroyed);
        QVERIFY(!m_queue->hasEntry());
        QVERIFY(requestsFor(u"api_wait_queue.php"_qs, u"cancel"_qs).isEmpty());

        // The next start of the launcher.
        FakePort nextPort(m_folder->path());
        WaitQueue next(nextPort);
        // The new queue has no token yet, so the probe signs in with the member's password and
        // learns the token from the service.
        test::waitForTask(next.probeWaitQueueAfterLogin(demo));
        QVERIFY(next.isActive());
        QCOMPARE(next.currentEntry()->token, token);
        QCOMPARE(ledgerTitlesSince(ledgerStart),
                 (QStringList{u"대기예약 유지 후 프로그램 종료"_qs, u"접속 대기 복구"_qs}));
        const QList<StandinRequest> probes = requestsFor(u"api_wait_queue.php"_qs, u"probe"_qs);
        QCOMPARE(probes.size(), 1);
        QCOMPARE(probes.at(0).value(u"userpw"_qs), std::optional(u"demo5678"_qs));
        next.resetWaitQueue();
    }

    // Which answers to a claim delete its record and which keep it; a kept record is
    // settled by the same request asked again.
    void claimOutcomesAgainstTheDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("recordStays");
        QTest::addColumn<int>("repeatOutcome");
        const int none = -1;
        const int assigned = int(QueueClaimOutcome::seatAssigned);
        QTest::newRow("granted") << u"granted"_qs << assigned << false << none;
        QTest::newRow("refused, offer ran out")
            << u"expired"_qs << int(QueueClaimOutcome::refusedTerminalEntry) << false << none;
        QTest::newRow("refused, not offered")
            << u"waiting"_qs << int(QueueClaimOutcome::refusedLiveEntry) << false << none;
        QTest::newRow("reply dropped")
            << u"dropped"_qs << int(QueueClaimOutcome::unanswered) << true << assigned;
        QTest::newRow("time-out") << u"timeout"_qs << int(QueueClaimOutcome::unanswered) << true
                                  << assigned;
        QTest::newRow("no seat reply in the body, three times")
            << u"garbage"_qs << int(QueueClaimOutcome::unanswered) << true << assigned;
        // The refusal alone does not settle this one: the record stays after the first attempt.
        // The repeated request is refused with the ended reservation, and the record goes then.
        QTest::newRow("claimed by another request")
            << u"claimedElsewhere"_qs << int(QueueClaimOutcome::unanswered) << true
            << int(QueueClaimOutcome::refusedTerminalEntry);
    }

    void claimOutcomesAgainstTheDisk()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(bool, recordStays);
        QFETCH(int, repeatOutcome);
        if (kind == u"expired")
            serviceQueue().setOfferLifetime(200ms);
        WaitQueueEntry entry;
        // A waiting reservation is dressed up as an offer on this side only. The service must
        // refuse the claim and report an entry that is still alive.
        if (kind == u"waiting") {
            QVERIFY(joinThroughRefusedStart());
            entry = entryFromService();
            // This computer believes in an offer the service never made.
            entry.status = WaitQueueStatus::offered;
            entry.offerExpiry = entry.serverTime.addSecs(300);
        } else {
            entry = offeredEntry();
        }
        // Waits 300 ms against a lifetime of 200 ms, so the offer has run out by the time it is
        // claimed.
        if (kind == u"expired")
            QTest::qWait(300);
        if (kind == u"dropped")
            m_service->setFault(u"api_session.php:start"_qs, droppedConnection());
        if (kind == u"timeout") {
            // The client gives up after 200 ms while the reply is held back for 500 ms.
            timings().sessionOpDefault = 200ms;
            m_service->setFault(u"api_session.php:start"_qs, lateReply(500ms));
        }
        if (kind == u"garbage") {
            // The service makes the seat; what comes back is no seat reply at all.
            StandinFault page;
            page.body = QByteArray("<html>busy</html>");
            page.contentType = "text/html";
            m_service->setFault(u"api_session.php:start"_qs, page);
        }
        QString otherKey;
        if (kind == u"claimedElsewhere") {
            // Another request of the member took the offer first.
            auto other = claimSession();
            // Kept so that the key check at the end can leave out the start sent for this other
            // request.
            otherKey = other->startRequestKey;
            QVERIFY(test::waitForTask(
                        sendSeatStart(other, SeatStartClaim{entry.token, true}, QString()))
                        .ok);
        }
        auto session = claimSession();
        const RecoveryStore &store = m_port->recoveryStore();

        const QueueClaimResult result =
            test::waitForTask(sendQueueClaim(m_queue.get(), session, entry));
        QCOMPARE(int(result.outcome), outcome);
        // The record is checked twice, on disk and in the queue's memory, since the two have to
        // agree after every outcome.
        const QueueClaimArtifactRead read = readQueueClaimArtifact(store);
        QCOMPARE(read.status == PendingWaitQueueClaimArtifactStatus::valid, recordStays);
        QCOMPARE(m_queue->claimState().record.has_value(), recordStays);
        const QList<StandinRequest> starts = requestsFor(u"api_session.php"_qs, u"start"_qs);
        QCOMPARE(starts.last().value(u"queue_offer_token"_qs), std::optional(entry.token));
        if (!recordStays)
            return;

        // The record names the request; repeating the claim sends the very same one.
        QCOMPARE(read.record->startRequestKey, session->startRequestKey);
        QCOMPARE(read.record->queueToken, entry.token);
        // Saving again for the same request must leave the file as it is, byte for byte, so the
        // key of the first attempt survives the repeat.
        const QByteArray kept = fileBytes(store.queueClaimArtifactPath());
        QVERIFY(saveQueueClaimRecord(*m_queue, entry, *session));
        QCOMPARE(fileBytes(store.queueClaimArtifactPath()), kept);

        m_service->clearFaults();
        timings().sessionOpDefault = 3000ms;
        const QueueClaimResult repeated =
            test::waitForTask(sendQueueClaim(m_queue.get(), session, entry));
        QCOMPARE(int(repeated.outcome), repeatOutcome);
        QCOMPARE(readQueueClaimArtifact(store).status, PendingWaitQueueClaimArtifactStatus::absent);
        QVERIFY(!m_queue->claimState().record);
        // Starts without an offer token are the joins and are skipped, as is the other request.
        // All remaining ones, before and after the fault, must carry one key.
        for (const StandinRequest &start : requestsFor(u"api_session.php"_qs, u"start"_qs)) {
            if (start.value(u"queue_offer_token"_qs) &&
                start.value(u"start_request_key"_qs) != std::optional(otherKey))
                QCOMPARE(start.value(u"start_request_key"_qs),
                         std::optional(session->startRequestKey));
        }
        // The service may have made the seat although its reply was lost. A count of 1 shows that
        // the repeat found that session and did not open a second.
        QCOMPARE(m_service->state().seatSessions().size(), 1);
    }

    void anUnansweredClaimWaitsForTheSameButton()
    {
        const WaitQueueEntry entry = offeredEntry();
        m_queue->enterWaitQueue(entry);
        auto session = claimSession();
        m_queue->setClaimSession(session);
        // Marks the operation as running before the request goes out; the settling step below has
        // to end it again.
        m_queue->beginClaim();
        QVERIFY(m_queue->isOperationRunning());
        m_service->setFault(u"api_session.php:start"_qs, droppedConnection());
        const QueueClaimResult result =
            test::waitForTask(sendQueueClaim(m_queue.get(), session, entry));
        m_service->clearFaults();
        const int lobbyShown = m_port->lobbyShown;
        test::waitForTask(settleRefusedQueueClaim(m_queue.get(), result, entry));

        QCOMPARE(m_port->toasts.last(),
                 u"접속 전환 결과를 확인하지 못했습니다.\n"
                 u"같은 버튼을 다시 누르면 같은 요청으로 안전하게 확인합니다."_qs);
        QCOMPARE(m_port->lobbyShown, lobbyShown + 1);
        QVERIFY(!m_queue->isOperationRunning());
        // The very same session object has to remain, since it holds the request key that the next
        // press of the button sends.
        QCOMPARE(m_queue->claimSession(), session);
        m_service->clearRequests();
        QTest::qWait(300); // many poll delays of this test's length
        // Polling rests while the claim is open, so a status answer cannot replace the offer that
        // is still to be claimed.
        QVERIFY(requestsFor(u"api_wait_queue.php"_qs, u"status"_qs).isEmpty());
        QVERIFY(m_queue->isOffered());
    }

    void aRefusalWithoutEntryAsksTheServiceAgain()
    {
        QVERIFY(joinThroughRefusedStart());
        const QString held = m_queue->currentEntry()->token;
        WaitQueueEntry unknown = *m_queue->currentEntry();
        // The service does hold a reservation of this member, but under another token. The claim
        // is therefore refused without an entry, and settling has to fetch the real one from the
        // service.
        unknown.token = u"wq_nobody_knows_this"_qs;
        unknown.status = WaitQueueStatus::offered;
        unknown.offerExpiry = unknown.serverTime.addSecs(300);
        m_queue->enterWaitQueue(unknown);
        auto session = claimSession();
        m_queue->setClaimSession(session);
        m_queue->beginClaim();
        const QueueClaimResult result =
            test::waitForTask(sendQueueClaim(m_queue.get(), session, unknown));
        QCOMPARE(result.outcome, QueueClaimOutcome::refusedWithoutEntry);
        QCOMPARE(readQueueClaimArtifact(m_port->recoveryStore()).status,
                 PendingWaitQueueClaimArtifactStatus::absent);
        test::waitForTask(settleRefusedQueueClaim(m_queue.get(), result, unknown));

        QCOMPARE(m_port->toasts.last(), u"접속 예약 상태를 서버에서 다시 확인합니다."_qs);
        QVERIFY(m_queue->hasEntry());
        // The invented token is replaced by the one the service knows, and no claim remains open
        // that could block a later cancel.
        QCOMPARE(m_queue->currentEntry()->token, held);
        QVERIFY(!m_queue->isClaimPending());
        QVERIFY(!m_queue->isOperationRunning());
    }

    void aRefusalThatIsNotAQueueIsNoEntry()
    {
        QJsonObject reply{{u"ok"_qs, false},
                          {u"code"_qs, u"NO_FREE_SEAT"_qs},
                          {u"queue_schema"_qs, 1},
                          {u"queue"_qs, QJsonObject{{u"token"_qs, u"wq_0123456789abcdef"_qs},
                                                    {u"status"_qs, u"expired"_qs},
                                                    {u"revision"_qs, 2},
                                                    {u"server_now"_qs, u"2026-12-17T09:00:00Z"_qs},
                                                    {u"poll_after_sec"_qs, 5}}}};
        // The queue object is there, but its reservation has already expired. The method then
        // returns no text and leaves the queue empty.
        QCOMPARE(m_queue->enterAfterNoFreeSeat(reply), std::nullopt);
        QVERIFY(!m_queue->hasEntry());
        reply.insert(u"queue_schema"_qs, u"1"_qs);
        QCOMPARE(m_queue->enterAfterNoFreeSeat(reply), std::nullopt);
        QVERIFY(!m_queue->hasEntry());
    }

    void aClaimWhoseRecordCannotBeWrittenSendsNothing()
    {
        const WaitQueueEntry entry = offeredEntry();
        // A file where the store's folder should be.
        FakePort blocked(m_folder->filePath(u"not-a-folder"_qs));
        QFile obstacle(m_folder->filePath(u"not-a-folder"_qs));
        QVERIFY(obstacle.open(QIODevice::WriteOnly));
        obstacle.close();
        WaitQueue queue(blocked);
        const qsizetype ledgerStart = ledgerEntries().size();
        const QueueClaimResult result =
            test::waitForTask(sendQueueClaim(&queue, claimSession(), entry));
        QCOMPARE(result.outcome, QueueClaimOutcome::recordNotSaved);
        QVERIFY(requestsFor(u"api_session.php"_qs, u"start"_qs).size() == 1); // the join only
        QCOMPARE(ledgerTitlesSince(ledgerStart), QStringList{u"접속 전환 보안표 저장 실패"_qs});
    }

    void aLostClaimIsRecoveredAfterTheNextLogin()
    {
        const WaitQueueEntry entry = offeredEntry();
        auto lost = claimSession();
        m_service->setFault(u"api_session.php:start"_qs, droppedConnection());
        QCOMPARE(test::waitForTask(sendQueueClaim(m_queue.get(), lost, entry)).outcome,
                 QueueClaimOutcome::unanswered);
        m_service->clearFaults();

        // The launcher died; the next one logs the same member in.
        m_queue = std::make_unique<WaitQueue>(*m_port);
        const qsizetype ledgerStart = ledgerEntries().size();
        auto result = std::make_shared<QueueClaimResult>();
        WaitQueue *queue = m_queue.get();
        const bool handled = test::waitForTask(
            recoverQueueClaim(queue, demo, 12, 10, [queue, result](WaitQueueEntry claimed) {
                return claimAndKeep(queue, claimed, result);
            }));
        QVERIFY(handled);
        QCOMPARE(result->outcome, QueueClaimOutcome::seatAssigned);
        QCOMPARE(ledgerTitlesSince(ledgerStart),
                 (QStringList{u"접속 대기 복구"_qs, u"접속 전환 응답 안전 복구"_qs}));
        const QList<StandinRequest> starts = requestsFor(u"api_session.php"_qs, u"start"_qs);
        QCOMPARE(starts.last().value(u"start_request_key"_qs),
                 std::optional(lost->startRequestKey));
        QCOMPARE(starts.last().value(u"queue_offer_token"_qs), std::optional(entry.token));
        // The repeat combines old and new: key and offer token come from the record, while the
        // mode 12 is the value passed to this recovery. The lost session was made with 11.
        QCOMPARE(starts.last().value(u"selected_game_mode"_qs), std::optional(u"12"_qs));
        QCOMPARE(m_service->state().seatSessions().size(), 1);
        QCOMPARE(readQueueClaimArtifact(m_port->recoveryStore()).status,
                 PendingWaitQueueClaimArtifactStatus::absent);
        m_queue->resetWaitQueue();
    }

    void recoveryOfWhatCannotBeClaimedHere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("toast");
        // Not handled means that there is nothing to recover. In the other two rows recovery
        // reports the case as handled, although it runs no claim.
        QTest::newRow("no record") << u"none"_qs << false << false << QString();
        QTest::newRow("another member's")
            << u"other"_qs << true << false
            << u"이 PC에 다른 계정의 접속 전환 정보가 있습니다.\n해당 계정으로 로그인해 안전 복구해 주세요."_qs;
        QTest::newRow("unreadable")
            << u"garbage"_qs << true << true
            << u"이전 접속 전환 보안표를 읽지 못했습니다.\n새 좌석을 배정하지 말고 관리자에게 문의해 주세요."_qs;
    }

    void recoveryOfWhatCannotBeClaimedHere()
    {
        QFETCH(QString, file);
        QFETCH(bool, handled);
        QFETCH(bool, unreadable);
        QFETCH(QString, toast);
        const RecoveryStore &store = m_port->recoveryStore();
        if (file == u"other") {
            writeQueueClaimArtifact(
                store,
                QueueClaimRecord{u"other777"_qs, u"kavnir"_qs, u"wq_0123456789abcdef"_qs,
                                 claimSession()->startRequestKey, u"offered"_qs, 1,
                                 QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(),
                                 5, QDateTime::currentDateTimeUtc()});
        } else if (file == u"garbage") {
            QVERIFY(QDir().mkpath(store.folder()));
            // The file object closes at the end of this block, so its bytes are on disk before
            // they are read back below.
            QFile garbage(store.queueClaimArtifactPath());
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write("not protected");
        }
        const QByteArray before = fileBytes(store.queueClaimArtifactPath());
        bool ran = false;
        const bool answer =
            test::waitForTask(recoverQueueClaim(m_queue.get(), demo, 11, 7, [&ran](WaitQueueEntry) {
                ran = true;
                // The callback has to return a task, so an empty coroutine without captures is
                // started at once. Only the flag set before it matters.
                return []() -> QCoro::Task<> {
                    co_return;
                }();
            }));
        QCOMPARE(answer, handled);
        QVERIFY(!ran);
        QCOMPARE(m_queue->claimState().recordUnreadable, unreadable);
        QCOMPARE(m_queue->claimState().record.has_value(), file == u"other");
        // value(0) gives an empty text when no toast was shown, which is what the row without a
        // record expects.
        QCOMPARE(m_port->toasts.value(0), toast);
        // Neither another member's record nor an unreadable one may be changed or deleted, because
        // it can still be needed to find an assigned seat.
        QCOMPARE(fileBytes(store.queueClaimArtifactPath()), before);
        QVERIFY(!m_queue->hasEntry());
    }

    void aReservationEndedWithoutASeatSettlesItsClaimRecord_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("recordStays");
        QTest::newRow("cancelled") << int(WaitQueueStatus::cancelled) << false;
        QTest::newRow("expired") << int(WaitQueueStatus::expired) << false;
        // A claimed status can be the result of this computer's own request whose reply was lost,
        // so the record must outlive the entry. Cancelled and expired prove that no seat came of
        // it.
        QTest::newRow("claimed may be ours") << int(WaitQueueStatus::claimed) << true;
    }

    void aReservationEndedWithoutASeatSettlesItsClaimRecord()
    {
        QFETCH(int, status);
        QFETCH(bool, recordStays);
        WaitQueueEntry entry;
        entry.token = u"wq_0123456789abcdef"_qs;
        entry.status = WaitQueueStatus::offered;
        entry.revision = 3;
        entry.serverTime = QDateTime::currentDateTimeUtc();
        entry.offerExpiry = entry.serverTime.addSecs(300);
        entry.pollDelaySeconds = 300;
        m_queue->enterWaitQueue(entry);
        QVERIFY(saveQueueClaimRecord(*m_queue, entry, *claimSession()));

        WaitQueueEntry ended = entry;
        ended.status = WaitQueueStatus(status);
        // Raised from 3 to 4, as the service would do on a change of status; a lower revision
        // would be dropped unread.
        ended.revision = 4;
        m_queue->applyQueuePoll(ended, m_queue->generation());
        QVERIFY(!m_queue->hasEntry());
        QCOMPARE(readQueueClaimArtifact(m_port->recoveryStore()).status ==
                     PendingWaitQueueClaimArtifactStatus::valid,
                 recordStays);
        QCOMPARE(m_queue->claimState().record.has_value(), recordStays);
    }

    void clearingAnotherRequestsRecordLeavesIt()
    {
        const WaitQueueEntry entry = offeredEntry();
        QVERIFY(saveQueueClaimRecord(*m_queue, entry, *claimSession()));
        // This second session has a different request key. Clearing reports success all the same,
        // but the record of the first request has to stay valid on disk.
        QVERIFY(clearQueueClaimRecord(*m_queue, *claimSession()));
        QCOMPARE(readQueueClaimArtifact(m_port->recoveryStore()).status,
                 PendingWaitQueueClaimArtifactStatus::valid);
    }
};

// Runs on a core application without a GUI; its event loop drives the polls, countdown ticks and
// replies that the waits above depend on.
QTEST_GUILESS_MAIN(TestWaitQueue)
#include "tst_waitqueue.moc"
