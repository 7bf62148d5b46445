#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/sleep.h"
#include "continuity/handoffoperations.h"
#include "continuity/transferrelease.h"
#include "continuity/transferreleasehost.h"
#include "ledger/sessioneventledger.h"
#include "seat/seatstart.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "standinhandoffdesk.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// The two ids differ in one letter, which is enough for the owner checks to tell the computers
// apart.
const QString computerA = u"device-A-0123456789abcdefghijklmnopqr"_qs;
const QString computerB = u"device-B-0123456789abcdefghijklmnopqr"_qs;
const QString releasedToast = u"원격 접속을 다른 컴퓨터로 안전하게 이전했습니다."_qs;
const QString notClosedToast = u"다른 컴퓨터로 이전하기 위해 원격 화면을 닫지 못했습니다."_qs;

// Computer A's seat session and shell as the release sees them; the connector is a
// flag that a stop clears on a later turn, as a real process exit would.
class FakeReleaseHost : public TransferReleaseHost
{
public:
    // The seat session A holds at the moment. It is null once the release has let the seat go, and
    // tests read it to see whether that happened.
    std::shared_ptr<ServiceSession> current;
    bool serverEnded = false;
    bool stopExpected = false;
    bool engineRunning = true;
    bool stopSucceeds = true;
    bool remoteScreenClosed = false;
    int stops = 0;
    int timerCancels = 0;
    int heartbeatRestarts = 0;
    int socketCloses = 0;
    int lobbyShown = 0;
    int clockResets = 0;
    // How many acknowledgements had reached the service when each stop completed.
    QList<qsizetype> acksAtStop;
    // Must be set before a stop runs, because calling an empty std::function throws. init() points
    // it at the requests the service has received.
    std::function<qsizetype()> ackCount;
    QStringList toasts;
    QStringList failureReports;

    // Compares addresses, not contents, so a copy with the same fields counts as another session.
    // The "stale" row depends on this.
    bool isCurrentSession(const ServiceSession &session) const override
    {
        return current.get() == &session;
    }
    bool hasSessionEnded(const ServiceSession &) const override { return serverEnded; }
    bool engineStopExpected() const override { return stopExpected; }
    void setEngineStopExpected(bool expected) override { stopExpected = expected; }
    bool isEngineRunning() const override { return engineRunning; }
    bool isMounted() const override { return true; }
    bool isExiting() const override { return false; }
    void cancelWatchdogAndHeartbeatTimers() override { ++timerCancels; }
    // Suspends before it changes anything, which leaves a window in which a repeated command can
    // arrive. The acknowledgements are counted after the wait, so the list shows what the service
    // knew when the stop completed. With stopSucceeds false the attempt is counted but the engine
    // goes on running.
    QCoro::Task<bool> stopEngineProcess() override
    {
        co_await sleepAtLeast(20ms);
        ++stops;
        acksAtStop.append(ackCount());
        if (stopSucceeds)
            engineRunning = false;
        co_return stopSucceeds;
    }
    void startHeartbeatAndControlSocket(std::shared_ptr<ServiceSession>) override
    {
        ++heartbeatRestarts;
    }
    void closeControlSocket() override { ++socketCloses; }
    void dropCurrentSession() override { current.reset(); }
    void setRemoteScreenClosed(bool closed) override { remoteScreenClosed = closed; }
    void resetRemainingTimeClock() override { ++clockResets; }
    void showLobbyInFront() override { ++lobbyShown; }
    void showToast(const QString &text, std::chrono::milliseconds) override { toasts.append(text); }
    // Only the title is kept, and that is what the tests compare.
    void reportSessionEndFailure(const QString &title, const QString &) override
    {
        failureReports.append(title);
    }
};

