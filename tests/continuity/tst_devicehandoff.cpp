#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/timings.h"
#include "continuity/devicehandoff.h"
#include "continuity/handoffhost.h"
#include "continuity/handoffresumetarget.h"
#include "continuity/releaseack.h"
#include "ledger/sessioneventledger.h"
#include "seat/seatheartbeat.h"
#include "seat/seatstart.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "standinhandoffdesk.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

const QString member = u"demo1234"_qs;
const QString computerA = u"device-A-0123456789abcdefghijklmnopqr"_qs;
const QString computerB = u"device-B-0123456789abcdefghijklmnopqr"_qs;
const QString wrongCodeToast = u"인증번호가 일치하지 않습니다. 다시 확인해 주세요."_qs;

// Computer B's controller and window as the take-over sees them. The dialogs answer
// from scripts, and the code dialog can look at the disk when it opens.
class FakeHandoffHost : public HandoffHost
{
public:
    // Holds the recovery store and the flag for an unsettled other computer. It needs useStore()
    // before a check, which init does with a folder of the test's own.
    Continuity state;
    QString device = computerB;
    bool confirms = true;
    // Called once for each code dialog. It must be set before a check gets that far, because
    // calling an empty std::function throws; init sets a default.
    std::function<std::optional<QString>()> typeCode;
    QStringList toasts;
    QStringList confirmations;
    int codeDialogs = 0;
    // Collects the opening text and the later updates in the order they come, so index 0 is the
    // opening text and index 1 the first update.
    QStringList waitTexts;
    bool waitOpen = false;
    bool cancelWait = false;

    bool isMounted() const override { return true; }
    bool isLoggedInAs(const QString &memberId) const override { return memberId == member; }
    QString loginPassword() const override { return u"demo5678"_qs; }
    QString deviceId() const override { return device; }
    Continuity &continuity() override { return state; }
    void showToast(const QString &text, std::chrono::milliseconds) override { toasts.append(text); }
    QCoro::Task<bool> confirmHandoff(QString text) override
    {
        confirmations.append(text);
        co_return confirms;
    }
    QCoro::Task<std::optional<QString>> askHandoffOtp(QDateTime, QString) override
    {
        // Counted before typeCode runs, so a script can ask which dialog it is answering; the
        // first one sees 1.
        ++codeDialogs;
        co_return typeCode();
    }
    void openReleaseWait(const QString &text) override
    {
        waitOpen = true;
        waitTexts.append(text);
    }
    void setReleaseWaitText(const QString &text) override { waitTexts.append(text); }
    void closeReleaseWait() override { waitOpen = false; }
    bool releaseWaitCancelled() const override { return cancelWait; }
};

// Stands in for the part that resumes the seat. Saving and resuming are recorded apart, so a test
// can tell a take-over that got no proof from one that went through to the end.
class FakeResumeTarget : public HandoffResumeTarget
{
public:
    std::optional<ParkedSessionTicket> saved;
    std::optional<ParkedSessionTicket> resumed;
    QString statusText;

    void saveHandedOverTicket(ServiceSession &session, const ParkedSessionTicket &ticket) override
    {
        // The session gets the same owner token and generation as the ticket, so the two cannot
        // disagree about who owns the seat.
        session.ownerToken = ticket.ownerToken;
        session.ownerGeneration = ticket.ownerGeneration;
        saved = ticket;
    }
    void resumeHandedOverSeat(const ParkedSessionTicket &ticket, const QString &text) override
    {
        resumed = ticket;
        statusText = text;
    }
};

} // namespace

class TestDeviceHandoff : public QObject
{
    Q_OBJECT

    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<test::StandinFixture> m_service;
    // Built anew on each test's service, so it must not be used once cleanup has reset that
    // service.
    StandinHandoffDesk *m_desk = nullptr;
    std::shared_ptr<ServiceSession> m_a;
    std::unique_ptr<FakeHandoffHost> m_host;
    std::unique_ptr<FakeResumeTarget> m_target;
    std::unique_ptr<DeviceHandoff> m_handoff;

    const RecoveryStore &store() { return m_host->state.store(); }

