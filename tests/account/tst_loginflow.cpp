#include "account/loginflow.h"
#include "account/rememberedpassword.h"
#include "buildsettings.h"
#include "common/timings.h"
#include "continuity/recoverystore.h"
#include "fakeloginshell.h"
#include "ledger/sessioneventledger.h"
#include "service/memberprofile.h"
#include "service/valuescramblers.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/launchersettings.h"
#include "testenvironment.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

// Lets data columns and QFETCH carry these types. The macro specialises a Qt template, so it has
// to stand outside the namespaces.
Q_DECLARE_METATYPE(kavnir::standin::StandinFault)
Q_DECLARE_METATYPE(std::optional<kavnir::standin::StandinFault>)

namespace {

const QString connectionFailureText = u"서버 연결 실패|잠시 후 다시 시도해 주세요."_qs;

QString setting(const char16_t *name)
{
    return readLauncherSetting(QString::fromUtf16(name));
}

// Rows that mean an ordinary reply leave the status at 0; those about HTTP errors pass theirs
// explicitly.
StandinFault bodyFault(const QByteArray &body, int status = 0)
{
    StandinFault fault;
    fault.body = body;
    fault.httpStatus = status;
    return fault;
}

// Sets no body, so the service still gives its usual answer, only later;
// lobbyNotBeforeTheLoginMinimum() relies on that to be accepted.
StandinFault delayFault(std::chrono::milliseconds delay)
{
    StandinFault fault;
    fault.delay = delay;
    return fault;
}

// A profile no login reply carries, to see whether a failed login touched it.
MemberProfile sentinelProfile()
{
    MemberProfile profile;
    profile.memberId = u"before"_qs;
    profile.customerName = u"이전 회원"_qs;
    profile.remainingMinutes = 77;
    return profile;
}

} // namespace