// Picks the command out of a pushed message. Ids are put in lower case, so later comparisons do
// not hinge on case. Missing ids become empty strings, and a missing or non-numeric generation
// becomes -1.
TransferReleaseCommand commandOf(const QJsonObject &message)
{
    const QJsonObject data = message.value(u"data").toObject();
    const QJsonObject params = data.value(u"params").toObject();
    return TransferReleaseCommand{data.value(u"command_id").toString().toLower(),
                                  params.value(u"handoff_id").toString().toLower(),
                                  qint64(params.value(u"owner_generation").toDouble(-1))};
}

} // namespace

class TestTransferRelease : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::StandinFixture> m_service;
    StandinHandoffDesk *m_desk = nullptr;
    std::unique_ptr<FakeReleaseHost> m_host;
    std::unique_ptr<TransferRelease> m_release;
    std::shared_ptr<ServiceSession> m_b;
    QString m_handoffId;
    // The ledger is shared by the whole process and still holds entries from earlier tests, so
    // only entries with a higher sequence number belong to the current one.
    qint64 m_ledgerStart = 0;

    QList<StandinRequest> acks() const { return m_service->requestsOf(u"handoff_release_ack"_qs); }

    // Counts this test's entries with one title. If m_ledgerStart is 12 and the ledger holds 11,
    // 13 and 14, only 13 and 14 are looked at.
    int ledgerCount(const QString &title) const
    {
        int count = 0;
        for (const SessionEvent &event : ledgerEntries())
            count += event.sequence > m_ledgerStart && event.title == title ? 1 : 0;
        return count;
    }

    // Counts by category whatever the title, so a result of 0 shows that the release logged
    // nothing at all.
    int transferLedgerEntries() const
    {
        int count = 0;
        for (const SessionEvent &event : ledgerEntries())
            count += event.sequence > m_ledgerStart && event.category == u"SESSION_TRANSFER";
        return count;
    }

    // Stands in for computer A's control socket: every pushed command goes to the
    // release as the socket's command handler would hand it over.
    void deliver(const QJsonObject &message)
    {
        // The release is not awaited here, so takeOverFromB() can return while the engine is still
        // stopping. Tests therefore wait with the QTRY macros before they look at the results.
        QCoro::Task<> handling =
            m_release->handleTransferRelease(m_host->current, commandOf(message));
        runDetached(std::move(handling), lcContinuity, "transfer release in a test");
    }

    // Computer B asks for the seat and types the code the service sent.
    HandoffStatusResult takeOverFromB()
    {
        m_b = std::make_shared<ServiceSession>(initServiceSession(
            u"demo1234"_qs, u"demo5678"_qs, computerB, 0, 11, 7, newOwnerToken()));
        // The same resume token goes into begin and verify, while each of the two calls gets an
        // event key of its own.
        const QString resumeToken = newOwnerToken();
        const HandoffBeginResult begun =
            test::waitForTask(sendHandoffBegin(m_b, newEventKey(), resumeToken));
        // The empty result has no state, so a caller that compares the state fails there.
        if (!begun.ok)
            return {};
        m_handoffId = begun.handoffId;
        const std::optional<QString> code = m_desk->lastCode(u"demo1234"_qs);
        return test::waitForTask(
            sendHandoffVerify(m_b, {m_handoffId, code.value_or(QString()), newEventKey(),
                                    resumeToken, m_b->ownerToken}));
    }

    // Needs takeOverFromB() to have run, since that sets both the session and the handoff id used
    // here.
    HandoffStatusResult statusOnB()
    {
        return test::waitForTask(sendHandoffStatus(m_b, m_handoffId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::waitForTask(getClientMacAddress());
        SessionEventLedger::instance()->setLogFolder(QString());
    }

    // Order matters: the desk needs the service, and the release holds on to the host, so each is
    // made after what it depends on. A's seat is started last, which gives B something to take
    // over.
    void init()
    {
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_desk = new StandinHandoffDesk(*m_service);
        m_desk->setReleasePush(
            [this](const QString &, const QJsonObject &message) { deliver(message); });
        m_host = std::make_unique<FakeReleaseHost>();
        m_host->ackCount = [this] {
            return acks().size();
        };
        m_release = std::make_unique<TransferRelease>(*m_host);
        auto a = std::make_shared<ServiceSession>(
            initServiceSession(u"demo1234"_qs, u"demo5678"_qs, computerA));
        QVERIFY(test::waitForTask(sendSeatStart(a, std::nullopt, QString())).ok);
        m_host->current = a;
        // Read after the seat start, so that entries written by the set-up are not counted as the
        // test's own.
        m_ledgerStart = test::lastLedgerSequence();
    }

    // Takes things down in the reverse order: the release uses the host, and the host's ackCount
    // reads from the service.
    void cleanup()
    {
        m_release.reset();
        m_host.reset();
        m_service.reset();
    }

    void aConfirmedReleaseMovesTheSeatAndNeverEndsIt()
    {
        // Copied now because a confirmed release drops the session that holds it.
        const QString sessionKey = *m_host->current->sessionKey;
        QCOMPARE(takeOverFromB().state, u"awaiting_release_ack"_qs);
        // Verifying the code does not yet move the seat; the owner generation goes from 1 to 2
        // only after A's acknowledgement, as the last check shows.
        QCOMPARE(m_desk->owner(sessionKey).generation, 1);

        // Showing the lobby is the sign that the release has gone through. The checks after it do
        // not wait, so what they look at must be done by then.
        QTRY_COMPARE(m_host->lobbyShown, 1);
        QCOMPARE(m_host->stops, 1);
        // The connector had exited before the service heard "applied".
        QCOMPARE(m_host->acksAtStop, QList<qsizetype>{0});
        QCOMPARE(acks().size(), 1);
        QCOMPARE(acks().at(0).value(u"ack_state"_qs), u"applied"_qs);
        QCOMPARE(acks().at(0).value(u"handoff_owner_generation"_qs), u"1"_qs);
        QVERIFY(!m_host->current);
        QCOMPARE(m_host->socketCloses, 1);
        QCOMPARE(m_host->clockResets, 1);
        QVERIFY(!m_host->stopExpected);
        QCOMPARE(m_host->toasts, QStringList{releasedToast});
        QCOMPARE(ledgerCount(u"이 컴퓨터의 스트림 해제 완료"_qs), 1);

        // A transfer must not send "end": the seat goes on under its new owner and its billing
        // record stays open.
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
        const auto billing = billingRecord(m_service->state(), sessionKey);
        QVERIFY(billing && !billing->ended);
        QCOMPARE(m_desk->owner(sessionKey).deviceId, computerB);
        const HandoffStatusResult claimed = statusOnB();
        QVERIFY(claimed.ready);
        QCOMPARE(claimed.sessionKey, sessionKey);
        QCOMPARE(claimed.ownerGeneration, 2);
    }

    // The seat is not B's until A has acknowledged.
    void theSeatWaitsForTheAcknowledgement()
    {
        // With no push, A never hears of the command and so cannot acknowledge it.
        m_desk->setReleasePush({});
        QCOMPARE(takeOverFromB().state, u"awaiting_release_ack"_qs);
        const HandoffStatusResult waiting = statusOnB();
        QVERIFY(!waiting.ready);
        QCOMPARE(waiting.state, u"awaiting_release_ack"_qs);
        // B does not learn the session key before the seat is its own.
        QVERIFY(waiting.sessionKey.isEmpty());
        QCOMPARE(m_desk->owner(*m_host->current->sessionKey).generation, 1);
    }

    void aDuplicateStopsTheEngineOnce_data()
    {
        QTest::addColumn<bool>("firstConfirmed");
        QTest::newRow("repeat while the first is running") << true;
        QTest::newRow("repeat after an unconfirmed first") << false;
    }

    // Either way the service gets two acknowledgements with the same command id while the engine
    // is stopped once. In the first row the repeat arrives during the first stop. In the second
    // row the service refuses the first acknowledgement, so the repeat finds the engine already
    // stopped and only has to acknowledge again.
    void aDuplicateStopsTheEngineOnce()
    {
        QFETCH(bool, firstConfirmed);
        if (!firstConfirmed)
            m_service->state().refuseNext(u"handoff_release_ack"_qs, u"TRY_LATER"_qs);
        takeOverFromB();
        if (firstConfirmed) {
            m_desk->pushLastReleaseAgain();
        } else {
            // Waits until the first attempt has given up, or the repeat would fall into the case
            // of the other row. An unconfirmed release keeps the session, closes the picture and
            // starts the heartbeat again.
            QTRY_COMPARE(m_host->failureReports, QStringList{u"다른 컴퓨터 이어하기 확인 지연"_qs});
            QVERIFY(m_host->remoteScreenClosed);
            QCOMPARE(m_host->heartbeatRestarts, 1);
            QVERIFY(m_host->current);
            m_desk->pushLastReleaseAgain();
        }
        QTRY_COMPARE(acks().size(), 2);
        QTRY_COMPARE(m_host->lobbyShown, 1);
        QCOMPARE(m_host->stops, 1);
        // The shared id marks the second acknowledgement as belonging to the same command and not
        // to a new release.
        QCOMPARE(acks().at(0).value(u"command_id"_qs), acks().at(1).value(u"command_id"_qs));
        QCOMPARE(acks().at(1).value(u"ack_state"_qs), u"applied"_qs);
        QVERIFY(!m_host->current);
        QVERIFY(statusOnB().ready);
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
    }

    // After an unconfirmed release the member may open the picture again; a repeat of
    // the command must not then tell the service the stream is closed.
    void aRepeatAfterAReopenIsNotReportedAsReleased()
    {
        m_service->state().refuseNext(u"handoff_release_ack"_qs, u"TRY_LATER"_qs);
        takeOverFromB();
        QTRY_VERIFY(m_host->remoteScreenClosed);
        // Set by hand to play the member opening the picture again; both flags have to change for
        // the host to look reopened.
        m_host->engineRunning = true; // reopened
        m_host->remoteScreenClosed = false;
        m_desk->pushLastReleaseAgain();
        QTRY_COMPARE(acks().size(), 2);
        QCOMPARE(acks().at(1).value(u"ack_state"_qs), u"failed"_qs);
        // Longer than the 20 ms a stop takes in the fake host, so a wrongly started second stop
        // would have finished and been counted.
        QTest::qWait(50);
        QCOMPARE(m_host->stops, 1);
        QCOMPARE(m_host->lobbyShown, 0);
        QVERIFY(m_host->current);
        QVERIFY(!statusOnB().ready);
    }

    // The release says so while it stops the stream and waits for the service; a
    // picture that was opened again all the same is stopped before the seat is let go.
    void aPictureOpenedWhileTheServiceAnswersIsStoppedFirst()
    {
        // Holds back the first acknowledgement's answer for a second, which leaves time to open
        // the picture again between the stop and the service's reply.
        StandinFault slow;
        slow.delay = 1000ms;
        slow.times = 1;
        m_service->setFault(u"api_session.php:handoff_release_ack"_qs, slow);
        QVERIFY(!m_release->isReleaseRunning());
        takeOverFromB();
        // The first stop is done and the answer is still on its way, so the release has to count
        // as running here.
        QTRY_COMPARE(m_host->stops, 1);
        QVERIFY(m_release->isReleaseRunning());
        m_host->engineRunning = true; // the picture is open again

        // The wait has to cover the one-second delay and the second stop that follows it.
        QTRY_COMPARE_WITH_TIMEOUT(m_host->lobbyShown, 1, 5000);
        QCOMPARE(m_host->stops, 2);
        QVERIFY(!m_host->engineRunning);
        // The second stop came after the service's answer, before the session went.
        QCOMPARE(m_host->acksAtStop, (QList<qsizetype>{0, 1}));
        QVERIFY(!m_host->current);
        QVERIFY(!m_host->stopExpected);
        QVERIFY(!m_release->isReleaseRunning());
        QCOMPARE(acks().size(), 1);
        QCOMPARE(acks().at(0).value(u"ack_state"_qs), u"applied"_qs);
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
    }

    // When the picture cannot be closed, A must answer "failed" and keep its seat. The heartbeat
    // is started again, the expected-stop flag is taken back, and B is told that the release
    // failed.
    void anEngineThatDoesNotStopKeepsTheSession()
    {
        m_host->stopSucceeds = false;
        takeOverFromB();
        QTRY_COMPARE(m_host->toasts, QStringList{notClosedToast});
        QCOMPARE(acks().size(), 1);
        QCOMPARE(acks().at(0).value(u"ack_state"_qs), u"failed"_qs);
        QVERIFY(m_host->current);
        QVERIFY(!m_host->stopExpected);
        QCOMPARE(m_host->heartbeatRestarts, 1);
        QCOMPARE(m_host->lobbyShown, 0);
        const HandoffStatusResult status = statusOnB();
        QVERIFY(!status.ready);
        QCOMPARE(status.state, u"release_failed"_qs);
    }

    // Each row is a state in which the command must have no effect: no stop, no cancelled timers,
    // no acknowledgement and no ledger entry.
    void commandsNotOursAreIgnoredSilently_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("foreign owner generation") << u"generation"_qs;
        QTest::newRow("ended by the service") << u"ended"_qs;
        QTest::newRow("engine stop already expected") << u"stopping"_qs;
        QTest::newRow("not the current session") << u"stale"_qs;
    }

    void commandsNotOursAreIgnoredSilently()
    {
        QFETCH(QString, why);
        auto session = m_host->current;
        // The pushed command carries generation 1, so a session at generation 2 no longer matches
        // it.
        if (why == u"generation")
            session->ownerGeneration = 2;
        if (why == u"ended")
            m_host->serverEnded = true;
        if (why == u"stopping")
            m_host->stopExpected = true;
        // The copy has the same fields but another address, so the session passed in below is no
        // longer the current one.
        if (why == u"stale")
            m_host->current = std::make_shared<ServiceSession>(*session);
        // The command is handed over by the test itself, with the session it chose; deliver()
        // would pass whatever the host holds as current.
        m_desk->setReleasePush({});
        takeOverFromB();
        const TransferReleaseCommand command = commandOf(m_desk->pushedReleases().constLast());
        test::waitForTask(m_release->handleTransferRelease(session, command));
        QTest::qWait(50);
        QCOMPARE(m_host->stops, 0);
        QCOMPARE(m_host->timerCancels, 0);
        QVERIFY(acks().isEmpty());
        QCOMPARE(transferLedgerEntries(), 0);
        // An ignored command must not be remembered either, or a later delivery would be taken for
        // a repeat.
        QVERIFY(!m_release->hasEntry(command.commandId));
    }

    void aRepeatWithOtherContentsIsRefused()
    {
        m_desk->setReleasePush({});
        takeOverFromB();
        const TransferReleaseCommand command = commandOf(m_desk->pushedReleases().constLast());
        // Held separately because the first release drops the host's session, and the altered
        // repeat still has to name the same one.
        const auto session = m_host->current;
        test::waitForTask(m_release->handleTransferRelease(session, command));
        QCOMPARE(m_host->stops, 1);
        TransferReleaseCommand altered = command;
        // The command id stays the same and only the handoff id changes, so this is neither a true
        // repeat nor a new command. It must be logged once and cause no second stop or
        // acknowledgement.
        altered.handoffId = u"00000000-0000-0000-0000-000000000000"_qs;
        test::waitForTask(m_release->handleTransferRelease(session, altered));
        QCOMPARE(ledgerCount(u"장치 이전 재전송 명령 불일치 차단"_qs), 1);
        QCOMPARE(m_host->stops, 1);
        QCOMPARE(acks().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTransferRelease)
#include "tst_transferrelease.moc"