    // True covers both a resumed seat and a take-over that stopped on the way, so the tests also
    // look at the target, the store or the toasts to tell them apart.
    bool check() { return test::waitForTask(m_handoff->checkHandoffAfterLogin(member)); }

    // Computer A closes its stream and says so whenever the service asks.
    void acknowledgeOnA(const QJsonObject &message)
    {
        // The command id sits directly in data, while the handoff id and the generation are one
        // level deeper, in params.
        const QJsonObject data = message.value(u"data").toObject();
        const QJsonObject params = data.value(u"params").toObject();
        // The ids and the generation are sent back as they came in the command, so the
        // acknowledgement belongs to that very request.
        QCoro::Task<bool> ack = sendReleaseAck(
            m_a, data.value(u"command_id").toString(), params.value(u"handoff_id").toString(),
            qint64(params.value(u"owner_generation").toDouble()), true);
        // This runs from a timer callback that cannot await, so the task is handed over to finish
        // by itself.
        runDetached(std::move(ack), lcContinuity, "release acknowledgement in a test");
    }

    void typeTheSentCode()
    {
        // The code is looked up when the dialog asks for it. At the time of this call no code has
        // been sent yet.
        m_host->typeCode = [this] {
            return m_desk->lastCode(member);
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::waitForTask(getClientMacAddress());
        SessionEventLedger::instance()->setLogFolder(QString());
    }

    void init()
    {
        // The scope opens before the first change to timings() and cleanup closes it last, so
        // shortened times last for one test.
        m_timings.emplace();
        timings().handoffReleasePoll = 40ms;
        m_folder = std::make_unique<QTemporaryDir>();
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_desk = new StandinHandoffDesk(*m_service);
        // Computer A hears the command on a later turn, as over a socket.
        m_desk->setReleasePush([this](const QString &, const QJsonObject &message) {
            // The message is captured by value because the caller's reference may be gone on the
            // later turn. With the service as context object, a call still pending when the
            // service is destroyed is dropped.
            QTimer::singleShot(0, m_service.get(), [this, message] { acknowledgeOnA(message); });
        });
        m_a =
            std::make_shared<ServiceSession>(initServiceSession(member, u"demo5678"_qs, computerA));
        // Computer A must hold the seat before a check runs. This makes it the owner at generation
        // 1 and gives the session the key that the tests read from m_a.
        QVERIFY(test::waitForTask(sendSeatStart(m_a, std::nullopt, QString())).ok);
        m_host = std::make_unique<FakeHandoffHost>();
        // The records go to a new temporary folder, so a test cannot find what an earlier one
        // left.
        m_host->state.useStore(RecoveryStore(m_folder->path()));
        m_target = std::make_unique<FakeResumeTarget>();
        m_handoff = std::make_unique<DeviceHandoff>(*m_host, *m_target);
        typeTheSentCode();
    }

    void cleanup()
    {
        // The handoff holds references to the host and the target and goes first. The next init
        // replaces those two objects, when nothing refers to them any more.
        m_handoff.reset();
        m_service.reset();
        m_timings.reset();
    }

    void aTakeOverEndsAsAParkedTicketThatResumes()
    {
        QVERIFY(check());
        QVERIFY(m_target->resumed);
        const ParkedSessionTicket &ticket = *m_target->resumed;
        QCOMPARE(ticket.state, ParkedSessionTicketState::parked);
        QCOMPARE(ticket.sessionKey, *m_a->sessionKey);
        // The ticket is tied to the service's own request: its intent id is the handoff id, and
        // its resume token is the one the service has on that handoff.
        QCOMPARE(ticket.intentId, m_desk->handoffs().constLast().handoffId);
        QCOMPARE(ticket.resumeToken, m_desk->handoffs().constLast().resumeToken);
        // A started the seat at generation 1 and the move raised it by one, which makes A's proof
        // outdated.
        QCOMPARE(ticket.ownerGeneration, 2);
        QCOMPARE(ticket.deviceId, computerB);
        QVERIFY(ticket.resumeEventKey.isEmpty());
        QCOMPARE(m_target->statusText,
                 u"다른 컴퓨터에서 사용하던 동일 원격 PC를 안전하게 이어갑니다."_qs);
        // A completed take-over leaves nothing to repeat, neither on disk nor in memory, and lifts
        // the block on new seats.
        QCOMPARE(readHandoffArtifact(store()).status, PendingSessionHandoffArtifactStatus::absent);
        QVERIFY(!m_handoff->handoffRecord());
        QVERIFY(!m_host->state.state().otherComputerStateUnsettled);
        QVERIFY(m_host->confirmations.constFirst().contains(u"데모 · 127.0.0.1\n"_qs));
        // The seat went on billing on the service the whole time.
        QVERIFY(m_service->requestsOf(u"end"_qs).isEmpty());
        QVERIFY(!billingRecord(m_service->state(), *m_a->sessionKey)->ended);
        // The service must agree with the ticket about the new owner, or B's later requests would
        // be turned down.
        QCOMPARE(m_desk->owner(*m_a->sessionKey).deviceId, computerB);
    }

    // Once the seat has moved, the computer that let it go cannot have its stream back:
    // its reopen check hears that the seat moved, while the new owner's proof passes.
    void theFormerOwnerCannotReopenAMovedSeat()
    {
        QVERIFY(check());
        QVERIFY(m_target->resumed);
        const ParkedSessionTicket &ticket = *m_target->resumed;
        // m_a still has the token and generation from before the move, which is what the former
        // computer would send.
        const ReopenCheckAnswer former = test::waitForTask(sendReopenHeartbeat(m_a));
        // The answer says ended to the former owner alone: the seat's billing record is still
        // open, as the last check of this test shows.
        QVERIFY(former.heartbeat.ended);
        QVERIFY(!former.launchOptions);

        // Built from the ticket and the login alone, so a passing heartbeat shows that the ticket
        // carries the full owner proof.
        auto owner = std::make_shared<ServiceSession>(
            restoreServiceSession(member, u"demo5678"_qs, ticket.sessionKey, computerB,
                                  ticket.ownerGeneration, ticket.ownerToken));
        QVERIFY(!test::waitForTask(sendHeartbeat(owner)).ended);
        QVERIFY(!billingRecord(m_service->state(), *m_a->sessionKey)->ended);
    }

    // The parked-session check removes the record a completed take-over left behind, and
    // only that one.
    void onlyTheRecordOfTheTicketsTakeOverIsRemoved_data()
    {
        QTest::addColumn<QString>("differs");
        QTest::addColumn<bool>("removed");
        QTest::newRow("the take-over that left the ticket") << QString() << true;
        QTest::newRow("another request") << u"request"_qs << false;
        QTest::newRow("another owner token") << u"owner"_qs << false;
        QTest::newRow("another member") << u"member"_qs << false;
    }

    void onlyTheRecordOfTheTicketsTakeOverIsRemoved()
    {
        QFETCH(QString, differs);
        QFETCH(bool, removed);
        // The fields are filled by position and several share a type, so the order here must
        // follow the struct or two values would swap without an error.
        const PendingHandoffRecord record{member,
                                          u"kavnir"_qs,
                                          computerB,
                                          newOwnerToken(),
                                          newOwnerToken(),
                                          newEventKey(),
                                          newEventKey(),
                                          u"0f0e0d0c-0b0a-0908-0706-050403020100"_qs,
                                          QDateTime::currentDateTimeUtc().addSecs(300)};
        saveHandoffRecord(store(), record);
        ParkedSessionTicket ticket;
        ticket.userId = differs == u"member" ? u"other1234"_qs : member;
        // Each false row changes a single field and leaves the others matching. The other request
        // id differs just in its last digit, ending in 101 instead of 100.
        ticket.intentId =
            differs == u"request" ? u"0f0e0d0c-0b0a-0908-0706-050403020101"_qs : record.requestId;
        ticket.deviceId = computerB;
        ticket.resumeToken = record.resumeToken;
        ticket.ownerToken = differs == u"owner" ? newOwnerToken() : record.ownerToken;
        m_handoff->cleanUpCompletedHandoff(ticket);
        // A mismatch must leave the record readable, since it may belong to a take-over that is
        // still unfinished.
        QCOMPARE(readHandoffArtifact(store()).status,
                 removed ? PendingSessionHandoffArtifactStatus::absent
                         : PendingSessionHandoffArtifactStatus::valid);
    }

    void aWrongCodeKeepsANewVerifyKeyOnDisk()
    {
        QStringList verifyKeysOnDisk;
        m_host->typeCode = [this, &verifyKeysOnDisk]() -> std::optional<QString> {
            // Read while the dialog is open, so this is the key on disk before the typed code is
            // sent.
            verifyKeysOnDisk.append(readHandoffArtifact(store()).record->verifyRequestKey);
            const QString code = *m_desk->lastCode(member);
            // The first answer is made wrong for certain: 000000, or 111111 if the real code
            // happens to be 000000. The second dialog gets the real code.
            if (m_host->codeDialogs == 1)
                return code == u"000000" ? u"111111"_qs : u"000000"_qs;
            return code;
        };
        QVERIFY(check());
        QCOMPARE(m_host->codeDialogs, 2);
        QVERIFY(m_host->toasts.contains(wrongCodeToast));
        QCOMPARE(verifyKeysOnDisk.size(), 2);
        QVERIFY(verifyKeysOnDisk.at(0) != verifyKeysOnDisk.at(1));
        const QList<StandinRequest> verifies = m_service->requestsOf(u"handoff_verify"_qs);
        QCOMPARE(verifies.size(), 2);
        // The second request uses the key that was on disk before its dialog was answered. If the
        // program stopped in between, the stored key would still match the request that went out.
        QCOMPARE(verifies.at(1).value(u"request_key"_qs), verifyKeysOnDisk.at(1));
        QVERIFY(m_target->resumed);
    }

    void probeAnswers_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("stops");
        QTest::addColumn<bool>("unsettled");
        // The refusal is compared without regard to case or surrounding spaces, so this spelling
        // still means that there is no seat to take over and the login goes on.
        QTest::newRow("nothing to take over, lower case and a space")
            << u"no_transferable_session "_qs << false << false;
        QTest::newRow("session ended") << u"SESSION_ENDED"_qs << false << false;
        // A code the launcher does not know leaves open whether a seat is running elsewhere. The
        // login stops and the state counts as unsettled.
        QTest::newRow("any other code blocks new seats") << u"HANDOFF_DISABLED"_qs << true << true;
    }

