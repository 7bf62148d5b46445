/*
 * Runs logoutMember against a fake shell and checks what it leaves in the member state, the form,
 * the countdown, the ledger and the recovery folder. With a live session the flow first has that
 * session ended, notes its key and deals with its parked record, and only then clears the member.
 * If the end is not confirmed or the record stands in the way, the member stays logged in and a
 * failure is reported. The helpers build the starting state and check the two results, logged out
 * in full or still logged in.
 */
#include "account/logoutflow.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/recoverystore.h"
#include "fakeloginshell.h"
#include "ledger/sessioneventledger.h"
#include "service/memberprofile.h"
#include "service/servicesession.h"
#include "testenvironment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;

namespace {

// Gives the state that a logout resets values other than those it resets to, such as view 1, 600
// minutes and mode 12, so that anything left behind shows up in verifyLoggedOut.
void logIn(FakeLoginShell &host)
{
    host.form.loggedIn = true;
    host.form.loginMessage = u"이전 메시지"_qs;
    host.viewIndex = 1;
    host.memberState.memberId = u"demo1234"_qs;
    host.memberState.displayName = u"데모회원"_qs;
    host.memberState.gameName = u"게임"_qs;
    host.memberState.remainingMinutes = 600;
    host.memberState.sessionPassword = u"demo5678"_qs;
    host.memberState.deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;
    MemberProfile profile;
    profile.memberId = u"demo1234"_qs;
    profile.customerName = u"데모회원"_qs;
    profile.remainingMinutes = 600;
    profile.allowedGameModes = {12};
    host.memberState.profile = profile;
}

std::shared_ptr<ServiceSession> liveSession()
{
    auto session = std::make_shared<ServiceSession>(
        initServiceSession(u"demo1234"_qs, u"demo5678"_qs, QString()));
    // The key is what ties a parked ticket to this session: tests give a ticket the same key or
    // another one.
    session->sessionKey = u"sk-live-1"_qs;
    return session;
}

// The launcher holds a parked ticket of `sessionKey` (a seat resumed from its park, not
// yet cleared) and its file lies in the recovery folder.
void holdTicket(FakeLoginShell &host, const QString &sessionKey)
{
    ParkedSessionTicket ticket;
    ticket.state = ParkedSessionTicketState::resuming;
    ticket.userId = u"demo1234"_qs;
    ticket.sessionKey = sessionKey;
    host.continuity.parkedTicket = ticket;
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY(QDir().mkpath(host.recoveryStore().folder()));
    QFile file(host.recoveryStore().parkedArtifactPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Marker text by which a test can tell that the file was left untouched. It reaches the disk
    // when the QFile is destroyed at the end of the helper, before the flow runs.
    file.write("record");
}

} // namespace

class TestLogoutFlow : public QObject
{
    Q_OBJECT

private:
    // Replaced before every test, which also deletes the previous test's folder, so no parked file
    // carries over.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The ledger is shared by all tests here and keeps its entries. This is its size before the
    // current test: with 12 old entries, entry() begins at index 12 and cannot find a request
    // logged by an earlier test.
    qsizetype m_ledgerStart = 0;

    std::optional<SessionEvent> entry(const QString &title) const
    {
        for (const SessionEvent &event : ledgerEntries().mid(m_ledgerStart)) {
            if (event.title == title)
                return event;
        }
        return std::nullopt;
    }

    // Besides the untouched member, this asks for a lowered logout flag and a countdown at 0, so a
    // logout that was held back leaves neither a busy shell nor a wait behind.
    void verifyStillLoggedIn(const FakeLoginShell &host)
    {
        QVERIFY(host.form.loggedIn);
        QCOMPARE(host.viewIndex, 1);
        QCOMPARE(host.memberState.memberId, u"demo1234"_qs);
        QCOMPARE(host.memberState.sessionPassword, u"demo5678"_qs);
        QCOMPARE(host.memberState.profile.customerName, u"데모회원"_qs);
        QVERIFY(!host.logoutInProgress);
        QCOMPARE(host.countdown.seconds(), 0);
    }