class TestLoginFlow : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase() and shared by the tests; init() clears its faults and
    // recorded requests.
    std::unique_ptr<test::StandinFixture> m_service;
    // Replaced before each test. A host is given only the path, so the folder has to outlive it,
    // which holds while hosts stay local to a test function.
    std::unique_ptr<QTemporaryDir> m_folder;
    // The ledger keeps growing over the whole run; entries from this index on belong to the
    // current test.
    qsizetype m_ledgerStart = 0;

    // Turns the pending version check off, since submitLogin() would otherwise stop at its waiting
    // message, and plants the sentinel profile that verifyNothingRemembered() looks for.
    std::unique_ptr<FakeLoginShell> newHost(const QString &id = u"demo1234"_qs,
                                            const QString &password = u"demo5678"_qs)
    {
        auto host = std::make_unique<FakeLoginShell>(m_folder->path());
        host->form.versionCheckPending = false;
        host->form.idText = id;
        host->form.passwordText = password;
        host->memberState.profile = sentinelProfile();
        return host;
    }

    QList<SessionEvent> newEntries() const { return ledgerEntries().mid(m_ledgerStart); }

    // Returns the first entry of the current test with this title, so a repeated title hides the
    // later ones.
    std::optional<SessionEvent> entry(const QString &title) const
    {
        for (const SessionEvent &event : newEntries()) {
            if (event.title == title)
                return event;
        }
        return std::nullopt;
    }

    int loginRequests() const
    {
        int count = 0;
        for (const StandinRequest &request : m_service->requests())
            count += request.file == u"api_login_try.php"_qs ? 1 : 0;
        return count;
    }

    // Needs the remember setting to hold "seeded" before the login; a caller that forgets to write
    // it fails here. A failing QCOMPARE returns only from this helper and not from the calling
    // test, so callers place it last.
    void verifyNothingRemembered(const FakeLoginShell &host)
    {
        QCOMPARE(setting(lastLoginPwSetting), QString());
        QCOMPARE(setting(rememberLoginPwSetting), u"seeded"_qs);
        QCOMPARE(host.memberState.sessionPassword, QString());
        QCOMPARE(host.memberState.profile.customerName, sentinelProfile().customerName);
        QCOMPARE(host.memberState.profile.remainingMinutes, sentinelProfile().remainingMinutes);
        QVERIFY(!host.form.loggedIn);
        QCOMPARE(host.viewIndex, 0);
        QCOMPARE(host.routeAfterLoginCount, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        SessionEventLedger::instance()->setLogFolder(QString());
        m_service = std::make_unique<test::StandinFixture>(test::demoState());
    }

    void init()
    {
        m_service->clearFaults();
        m_service->clearRequests();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // Launcher settings persist between tests, so a value saved by one login would otherwise
        // be read by the next.
        for (const char16_t *name :
             {lastLoginIdSetting, rememberLoginPwSetting, lastLoginPwSetting})
            deleteLauncherSetting(QString::fromUtf16(name));
        m_ledgerStart = ledgerEntries().size();
        // Keeps the refusal message short, because the flow waits for it to end before it
        // finishes. Tests that need another duration override it afterwards.
        timings().loginRefusalMessage = 20ms;
    }

    // Runs after a failed test as well, so a changed timing does not leak into the next one.
    void cleanup() { resetTimings(); }

    // The whole road over HTTPS against the stand-in: the profile and the device id.
    void loginFillsProfileAndDeviceId()
    {
        // Removes the minimum wait before the lobby, which otherwise holds back an accepted login.
        timings().loginMinimum = 0ms;
        auto host = newHost();
        test::waitForTask(submitLogin(&host->login));

        QVERIFY(host->form.loggedIn);
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(host->viewIndex, 1);
        const MemberProfile &profile = host->memberState.profile;
        QCOMPARE(profile.memberId, u"demo1234"_qs);
        QCOMPARE(profile.customerName, u"데모회원"_qs);
        QCOMPARE(profile.phone, u"010-0000-1234"_qs);
        QCOMPARE(profile.assignedGame, u"리그 오브 레전드"_qs);
        QCOMPARE(profile.gameCode, 3);
        QCOMPARE(profile.allowedGameModes, (QList<int>{11, 12, 21}));
        QCOMPARE(profile.remainingMinutes, 600);

        QVERIFY(isValidDeviceId(host->memberState.deviceId));
        // A second store opened on the same folder must read back the same ID, which shows that it
        // was written to disk and not just made up in memory.
        QCOMPARE(RecoveryStore(host->recoveryStore().folder()).loadOrCreateDeviceId(),
                 host->memberState.deviceId);

        QCOMPARE(host->memberState.memberId, u"demo1234"_qs);
        QCOMPARE(host->memberState.displayName, u"데모회원"_qs);
        QCOMPARE(host->memberState.gameName, u"리그 오브 레전드"_qs);
        QCOMPARE(host->memberState.remainingMinutes, 600);
        // The first of the allowed modes {11, 12, 21} becomes the current one.
        QCOMPARE(host->memberState.gameMode, 11);
        QCOMPARE(host->memberState.sessionPassword, u"demo5678"_qs);
        QCOMPARE(host->clockResetTo, 600);
        QCOMPARE(host->routeAfterLoginCount, 1);
        QCOMPARE(setting(lastLoginIdSetting), u"demo1234"_qs);

        const auto success = entry(u"로그인 성공"_qs);
        QVERIFY(success);
        QCOMPARE(success->level, SessionEventLevel::success);
        QCOMPARE(success->detail, u"회원 demo1234 · 게임 리그 오브 레전드 · 남은시간 600분"_qs);

        const StandinRequest &request = m_service->requests().constLast();
        // QList comparison is ordered, so this fixes the sequence of the request fields as well as
        // their names.
        QCOMPARE(request.keys(), (QList<QString>{u"dk"_qs, u"userid"_qs, u"userpw"_qs,
                                                 u"client_version"_qs, u"game_mode_schema"_qs}));
        QCOMPARE(request.value(u"client_version"_qs), QString::fromLatin1(build::versionText));
    }

    // An empty customer name falls back to the ID, and a reply without a game shows the text for
    // unassigned. The modes [13, 11] give 13, so the first one listed is taken and not the
    // smallest.
    void emptyNameAndGameShowIdAndUnassigned()
    {
        timings().loginMinimum = 0ms;
        m_service->setFault(
            u"api_login_try.php"_qs,
            bodyFault(
                R"({"ok": true, "data": {"고객명": "", "허용모드": [13, 11], "남은분": 5}})"));
        auto host = newHost();
        test::waitForTask(submitLogin(&host->login));
        QVERIFY(host->form.loggedIn);
        QCOMPARE(host->memberState.displayName, u"demo1234"_qs);
        QCOMPARE(host->memberState.gameName, u"미지정"_qs);
        QCOMPARE(host->memberState.gameMode, 13);
    }

    // The ID " user-01 " loses its spaces and hyphen and is written back to the form. The password
    // "pa ss|w&rd" is sent as "passwrd", but the form keeps what was typed.
    void sendsCleanedInput()
    {
        auto host = newHost(u" user-01 "_qs, u"pa ss|w&rd"_qs);
        test::waitForTask(submitLogin(&host->login));
        QCOMPARE(host->form.idText, u"user01"_qs);
        QCOMPARE(host->form.passwordText, u"pa ss|w&rd"_qs);
        QCOMPARE(loginRequests(), 1);
        const StandinRequest &request = m_service->requests().constLast();
        QCOMPARE(request.value(u"userid"_qs), u"user01"_qs);
        QCOMPARE(request.value(u"userpw"_qs), u"passwrd"_qs);
        QCOMPARE(setting(lastLoginIdSetting), u"user01"_qs);
        QCOMPARE(entry(u"로그인 요청"_qs)->detail, u"ID user01"_qs);
    }

    void emptyAfterCleaningSendsNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        // Neither field is blank as typed; cleaning removes every character of the password here,
        // and of the ID in the next row.
        QTest::newRow("password of symbols") << u"demo1234"_qs << u"!@# |&"_qs;
        QTest::newRow("ID of Hangul") << u"회원"_qs << u"demo5678"_qs;
        QTest::newRow("both empty") << QString() << QString();
    }

    void emptyAfterCleaningSendsNothing()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        auto host = newHost(id, password);
        test::waitForTask(submitLogin(&host->login));
        QCOMPARE(host->form.loginMessage, u"아이디와 비밀번호를 입력하세요."_qs);
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(loginRequests(), 0);
        // The check for empty input comes before the version check and before the ID is saved, so
        // neither has happened.
        QCOMPARE(host->versionChecks, 0);
        QCOMPARE(setting(lastLoginIdSetting), QString());
    }

    // While the start-up check is still pending, a press shows a message and starts no second
    // check.
    void versionCheckPendingOnlyShowsMessage()
    {
        auto host = newHost();
        host->form.versionCheckPending = true;
        test::waitForTask(submitLogin(&host->login));
        QCOMPARE(host->form.loginMessage,
                 u"프로그램 버전을 확인하고 있습니다. 잠시만 기다려 주세요."_qs);
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(host->versionChecks, 0);
        QCOMPARE(loginRequests(), 0);
    }

    // A newer version on the server ends the login before any credentials are sent, and releases
    // the in-flight flag so the form does not stay locked.
    void newerVersionStopsTheLogin()
    {
        auto host = newHost();
        host->newerVersion = u"v270101a"_qs;
        test::waitForTask(submitLogin(&host->login));
        QCOMPARE(host->updateRequired, (QList<QString>{u"v270101a"_qs}));
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(loginRequests(), 0);
        const auto detected = entry(u"로그인 전 서버 신 버전 감지"_qs);
        QVERIFY(detected);
        QCOMPARE(detected->category, u"APP_UPDATE"_qs);
        QCOMPARE(detected->level, SessionEventLevel::warning);
        QCOMPARE(detected->detail,
                 u"현재 "_qs + QString::fromLatin1(build::versionText) + u" · 서버 v270101a"_qs);
    }

    // An exception from the version check must not block the member: the login carries on as if no
    // newer version had been found.
    void failedVersionCheckLetsTheLoginGoOn()
    {
        timings().loginMinimum = 0ms;
        auto host = newHost();
        host->versionCheckThrows = true;
        test::waitForTask(submitLogin(&host->login));
        QVERIFY(host->form.loggedIn);
        QCOMPARE(loginRequests(), 1);
    }

    void exitingDuringVersionCheckStops()
    {
        auto host = newHost();
        // The timer can fire only once the event loop runs, after the part of submitLogin() that
        // executes straight away. The flow therefore passes its first checks and has to look at
        // the exiting flag again before it sends the request.
        QTimer::singleShot(0, host.get(), [&] { host->exiting = true; });
        test::waitForTask(submitLogin(&host->login));
        QCOMPARE(loginRequests(), 0);
        QVERIFY(!host->form.loggedIn);
    }

    void secondPressWhileInFlightIsIgnored()
    {
        timings().loginMinimum = 0ms;
        auto host = newHost();
        auto first = submitLogin(&host->login);
        // A QCoro task starts running when it is called, so the flag is already set before
        // anything is awaited. That is what makes the second call return without a version check
        // or request of its own.
        QVERIFY(host->form.loginInFlight);
        test::waitForTask(submitLogin(&host->login));
        test::waitForTask(std::move(first));
        QCOMPARE(host->versionChecks, 1);
        QCOMPARE(loginRequests(), 1);
        QCOMPARE(host->routeAfterLoginCount, 1);
    }

    void unusableRecoveryStoreLeavesDeviceIdEmpty()
    {
        timings().loginMinimum = 0ms;
        auto host = newHost();
        // A leftover ID has to be cleared, not kept, when the store cannot be used; the login
        // itself still succeeds.
        host->memberState.deviceId = u"stale"_qs;
        host->recoveryStoreThrows = true;
        test::waitForTask(submitLogin(&host->login));
        QVERIFY(host->form.loggedIn);
        QCOMPARE(host->memberState.deviceId, QString());
    }

    // A refusal is a readable JSON object whose "ok" is not true. The shown and logged columns
    // differ only where the message has more than one line.
    void refusalShapes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::optional<StandinFault>>("fault");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("wrong password") << u"wrong999"_qs << std::optional<StandinFault>()
                                        << u"아이디 또는 비밀번호가 올바르지 않습니다."_qs
                                        << u"아이디 또는 비밀번호가 올바르지 않습니다."_qs;
        // The number 1 does not count as the JSON value true, so the login is refused even though
        // a data object is present.
        QTest::newRow("ok 1 is no success")
            << u"demo5678"_qs
            << std::optional(bodyFault(R"({"ok": 1, "msg": "승인 대기", "data": {}})"))
            << u"승인 대기"_qs << u"승인 대기"_qs;
        QTest::newRow("no msg") << u"demo5678"_qs << std::optional(bodyFault(R"({"ok": false})"))
                                << u"로그인 실패"_qs << u"로그인 실패"_qs;
        // The line break becomes "|" in the message shown and a space in the ledger entry.
        QTest::newRow("two-line msg")
            << u"demo5678"_qs
            << std::optional(bodyFault(
                   R"({"ok": false, "msg": "정지된 계정입니다.\n고객센터에 문의하세요."})"))
            << u"정지된 계정입니다.|고객센터에 문의하세요."_qs
            << u"정지된 계정입니다. 고객센터에 문의하세요."_qs;
        // The body decides, not the status: with readable JSON this is a refusal with its own
        // text, while the HTML page with status 502 in connectionFailures_data() counts as a
        // connection failure.
        QTest::newRow("refusal with HTTP 403")
            << u"demo5678"_qs
            << std::optional(bodyFault(R"({"ok": false, "msg": "차단된 IP"})", 403))
            << u"차단된 IP"_qs << u"차단된 IP"_qs;
        // Qt reports these statuses with error codes that look like network failures.
        QTest::newRow("refusal with HTTP 400")
            << u"demo5678"_qs
            << std::optional(bodyFault(R"({"ok": false, "msg": "잘못된 요청입니다."})", 400))
            << u"잘못된 요청입니다."_qs << u"잘못된 요청입니다."_qs;
        QTest::newRow("refusal with HTTP 418")
            << u"demo5678"_qs << std::optional(bodyFault(R"({"ok": false, "msg": "점검 중"})", 418))
            << u"점검 중"_qs << u"점검 중"_qs;
    }

    void refusalShapes()
    {
        QFETCH(QString, password);
        QFETCH(std::optional<StandinFault>, fault);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        if (fault)
            m_service->setFault(u"api_login_try.php"_qs, *fault);
        // A successful login writes "0" or "1" here, so "seeded" reveals a write of either value.
        QVERIFY(writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting), u"seeded"_qs));
        auto host = newHost(u"demo1234"_qs, password);
        // With remembering switched on, a flow that saved the password before the reply was
        // accepted would be caught.
        host->form.rememberPassword = true;
        test::waitForTask(submitLogin(&host->login));

        QCOMPARE(host->timedMessages.size(), 1);
        QCOMPARE(host->timedMessages[0].text, shown);
        QCOMPARE(host->timedMessages[0].duration, timings().loginRefusalMessage);
        QCOMPARE(host->timedMessages[0].title, u"Message"_qs);
        const auto failed = entry(u"로그인 실패"_qs);
        QVERIFY(failed);
        QCOMPARE(failed->category, u"AUTH"_qs);
        QCOMPARE(failed->level, SessionEventLevel::warning);
        QCOMPARE(failed->detail, logged);
        // A refusal starts a five-second countdown; a connection failure leaves it at 0.
        QCOMPARE(host->countdown.seconds(), 5);
        QVERIFY(!host->form.loginInFlight);
        verifyNothingRemembered(*host);
    }

    void refusalCountdownWaitsForTheMessage()
    {
        // Long enough to look at the host while the message is still up. The countdown must read 0
        // then, and 5 only after the task has finished.
        timings().loginRefusalMessage = 300ms;
        auto host = newHost(u"demo1234"_qs, u"wrong999"_qs);
        auto flow = submitLogin(&host->login);
        QTRY_COMPARE_WITH_TIMEOUT(host->timedMessages.size(), 1, 5000);
        QCOMPARE(host->countdown.seconds(), 0);
        test::waitForTask(std::move(flow));
        QCOMPARE(host->countdown.seconds(), 5);
    }

    void rememberingThroughTheSettings_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remember on") << true;
        QTest::newRow("remember off") << false;
    }

    void rememberingThroughTheSettings()
    {
        QFETCH(bool, remember);
        timings().loginMinimum = 0ms;
        // Starts from the opposite of the expected value, so a login that writes nothing fails the
        // test.
        QVERIFY(writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting),
                                     remember ? u"0"_qs : u"1"_qs));
        // An older password is already stored: it has to be replaced when remembering is on and
        // removed when it is off.
        QVERIFY(writeLauncherSetting(QString::fromUtf16(lastLoginPwSetting),
                                     scrambleLocalValue(u"older123"_qs)));
        auto host = newHost();
        host->form.rememberPassword = remember;
        test::waitForTask(submitLogin(&host->login));
        QVERIFY(host->form.loggedIn);
        QCOMPARE(setting(rememberLoginPwSetting), remember ? u"1"_qs : u"0"_qs);
        QCOMPARE(unscrambleLocalValue(setting(lastLoginPwSetting)),
                 remember ? u"demo5678"_qs : QString());
        // Checks the raw setting too, so that an empty result from unscrambling cannot hide a
        // value that was left behind.
        if (!remember)
            QCOMPARE(setting(lastLoginPwSetting), QString());
    }

    void lobbyNotBeforeTheLoginMinimum()
    {
        timings().loginMinimum = 800ms;
        // The reply takes about 100 ms of the 800 ms minimum, which leaves roughly 700 ms in which
        // the login is accepted but the lobby is not yet shown.
        m_service->setFault(u"api_login_try.php"_qs, delayFault(100ms));
        auto host = newHost();
        QElapsedTimer sincePress;
        sincePress.start();
        auto flow = submitLogin(&host->login);
        // The session password is stored once the reply is accepted, which makes it the sign that
        // only the minimum wait is left.
        QTRY_VERIFY_WITH_TIMEOUT(host->memberState.sessionPassword == u"demo5678"_qs, 5000);
        // The reply is in and accepted, yet the lobby waits for the rest of the minimum.
        QCOMPARE(host->viewIndex, 0);
        QVERIFY(host->form.loginInFlight);
        test::waitForTask(std::move(flow));
        QCOMPARE(host->viewIndex, 1);
        QVERIFY(*host->lobbyShownAfterMs >= 800);
        QVERIFY(sincePress.elapsed() >= 800);
        QCOMPARE(host->routeAfterLoginCount, 1);
    }

    // An empty detail means that the row does not fix the text; the test then only requires that
    // some detail was logged.
    void connectionFailures_data()
    {
        QTest::addColumn<StandinFault>("fault");
        QTest::addColumn<QString>("detail");
        // "ok" is true, but without a data object there is no profile to fill, so this is reported
        // as a connection failure and not as a refusal.
        QTest::newRow("accepted without data") << bodyFault(R"({"ok": true, "msg": "로그인 성공"})")
                                               << u"회원 정보 형식 오류: data"_qs;
        // Minutes sent as the text "30" are rejected, not converted to a number.
        QTest::newRow("accepted with minutes as text")
            << bodyFault(R"({"ok": true, "data": {"고객명": "홍길동", "남은분": "30"}})")
            << u"회원 정보 형식 오류: 남은분"_qs;
        QTest::newRow("JSON list")
            << bodyFault("[true]") << u"로그인 API JSON 객체 응답이 아닙니다."_qs;
        QTest::newRow("HTML error page") << bodyFault("<html>Bad Gateway</html>", 502) << QString();
        StandinFault dropped;
        dropped.dropConnection = true;
        QTest::newRow("dropped connection") << dropped << QString();
    }

    void connectionFailures()
    {
        QFETCH(StandinFault, fault);
        QFETCH(QString, detail);
        m_service->setFault(u"api_login_try.php"_qs, fault);
        QVERIFY(writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting), u"seeded"_qs));
        auto host = newHost();
        // Remembering is on here too, so verifyNothingRemembered() would notice a password saved
        // too early.
        host->form.rememberPassword = true;
        test::waitForTask(submitLogin(&host->login));

        QCOMPARE(host->timedMessages.size(), 1);
        QCOMPARE(host->timedMessages[0].text, connectionFailureText);
        QCOMPARE(host->timedMessages[0].duration, 3000ms);
        QCOMPARE(host->timedMessages[0].title, u"Message"_qs);
        const auto failed = entry(u"로그인 서버 연결 실패"_qs);
        QVERIFY(failed);
        // Logged as an error, whereas a refusal by the service is logged as a warning.
        QCOMPARE(failed->level, SessionEventLevel::error);
        if (!detail.isEmpty())
            QCOMPARE(failed->detail, detail);
        QVERIFY(!failed->detail.isEmpty());
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(host->countdown.seconds(), 0);
        verifyNothingRemembered(*host);
    }

    void hungServiceTimesOut()
    {
        // The request gives up after 300 ms while the reply is held back for 4000 ms, so finishing
        // in under 4000 ms shows that the flow did not wait for the reply.
        timings().loginRequestTimeout = 300ms;
        m_service->setFault(u"api_login_try.php"_qs, delayFault(4000ms));
        QVERIFY(writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting), u"seeded"_qs));
        auto host = newHost();
        host->form.rememberPassword = true;
        QElapsedTimer sincePress;
        sincePress.start();
        test::waitForTask(submitLogin(&host->login));
        QVERIFY(sincePress.elapsed() < 4000);
        QVERIFY(!host->form.loginInFlight);
        QCOMPARE(host->timedMessages.size(), 1);
        QCOMPARE(host->timedMessages[0].text, connectionFailureText);
        QCOMPARE(entry(u"로그인 서버 연결 실패"_qs)->detail, u"로그인 API 응답 시간 초과"_qs);
        QCOMPARE(host->countdown.seconds(), 0);
        verifyNothingRemembered(*host);
    }

    void replyAfterTheWindowIsGoneIsDropped_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("host destroyed") << true;
        QTest::newRow("host unmounted") << false;
    }

    // The flow was started with a pointer into the host, which may be destroyed or merely
    // unmounted while the request is under way. In both cases the late reply has to be dropped and
    // the task still has to finish.
    void replyAfterTheWindowIsGoneIsDropped()
    {
        QFETCH(bool, destroyed);
        m_service->setFault(u"api_login_try.php"_qs, delayFault(300ms));
        auto host = newHost();
        auto flow = submitLogin(&host->login);
        // Waits until the service has the request, so the window disappears between request and
        // reply and not during the version check; the 300 ms delay keeps the reply back meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(loginRequests(), 1, 5000);
        if (destroyed)
            host.reset();
        else
            host->mounted = false;
        test::waitForTask(std::move(flow));
        if (!destroyed)
            QCOMPARE(host->memberState.profile.customerName, sentinelProfile().customerName);
        // The settings are all that can be checked once the host is gone. init() deleted this one
        // and an accepted login would write "0" or "1" to it, so it has to be missing still.
        QCOMPARE(setting(rememberLoginPwSetting), QString());
        if (!destroyed) {
            QVERIFY(!host->form.loggedIn);
            QCOMPARE(host->memberState.sessionPassword, QString());
            QVERIFY(host->timedMessages.isEmpty());
        }
    }

    // The new ID is placed in the login form and the focus moves to the password, the one field
    // left to fill in.
    void signUpHandsTheIdToTheLoginForm()
    {
        auto host = newHost(QString(), QString());
        host->signUpResult = u"newmember1"_qs;
        test::waitForTask(openSignUpFromLogin(&host->login));
        QCOMPARE(host->signUpPagesOpened, 1);
        QCOMPARE(host->form.idText, u"newmember1"_qs);
        QCOMPARE(host->form.pendingFocus, LoginFocus::Password);
        QCOMPARE(host->toasts.size(), 1);
        QCOMPARE(host->toasts[0].text, u"가입하신 아이디로 로그인 하십시오."_qs);
        QCOMPARE(host->toasts[0].duration, 5000ms);
    }

    // Closing the page without a new ID must keep what was typed and show no toast.
    void signUpWithoutResultChangesNothing()
    {
        auto host = newHost(u"typed1"_qs, QString());
        test::waitForTask(openSignUpFromLogin(&host->login));
        QCOMPARE(host->signUpPagesOpened, 1);
        QCOMPARE(host->form.idText, u"typed1"_qs);
        QCOMPARE(host->form.pendingFocus, LoginFocus::None);
        QVERIFY(host->toasts.isEmpty());
    }

    void signUpRefusedWhileBusy_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<bool>("exiting");
        QTest::newRow("login in flight") << true << false;
        QTest::newRow("exiting") << false << true;
    }

    void signUpRefusedWhileBusy()
    {
        QFETCH(bool, inFlight);
        QFETCH(bool, exiting);
        auto host = newHost();
        host->form.loginInFlight = inFlight;
        host->exiting = exiting;
        // A result is ready on purpose: if the page opened despite the flag, the ID in the form
        // would change from demo1234.
        host->signUpResult = u"newmember1"_qs;
        test::waitForTask(openSignUpFromLogin(&host->login));
        QCOMPARE(host->signUpPagesOpened, 0);
        QCOMPARE(host->form.idText, u"demo1234"_qs);
    }
};

// Runs with a QCoreApplication, which supplies the event loop that timers and network replies
// need, without any GUI. The .moc include below is required because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestLoginFlow)
#include "tst_loginflow.moc"