    void probeAnswers()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, stops);
        QFETCH(bool, unsettled);
        m_service->state().refuseNext(u"handoff_probe"_qs, refusal);
        QCOMPARE(check(), stops);
        QCOMPARE(m_host->state.state().otherComputerStateUnsettled, unsettled);
        // A refused probe ends the matter before the user is asked anything and before a begin
        // request goes out.
        QVERIFY(m_host->confirmations.isEmpty());
        QVERIFY(m_service->requestsOf(u"handoff_begin"_qs).isEmpty());
    }

    void aMissingDeviceIdBlocksWithoutARequest()
    {
        // Without a device id the service could not tell the two computers apart, so the check
        // stops before its first request and blocks new seats.
        m_host->device.clear();
        QVERIFY(check());
        QVERIFY(m_service->requestsOf(u"handoff_probe"_qs).isEmpty());
        QVERIFY(m_host->state.state().otherComputerStateUnsettled);
        QCOMPARE(
            m_host->toasts,
            QStringList{u"이 컴퓨터의 보안 장치표를 준비하지 못했습니다.\n확인 전에는 새 좌석을 "
                        u"배정하지 않습니다."_qs});
    }

    void aReadyStatusWithGenerationZeroIsNotApplied()
    {
        const QString sessionKey = *m_a->sessionKey;
        // Replaces the status answer with one that looks complete, ready and claimed for the right
        // seat, except for the generation. After a real move it would be 2.
        m_service->setSessionHandler(
            u"handoff_status"_qs,
            [sessionKey](StandinService &, const StandinRequest &, StandinMember &) {
                return QJsonObject{{u"ok"_qs, true},
                                   {u"ready"_qs, true},
                                   {u"state"_qs, u"claimed"_qs},
                                   {u"session_key"_qs, sessionKey},
                                   {u"client_owner_generation"_qs, 0}};
            });
        QVERIFY(check());
        QVERIFY(!m_target->saved);
        QVERIFY(m_host->toasts.constLast().startsWith(
            u"서버의 새 장치 소유권 증명이 아직 완전하지 않습니다."_qs));
        // The record stays, so a later login can ask about the same request again.
        QCOMPARE(readHandoffArtifact(store()).status, PendingSessionHandoffArtifactStatus::valid);
    }

    // A begin answer this computer cannot trust keeps the record without a request id;
    // the next login repeats the very same begin.
    void aShortHandoffIdRepeatsTheSameBeginNextTime()
    {
        m_service->setSessionHandler(
            u"handoff_begin"_qs, [](StandinService &, const StandinRequest &, StandinMember &) {
                // The last group has 11 digits where a UUID has 12, so the id is refused although
                // the answer says ok.
                return QJsonObject{{u"ok"_qs, true},
                                   {u"handoff_id"_qs, u"0f0e0d0c-0b0a-0908-0706-05040302010"_qs}};
            });
        QVERIFY(check());
        const HandoffArtifactRead kept = readHandoffArtifact(store());
        QVERIFY(kept.record);
        QVERIFY(kept.record->requestId.isEmpty());
        QVERIFY(check());
        const QList<StandinRequest> begins = m_service->requestsOf(u"handoff_begin"_qs);
        QCOMPARE(begins.size(), 2);
        // With the same key on both requests the service can recognise the second as a repeat. A
        // new key would ask for a second handoff.
        QCOMPARE(begins.at(1).value(u"request_key"_qs), begins.at(0).value(u"request_key"_qs));
        QCOMPARE(begins.at(1).value(u"request_key"_qs), kept.record->beginRequestKey);
    }

    // Nothing is forced when the other computer never answers: the wait ends at its
    // limit, the record stays, and the dialog counted down on the way.
    void anUnansweredReleaseKeepsTheRecord()
    {
        // Set after init, so these values replace the short ones for this test. The limit leaves
        // time for several polls at 400 ms and for the countdown to change.
        timings().handoffReleaseWaitLimit = 2500ms;
        timings().handoffReleasePoll = 400ms;
        // With an empty callback the release command reaches nobody, so no acknowledgement comes.
        m_desk->setReleasePush({});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(check());
        // The wait should last about 2500 ms; the bound leaves room for a slow machine and still
        // catches a wait that ignores its limit.
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(!m_host->waitOpen);
        QVERIFY(m_host->waitTexts.size() >= 2);
        QCOMPARE(m_host->waitTexts.constFirst(),
                 u"기존 컴퓨터에 안전 해제 명령을 전달했습니다."_qs);
        // From 2500 ms the first countdown says 2 seconds, so a part of a second is not rounded
        // up. The last text says 1, not 0.
        QVERIFY(m_host->waitTexts.at(1).endsWith(u"최대 2초 동안 기다립니다."_qs));
        QVERIFY(m_host->waitTexts.constLast().endsWith(u"최대 1초 동안 기다립니다."_qs));
        QVERIFY(m_host->toasts.constLast().startsWith(
            u"기존 컴퓨터의 안전 해제 확인을 중단했습니다."_qs));
        QCOMPARE(readHandoffArtifact(store()).status, PendingSessionHandoffArtifactStatus::valid);
        QVERIFY(!m_target->saved);
        // Generation 1 means that the seat is still A's: running out of time must not move it.
        QCOMPARE(m_desk->owner(*m_a->sessionKey).generation, 1);
    }

    void aWrongCodeFiveTimesEndsTheRequest()
    {
        m_host->typeCode = [this]() -> std::optional<QString> {
            // Looks at the current code for each dialog, so the answer stays wrong even if a new
            // code was sent in between.
            return *m_desk->lastCode(member) == u"000000" ? u"111111"_qs : u"000000"_qs;
        };
        QVERIFY(check());
        QCOMPARE(m_host->codeDialogs, 5);
        // The fifth wrong code removes the record, unlike a release that times out, so the next
        // login begins a new request. New seats stay blocked, because A may still hold the seat.
        QCOMPARE(readHandoffArtifact(store()).status, PendingSessionHandoffArtifactStatus::absent);
        QVERIFY(m_host->state.state().otherComputerStateUnsettled);
    }
};

QTEST_GUILESS_MAIN(TestDeviceHandoff)
#include "tst_devicehandoff.moc"