    void verifyLoggedOut(const FakeLoginShell &host)
    {
        QVERIFY(!host.form.loggedIn);
        QCOMPARE(host.form.loginMessage, QString());
        QCOMPARE(host.viewIndex, 0);
        QCOMPARE(host.memberState.memberId, QString());
        QCOMPARE(host.memberState.displayName, QString());
        QCOMPARE(host.memberState.gameName, QString());
        QCOMPARE(host.memberState.sessionPassword, QString());
        QCOMPARE(host.memberState.remainingMinutes, 0);
        // The device stays the same computer.
        QCOMPARE(host.memberState.deviceId, u"device-0123456789abcdefghijklmnopqrst"_qs);
        QCOMPARE(host.memberState.profile.memberId, QString());
        QCOMPARE(host.memberState.profile.customerName, QString());
        QCOMPARE(host.memberState.profile.remainingMinutes, 0);
        // The profile goes back to its defaults and is not simply emptied: the default mode list
        // holds 11, while logIn had put 12 there.
        QCOMPARE(host.memberState.profile.allowedGameModes, QList<int>{11});
        QCOMPARE(host.sessionViewsForgotten, 1);
        // A finished logout starts the countdown at 7. The value holds only until the first tick,
        // so this check has to follow the flow directly.
        QCOMPARE(host.countdown.seconds(), 7);
        // The flag goes up once and down once, in that order; an early exit that left it up would
        // give a list of one.
        QCOMPARE(host.logoutFlagChanges, (QList<bool>{true, false}));
        QVERIFY(!host.logoutInProgress);
    }

private Q_SLOTS:
    void initTestCase() { SessionEventLedger::instance()->setLogFolder(QString()); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_ledgerStart = ledgerEntries().size();
    }

    // With no session there is nothing to end: no end request goes out and no key is noted, yet
    // the viewer is closed and the member cleared as in any full logout.
    void withoutLiveSessionLogsOutInFull()
    {
        FakeLoginShell host(m_folder->path());
        logIn(host);
        test::waitForTask(logoutMember(&host.login));
        verifyLoggedOut(host);
        QCOMPARE(host.viewerClosedCount, 1);
        QVERIFY(host.endRequests.isEmpty());
        QVERIFY(host.lastEndedKeys.isEmpty());
        const auto requested = entry(u"로그아웃 요청"_qs);
        QVERIFY(requested);
        QCOMPARE(requested->category, u"AUTH"_qs);
        QCOMPARE(requested->level, SessionEventLevel::system);
        QCOMPARE(requested->detail, u"활성 원격 세션 없음"_qs);
    }

    void liveSessionIsEndedAndItsRecordRemoved()
    {
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.session = liveSession();
        const QString parked = host.recoveryStore().parkedArtifactPath();
        // The ticket has the same key as the live session, and this match is what allows the
        // logout to remove the file and drop the ticket.
        holdTicket(host, u"sk-live-1"_qs);

        test::waitForTask(logoutMember(&host.login));
        verifyLoggedOut(host);
        QCOMPARE(host.endRequests,
                 QStringList{u"로그아웃 버튼/고객이 접속기 로그아웃 버튼을 누름/normal"_qs});
        // The key of the ended session stays noted in the shell after the logout has cleared the
        // member.
        QCOMPARE(host.lastEndedKeys, (QList<std::optional<QString>>{u"sk-live-1"_qs}));
        QVERIFY(!QFile::exists(parked));
        QVERIFY(!host.continuity.parkedTicket);
        QCOMPARE(entry(u"로그아웃 요청"_qs)->detail, u"원격 세션 함께 종료"_qs);
    }

    // The ended session's ticket is the only parked record the logout removes: a file
    // the launcher could not read, or the ticket of another seat, may be a kept seat's
    // only key.
    void onlyTheEndedSessionsTicketGoes_data()
    {
        QTest::addColumn<QString>("ticketOf"); // empty: the launcher holds no ticket
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("loggedOut");
        // The shell neither holds a ticket nor has marked the file as unreadable, so the file does
        // not hold the logout back and is simply left where it is.
        QTest::newRow("a file the launcher never read") << QString() << false << true;
        // The same file, now marked as unreadable, stops the logout: it might belong to a seat
        // that is still kept.
        QTest::newRow("an unreadable file") << QString() << true << false;
        // The ticket's key, sk-other-2, does not match the ended sk-live-1, so both the file and
        // the member stay.
        QTest::newRow("another seat's ticket") << u"sk-other-2"_qs << false << false;
    }

    void onlyTheEndedSessionsTicketGoes()
    {
        QFETCH(QString, ticketOf);
        QFETCH(bool, unreadable);
        QFETCH(bool, loggedOut);
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.session = liveSession();
        // Called for the rows without a ticket too, because it also writes the file; the ticket is
        // then taken out of memory so that only the file remains.
        holdTicket(host, ticketOf);
        if (ticketOf.isEmpty())
            host.continuity.parkedTicket.reset();
        host.continuity.parkedArtifactUnreadable = unreadable;
        const QString parked = host.recoveryStore().parkedArtifactPath();

        test::waitForTask(logoutMember(&host.login));
        // In all three rows the bytes are unchanged and the session's key is noted as ended,
        // because the end comes before the question of the record.
        QFile file(parked);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("record"));
        QCOMPARE(host.lastEndedKeys, (QList<std::optional<QString>>{u"sk-live-1"_qs}));
        if (loggedOut) {
            verifyLoggedOut(host);
            QVERIFY(host.endFailureReports.isEmpty());
            return;
        }
        verifyStillLoggedIn(host);
        QCOMPARE(host.endFailureReports.size(), 1);
        QCOMPARE(host.endFailureReports[0].first, u"로그아웃 후 복구 정보 정리 필요"_qs);
    }

    void unconfirmedEndKeepsTheMember()
    {
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.session = liveSession();
        // The server does not confirm the end, so the session may still be running and the member
        // must keep the means to end it again.
        host.endConfirmed = false;
        test::waitForTask(logoutMember(&host.login));
        verifyStillLoggedIn(host);
        QCOMPARE(host.endFailureReports.size(), 1);
        QCOMPARE(host.endFailureReports[0].first, u"로그아웃 중 서버 종료 미확인"_qs);
        QCOMPARE(
            host.endFailureReports[0].second,
            u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있습니다.\n잠시 후 다시 종료를 시도해 주세요."_qs);
        // A key is noted as ended only after a confirmed end. When just the clean-up fails, as in
        // the next test, it is noted.
        QVERIFY(host.lastEndedKeys.isEmpty());
    }

    void failedCleanUpKeepsTheMember()
    {
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.session = liveSession();
        holdTicket(host, u"sk-live-1"_qs);
        // A folder where the record lies cannot be removed as a file.
        const QString parked = host.recoveryStore().parkedArtifactPath();
        // The file has to go first, since no folder can be made under a path where a file lies.
        // The inner folder keeps the outer one from being empty, so removing it as an empty folder
        // would fail as well.
        QVERIFY(QFile::remove(parked));
        QVERIFY(QDir().mkpath(parked + u"/inside"_qs));
        test::waitForTask(logoutMember(&host.login));
        verifyStillLoggedIn(host);
        QCOMPARE(host.endFailureReports.size(), 1);
        QCOMPARE(host.endFailureReports[0].first, u"로그아웃 후 복구 정보 정리 필요"_qs);
        QCOMPARE(host.lastEndedKeys, (QList<std::optional<QString>>{u"sk-live-1"_qs}));
    }

    // Either condition is enough to block: the first row is not idle, the second is idle but
    // exiting.
    void notIdleDoesNothing_data()
    {
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("exiting");
        QTest::newRow("something running") << false << false;
        QTest::newRow("exiting") << true << true;
    }

    void notIdleDoesNothing()
    {
        QFETCH(bool, idle);
        QFETCH(bool, exiting);
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.idleForLogout = idle;
        host.exiting = exiting;
        test::waitForTask(logoutMember(&host.login));
        verifyStillLoggedIn(host);
        // The flow has to turn back before its first effect: the flag is never raised, the viewer
        // stays open and no request reaches the ledger.
        QVERIFY(host.logoutFlagChanges.isEmpty());
        QCOMPARE(host.viewerClosedCount, 0);
        QVERIFY(!entry(u"로그아웃 요청"_qs));
    }

    void unmountedDuringTheEndOnlyClearsTheFlag()
    {
        FakeLoginShell host(m_folder->path());
        logIn(host);
        host.session = liveSession();
        // The shell is unmounted while the flow waits for the end. On its return the flow skips
        // the clearing and the countdown but still lowers the flag it had raised.
        host.unmountDuringEnd = true;
        test::waitForTask(logoutMember(&host.login));
        QVERIFY(host.form.loggedIn);
        QCOMPARE(host.logoutFlagChanges, (QList<bool>{true, false}));
        QCOMPARE(host.countdown.seconds(), 0);
    }

    void hostGoneDuringTheEndIsLeftAlone()
    {
        auto host = std::make_unique<FakeLoginShell>(m_folder->path());
        logIn(*host);
        host->session = liveSession();
        // The task starts running in this call and is kept in a variable, so the shell can be
        // destroyed while the flow is still waiting for the session to end.
        auto flow = logoutMember(&host->login);
        host.reset();
        // The member of a window that is gone is not touched: the flow finishes without
        // reaching into it (the sanitizer build sees any such touch).
        QVERIFY(!test::waitForFailure(std::move(flow)));
    }
};

QTEST_GUILESS_MAIN(TestLogoutFlow)
#include "tst_logoutflow.moc"
