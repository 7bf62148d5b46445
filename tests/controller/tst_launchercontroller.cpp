#include "account/loginflow.h"
#include "buildsettings.h"
#include "common/launchererror.h"
#include "common/timings.h"
#include "controller/launchercontroller.h"
#include "seat/sessionchecks.h"
#include "service/memberprofile.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"
#include "testenvironment.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

// Lets a QTest data column carry the whole struct by value, as closeButton_data() does.
Q_DECLARE_METATYPE(kavnir::CloseButtonFacts)

namespace {

// The settings init() blanks. A test that writes a further setting should add its name here, or
// the value stays behind for the tests that run later.
const QStringList restoredSettings{u"lastStreamingPreset"_qs, u"lastLoginId"_qs,
                                   u"rememberLoginPw"_qs, u"lastLoginPw"_qs};

// A late reply, as the real steps would give: on a later event-loop turn.
QCoro::Task<void> laterTurn()
{
    // The timer is a local of the coroutine, so it lives in the coroutine frame and survives the
    // suspension. It has to be started before the co_await, because awaiting an inactive timer
    // goes straight on without a suspension.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
}

// The shared counter is taken by value, so the coroutine keeps it alive after the lambda that
// called it is gone.
QCoro::Task<void> countedAction(std::shared_ptr<int> runs, std::chrono::milliseconds length)
{
    // Counted before the first suspension, so a count of 0 means the action never began, not
    // merely that it hasn't finished.
    ++*runs;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(length);
    co_await timer;
}

QCoro::Task<void> failingAction()
{
    // The wait puts the throw on a later turn, when the caller already holds a suspended task, so
    // the error has to travel through that task.
    co_await laterTurn();
    throw LauncherError(u"실패"_qs);
}

// Routing steps that record their calls and answer as a row says.
class RoutingController : public LauncherController
{
public:
    using LauncherController::LauncherController;

    // Step names in the order they were called. The tests compare the whole list, so a missing,
    // extra or misplaced step fails alike.
    QStringList calls;
    bool parkedFound = false;
    bool logOutDuringParkedCheck = false;
    bool parkedCheckFails = false;
    bool handoffTakesOver = false;
    bool claimRan = false;

protected:
    // Notes its call before it suspends, so the call is on record even when the step later fails.
    QCoro::Task<bool> checkParkedSessionAfterLogin() override
    {
        calls << u"parked"_qs;
        co_await laterTurn();
        // Failing comes before the logout and the answer, so with this flag set neither of the
        // other two parked flags has an effect.
        if (parkedCheckFails)
            throw LauncherError(u"보존 세션 확인 실패"_qs);
        // Changes the login form after the wait, as a logout during a pending check would. The
        // step still answers false, so routing can only notice it by looking at the login state
        // again.
        if (logOutDuringParkedCheck)
            loginPage()->form().loggedIn = false;
        co_return parkedFound;
    }
    QCoro::Task<bool> checkHandoffAfterLogin() override
    {
        calls << u"handoff"_qs;
        co_await laterTurn();
        // With true, the routing test expects neither the claim nor the probe to follow.
        co_return handoffTakesOver;
    }
    QCoro::Task<bool> recoverQueueClaim() override
    {
        calls << u"claim"_qs;
        co_await laterTurn();
        co_return claimRan;
    }
    // The last step of the chain. It gives no answer, since nothing is left to decide after it.
    QCoro::Task<void> probeWaitQueueAfterLogin() override
    {
        calls << u"probe"_qs;
        co_await laterTurn();
    }
};

// The member as an accepted login leaves them, with `minutes` left.
void logIn(LauncherController &controller, qint64 minutes)
{
    // Only the minutes differ from a default profile, so they alone separate the row with 0
    // minutes from the others.
    MemberProfile profile;
    profile.remainingMinutes = minutes;
    acceptLogin(*controller.loginPage(), u"member01"_qs, u"secret"_qs, profile);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name without the ending.
// Controllers are locals of the test slots, so each is gone before init() deletes the folder its
// environment points to.
class TestLauncherController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest knows this slot by its name and calls it before each test function, and again before
    // each data row.
    void init();

    void restoresStreamingPreset_data();
    void restoresStreamingPreset();
    void restoresLoginIdAndFocus_data();
    void restoresLoginIdAndFocus();
    void appliesRememberPasswordSetting_data();
    void appliesRememberPasswordSetting();
    void restoresOlderFormPasswordAndStoresItProtected();

    void busyLockDropsSecondAction();
    void busyLockReleasedByError();
    void busyLockIdleWhenNotMounted();

    void routesAfterLogin_data();
    void routesAfterLogin();
    void noMinutesShowsTimedMessageForItsTime();
    void routingFlagClearedWhenAStepFails();

    void heartbeatTimerHonoursPendingProgramExit();
    void sessionEnded_data();
    void sessionEnded();
    void closeButton_data();
    void closeButton();
    void presetChoiceIsStoredAtOnce_data();
    void presetChoiceIsStoredAtOnce();
    void gameModeChoiceTakesOnlyAllowedModes_data();
    void gameModeChoiceTakesOnlyAllowedModes();
    void resumeAttemptCurrent_data();
    void resumeAttemptCurrent();

private:
    // Held by pointer so that init() can swap it for a new one. The old folder is deleted with its
    // content, which keeps a marker placed for one row from turning up in the next.
    std::unique_ptr<QTemporaryDir> m_executableFolder;
    ControllerEnvironment environment() const { return {m_executableFolder->path()}; }
    void placeAutologinMarker()
    {
        // The marker is a folder in the executable folder, not a file. It has to be there before
        // the controller starts up, so the helper is called before one is built.
        QVERIFY(QDir(m_executableFolder->path()).mkdir(u"autologin"_qs));
    }
};

void TestLauncherController::init()
{
    // Assigning the new folder deletes the former one, and the null strings written below are what
    // the rows named "never written" rely on.
    m_executableFolder = std::make_unique<QTemporaryDir>();
    for (const QString &name : restoredSettings)
        writeLauncherSetting(name, QString());
}

void TestLauncherController::restoresStreamingPreset_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    // The row that proves the stored text is read at all: 7 is also the fallback, so "7 stays"
    // would pass with the setting ignored.
    QTest::newRow("10 stays") << u"10"_qs << 10;
    QTest::newRow("7 stays") << u"7"_qs << 7;
    QTest::newRow("9 offered no more") << u"9"_qs << 7;
    QTest::newRow("13 offered no more") << u"13"_qs << 7;
    QTest::newRow("out of range") << u"14"_qs << 7;
    QTest::newRow("zero") << u"0"_qs << 7;
    QTest::newRow("not a number") << u"abc"_qs << 7;
    // The text must be a whole number as it stands. "10.5" isn't cut down to the offered 10 but
    // falls back to 7.
    QTest::newRow("fraction") << u"10.5"_qs << 7;
    QTest::newRow("never written") << QString() << 7;
}

void TestLauncherController::restoresStreamingPreset()
{
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // Written before the controller exists, as the value is only picked up at start-up.
    writeLauncherSetting(u"lastStreamingPreset"_qs, stored);
    LauncherController controller(environment());
    controller.componentComplete();
    QCOMPARE(controller.streamingPreset(), expected);
}

void TestLauncherController::restoresLoginIdAndFocus_data()
{
    QTest::addColumn<QString>("loginId");
    QTest::addColumn<QString>("expectedField");
    QTest::addColumn<LoginFocus>("expectedFocus");
    // Three and four characters are the two sides of the limit. "abc" is dropped and leaves the
    // focus on the empty id field; "abcd" is filled in, so the focus moves on to the password.
    QTest::newRow("3 characters") << u"abc"_qs << QString() << LoginFocus::MemberId;
    QTest::newRow("4 characters") << u"abcd"_qs << u"abcd"_qs << LoginFocus::Password;
    QTest::newRow("never written") << QString() << QString() << LoginFocus::MemberId;
}

void TestLauncherController::restoresLoginIdAndFocus()
{
    QFETCH(QString, loginId);
    QFETCH(QString, expectedField);
    QFETCH(LoginFocus, expectedFocus);
    writeLauncherSetting(u"lastLoginId"_qs, loginId);

    LauncherController controller(environment());
    controller.componentComplete();
    QCOMPARE(controller.loginPage()->loginId(), expectedField);
    // The focus waits for the first frame.
    QCOMPARE(controller.loginPage()->pendingFocus(), LoginFocus::None);
    // Only this call turns the restored id into a focus request; until then pendingFocus() stays
    // at None even though the id field is already filled.
    controller.onFirstFrame();
    QCOMPARE(controller.loginPage()->pendingFocus(), expectedFocus);
}

void TestLauncherController::appliesRememberPasswordSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("remembers");
    QTest::addColumn<QString>("passwordField");
    QTest::addColumn<QString>("storedPasswordAfter");
    QTest::addColumn<QString>("settingAfter");

    // The marker counts only while the setting was never written. It then switches remembering on
    // and "1" is written back, so the choice is stored from then on.
    QTest::newRow("never written, marker")
        << QString() << true << true << u"pw1234"_qs << u"pw1234"_qs << u"1"_qs;
    // The stored password is erased although the setting itself stays unwritten.
    QTest::newRow("never written, no marker")
        << QString() << false << false << QString() << QString() << QString();
    QTest::newRow("0 despite marker")
        << u"0"_qs << true << false << QString() << QString() << u"0"_qs;
    QTest::newRow("1 without marker")
        << u"1"_qs << false << true << u"pw1234"_qs << u"pw1234"_qs << u"1"_qs;
    // Only "1" switches remembering on. Another text is left in the setting as it is, but the
    // password is erased just as for "0".
    QTest::newRow("other value") << u"yes"_qs << true << false << QString() << QString()
                                 << u"yes"_qs;
}

void TestLauncherController::appliesRememberPasswordSetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, marker);
    QFETCH(bool, remembers);
    QFETCH(QString, passwordField);
    QFETCH(QString, storedPasswordAfter);
    QFETCH(QString, settingAfter);

    writeLauncherSetting(u"lastLoginId"_qs, u"member01"_qs);
    // Each row starts with a stored password, so an empty value afterwards shows that start-up
    // erased it.
    writeLauncherSetting(u"lastLoginPw"_qs, scrambleLocalValue(u"pw1234"_qs));
    writeLauncherSetting(u"rememberLoginPw"_qs, setting);
    if (marker)
        placeAutologinMarker();

    LauncherController controller(environment());
    controller.componentComplete();
    QCOMPARE(controller.loginPage()->rememberPassword(), remembers);
    QCOMPARE(controller.loginPage()->password(), passwordField);
    // Compared after unscrambling, so the check is on the password itself and doesn't depend on
    // how it is written in the settings.
    QCOMPARE(unscrambleLocalValue(readLauncherSetting(u"lastLoginPw"_qs)), storedPasswordAfter);
    QCOMPARE(readLauncherSetting(u"rememberLoginPw"_qs), settingAfter);
}

void TestLauncherController::restoresOlderFormPasswordAndStoresItProtected()
{
    QByteArray older = QByteArrayLiteral("pw1234");
    // Builds the older form by hand: each byte is combined with the same constant by XOR, which
    // undoes itself when applied twice. The result need not be readable text, hence the Base64
    // step, which turns the six bytes of "pw1234" into eight characters.
    for (char &byte : older)
        byte = char(byte ^ build::localScrambleByte);
    const QString olderText = QString::fromLatin1(older.toBase64());
    writeLauncherSetting(u"lastLoginId"_qs, u"member01"_qs);
    writeLauncherSetting(u"rememberLoginPw"_qs, u"1"_qs);
    writeLauncherSetting(u"lastLoginPw"_qs, olderText);

    LauncherController controller(environment());
    controller.componentComplete();
    QCOMPARE(controller.loginPage()->password(), u"pw1234"_qs);
    const QString stored = readLauncherSetting(u"lastLoginPw"_qs);
    // Three checks belong together: the text was rewritten, it still reads back as the same
    // password, and it is no longer recognised as the older form. The first alone would also pass
    // for a damaged value.
    QVERIFY(stored != olderText);
    QCOMPARE(readLocalValue(stored).value, u"pw1234"_qs);
    QVERIFY(!readLocalValue(stored).olderForm);
}

void TestLauncherController::busyLockDropsSecondAction()
{
    LauncherController controller(environment());
    controller.componentComplete();
    // Attached after componentComplete(), so signals from start-up don't enter the count.
    QSignalSpy rebuilds(&controller, &LauncherController::stateChanged);
    auto firstRuns = std::make_shared<int>(0);
    auto secondRuns = std::make_shared<int>(0);

    // Runs for 50 ms so that the lock is still held when the second action is offered.
    auto first =
        controller.runUnderBusyLock([firstRuns] { return countedAction(firstRuns, 50ms); });
    // No event-loop turn has passed yet, so the lock must be taken, and its one signal sent,
    // before runUnderBusyLock() hands back its task.
    QVERIFY(controller.isBusy());
    QCOMPARE(rebuilds.count(), 1);

    auto second =
        controller.runUnderBusyLock([secondRuns] { return countedAction(secondRuns, 1ms); });
    // A refused action isn't queued: its task is finished on return and the callable was never
    // invoked.
    QVERIFY(second.isReady());
    QCOMPARE(*secondRuns, 0);

    test::waitForTask(std::move(first));
    QCOMPARE(*firstRuns, 1);
    QVERIFY(!controller.isBusy());
    // One signal for taking the lock and one for releasing it. The refused action adds none.
    QCOMPARE(rebuilds.count(), 2);
}

void TestLauncherController::busyLockReleasedByError()
{
    LauncherController controller(environment());
    controller.componentComplete();

    auto failing = controller.runUnderBusyLock([] { return failingAction(); });
    QVERIFY(controller.isBusy());
    // The failure comes back as an exception pointer and is thrown again below so that its type
    // can be checked. The lock passes the error on to its caller instead of swallowing it.
    const std::exception_ptr failure = test::waitForFailure(std::move(failing));
    QVERIFY_THROWS_EXCEPTION(LauncherError, std::rethrow_exception(failure));
    QVERIFY(!controller.isBusy());

    // A second action has to run to its end, which shows that the lock can be taken again and not
    // just that isBusy() reads false.
    auto runs = std::make_shared<int>(0);
    test::waitForTask(controller.runUnderBusyLock([runs] { return countedAction(runs, 1ms); }));
    QCOMPARE(*runs, 1);
}

void TestLauncherController::busyLockIdleWhenNotMounted()
{
    // componentComplete() is left out on purpose here: without it the action isn't started, yet
    // the task still finishes, so a caller waiting on it doesn't hang.
    LauncherController controller(environment());
    auto runs = std::make_shared<int>(0);
    test::waitForTask(controller.runUnderBusyLock([runs] { return countedAction(runs, 1ms); }));
    QCOMPARE(*runs, 0);
}

void TestLauncherController::routesAfterLogin_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("parkedFound");
    QTest::addColumn<bool>("logOutDuringParkedCheck");
    QTest::addColumn<bool>("handoffTakesOver");
    QTest::addColumn<bool>("claimRan");
    QTest::addColumn<QStringList>("expectedCalls");
    QTest::addColumn<bool>("noMinutesMessage");

    const QString parked = u"parked"_qs, handoff = u"handoff"_qs, claim = u"claim"_qs,
                  probe = u"probe"_qs;
    // The full chain. A step that answers true ends it, so each later row with such an answer
    // lists a shorter run of the same order.
    QTest::newRow("nothing pending") << 30 << false << false << false << false
                                     << QStringList{parked, handoff, claim, probe} << false;
    QTest::newRow("parked session found")
        << 30 << true << false << false << false << QStringList{parked} << false;
    // No step answers true here. The chain stops because the member is no longer logged in when
    // the parked check returns.
    QTest::newRow("logged out meanwhile")
        << 30 << false << true << false << false << QStringList{parked} << false;
    QTest::newRow("taken over from another computer")
        << 30 << false << false << true << false << QStringList{parked, handoff} << false;
    QTest::newRow("queue claim recovered")
        << 30 << false << false << false << true << QStringList{parked, handoff, claim} << false;
    // With 0 minutes the parked check still comes first; only then does routing stop and show the
    // message, before the handoff step.
    QTest::newRow("no minutes") << 0 << false << false << false << false << QStringList{parked}
                                << true;
}

void TestLauncherController::routesAfterLogin()
{
    QFETCH(int, minutes);
    QFETCH(bool, parkedFound);
    QFETCH(bool, logOutDuringParkedCheck);
    QFETCH(bool, handoffTakesOver);
    QFETCH(bool, claimRan);
    QFETCH(QStringList, expectedCalls);
    QFETCH(bool, noMinutesMessage);

    RoutingController controller(environment());
    controller.componentComplete();
    logIn(controller, minutes);
    controller.parkedFound = parkedFound;
    controller.logOutDuringParkedCheck = logOutDuringParkedCheck;
    controller.handoffTakesOver = handoffTakesOver;
    controller.claimRan = claimRan;

    // Kept as a task instead of being awaited at once, so the running flag can be seen while the
    // first step is suspended.
    auto routing = controller.routeAfterLogin();
    QVERIFY(controller.continuity().postLoginRoutingRunning);
    test::waitForTask(std::move(routing));

    QCOMPARE(controller.calls, expectedCalls);
    QVERIFY(!controller.continuity().postLoginRoutingRunning);
    const auto &messages = controller.notifier()->timedMessages()->entries();
    // Checked in all rows, so a message shown on a path that has minutes left fails too.
    QCOMPARE(messages.size(), noMinutesMessage ? 1 : 0);
    if (noMinutesMessage) {
        QCOMPARE(messages.constFirst().title, u"Message"_qs);
        QCOMPARE(messages.constFirst().lines,
                 (QStringList{u"남은 시간이 없습니다."_qs, u"충전 후 이용해 주세요."_qs}));
    }
}

void TestLauncherController::noMinutesShowsTimedMessageForItsTime()
{
    test::ScopedTimings scoped;
    // Shortened to 120 ms before the controller is built, so the test needn't wait for the usual
    // time.
    timings().noMinutesMessage = 120ms;
    RoutingController controller(environment());
    controller.componentComplete();
    logIn(controller, 0);

    test::waitForTask(controller.routeAfterLogin());
    NotificationListModel *messages = controller.notifier()->timedMessages();
    QCOMPARE(messages->rowCount(), 1);

    // Started before the message is reported as shown, so the measured time can't come out shorter
    // than the time the message really stood.
    QElapsedTimer shownFor;
    shownFor.start();
    controller.notifier()->timedMessageShown(messages->entries().constFirst().id);
    // The 5000 ms only bound the wait. The lower bound of 120 ms is checked on the next line, so a
    // message removed too early fails as well.
    QTRY_COMPARE_WITH_TIMEOUT(messages->rowCount(), 0, 5000);
    QVERIFY(shownFor.elapsed() >= 120);
}

void TestLauncherController::routingFlagClearedWhenAStepFails()
{
    RoutingController controller(environment());
    controller.componentComplete();
    logIn(controller, 30);
    controller.parkedCheckFails = true;

    // The error has to reach the caller, the flag has to be cleared on that path too, and no step
    // may follow the failed one.
    const std::exception_ptr failure = test::waitForFailure(controller.routeAfterLogin());
    QVERIFY_THROWS_EXCEPTION(LauncherError, std::rethrow_exception(failure));
    QVERIFY(!controller.continuity().postLoginRoutingRunning);
    QCOMPARE(controller.calls, QStringList{u"parked"_qs});
}

void TestLauncherController::heartbeatTimerHonoursPendingProgramExit()
{
    LauncherController controller(environment());
    controller.componentComplete();

    controller.seat()->startHeartbeatTimer();
    QVERIFY(controller.seat()->heartbeat().timer &&
            controller.seat()->heartbeat().timer->isActive());
    QCOMPARE(controller.seat()->heartbeat().timer->intervalAsDuration(),
             timings().heartbeatInterval);

    controller.seat()->currentSession().programExit1Pending = true;
    // The same call that started the timer now has to take it away: with the exit pending, no
    // timer object may be left, not even a stopped one.
    controller.seat()->startHeartbeatTimer();
    QVERIFY(!controller.seat()->heartbeat().timer);
}

void TestLauncherController::sessionEnded_data()
{
    QTest::addColumn<bool>("serverEnded");
    QTest::addColumn<bool>("isCurrent");
    QTest::addColumn<QString>("sessionKey");
    QTest::addColumn<QString>("lastEndedKey");
    QTest::addColumn<bool>("expected");

    // Two separate ways lead to true. The server's word counts only for the current session, while
    // a key equal to the last one ended here counts even when the session is no longer current.
    QTest::newRow("server ended the current session")
        << true << true << u"k1"_qs << QString() << true;
    QTest::newRow("server ended another session")
        << true << false << u"k1"_qs << QString() << false;
    QTest::newRow("the launcher ended this key") << false << false << u"k1"_qs << u"k1"_qs << true;
    QTest::newRow("the launcher ended another key")
        << false << true << u"k2"_qs << u"k1"_qs << false;
    QTest::newRow("nothing ended") << false << true << u"k1"_qs << QString() << false;
}

void TestLauncherController::sessionEnded()
{
    QFETCH(bool, serverEnded);
    QFETCH(bool, isCurrent);
    QFETCH(QString, sessionKey);
    QFETCH(QString, lastEndedKey);
    QFETCH(bool, expected);
    // A null string in the row stands for no ended key and becomes an empty optional, so "nothing
    // ended" is not compared as a blank key.
    SessionEndFacts facts{serverEnded, isCurrent, sessionKey,
                          lastEndedKey.isNull() ? std::nullopt
                                                : std::optional<QString>(lastEndedKey)};
    QCOMPARE(hasSessionEnded(facts), expected);
}

void TestLauncherController::resumeAttemptCurrent_data()
{
    // Names the one fact the row spoils. A null string spoils none and is the only row that stays
    // current.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("expected");
    QTest::newRow("current") << QString() << true;
    QTest::newRow("newer attempt") << u"generation"_qs << false;
    QTest::newRow("other member") << u"member"_qs << false;
    QTest::newRow("exiting") << u"exiting"_qs << false;
    QTest::newRow("logging out") << u"logout"_qs << false;
    QTest::newRow("parked lobby ending") << u"parkedLobbyEnd"_qs << false;
    QTest::newRow("not connecting") << u"connecting"_qs << false;
}

void TestLauncherController::resumeAttemptCurrent()
{
    QFETCH(QString, change);
    QFETCH(bool, expected);
    // A starting point where attempt 3 of member01 is current. Each branch below changes a single
    // fact, so a false answer can be traced to that fact alone.
    ResumeAttemptFacts facts;
    facts.mounted = true;
    facts.loggedIn = true;
    facts.resumeRunning = true;
    facts.connecting = true;
    facts.resumeGeneration = 3;
    facts.loggedInMemberId = u"member01"_qs;
    if (change == u"generation")
        facts.resumeGeneration = 4;
    else if (change == u"member")
        facts.loggedInMemberId = u"member02"_qs;
    else if (change == u"exiting")
        facts.exiting = true;
    else if (change == u"logout")
        facts.logoutInProgress = true;
    else if (change == u"parkedLobbyEnd")
        facts.parkedLobbyEndRunning = true;
    else if (change == u"connecting")
        facts.connecting = false;
    // The attempt brings the number and member it started with. With the facts at 4 it is
    // overtaken, though all the flags still hold.
    QCOMPARE(isResumeAttemptCurrent(facts, 3, u"member01"_qs), expected);
}

void TestLauncherController::closeButton_data()
{
    QTest::addColumn<CloseButtonFacts>("facts");
    QTest::addColumn<bool>("enabled");
    CloseButtonFacts idle;
    QTest::newRow("idle") << idle << true;
    // The notice alone disables the button, even though closeActionDisabled is still false.
    CloseButtonFacts notice = idle;
    notice.remoteScreenClosedNoticeShown = true;
    QTest::newRow("remote screen closed notice") << notice << false;
    CloseButtonFacts login = idle;
    login.closeActionDisabled = true;
    login.loginInFlight = true;
    QTest::newRow("login in flight") << login << false;
    // The one row where the disabled flag is set and the button stays usable: the start-up check
    // on its own is excused. The two copies below add a second condition and lose that excuse.
    CloseButtonFacts check = idle;
    check.closeActionDisabled = true;
    check.startupRecoveryCheckRunning = true;
    QTest::newRow("start-up check alone") << check << true;
    CloseButtonFacts checkAndConnect = check;
    checkAndConnect.connecting = true;
    QTest::newRow("start-up check while connecting") << checkAndConnect << false;
    CloseButtonFacts checkAndNotice = check;
    checkAndNotice.remoteScreenClosedNoticeShown = true;
    QTest::newRow("start-up check with the notice") << checkAndNotice << false;
    CloseButtonFacts parked = idle;
    parked.closeActionDisabled = true;
    QTest::newRow("disabled for another reason") << parked << false;
}

void TestLauncherController::closeButton()
{
    QFETCH(CloseButtonFacts, facts);
    QFETCH(bool, enabled);
    QCOMPARE(isCloseButtonEnabled(facts), enabled);
}

void TestLauncherController::presetChoiceIsStoredAtOnce_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("stored");
    QTest::newRow("10") << 10 << 10 << u"10"_qs;
    // 7 is already the preset in use, yet choosing it is still stored and signalled.
    QTest::newRow("7") << 7 << 7 << u"7"_qs;
    // A preset that isn't offered changes nothing: the old one stays, nothing is written and no
    // signal is sent.
    QTest::newRow("not offered") << 12 << 7 << QString();
}

void TestLauncherController::presetChoiceIsStoredAtOnce()
{
    QFETCH(int, choice);
    QFETCH(int, preset);
    QFETCH(QString, stored);
    LauncherController controller(environment());
    controller.componentComplete();
    QSignalSpy rebuilds(&controller, &LauncherController::stateChanged);
    controller.chooseStreamingPreset(choice);
    QCOMPARE(controller.streamingPreset(), preset);
    QCOMPARE(readLauncherSetting(u"lastStreamingPreset"_qs), stored);
    QCOMPARE(rebuilds.count(), stored.isEmpty() ? 0 : 1);
}

void TestLauncherController::gameModeChoiceTakesOnlyAllowedModes_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("mode");
    // 11 is the mode in force after the login, so a refused choice shows as 11. The lock refuses
    // even 21, which is in the allowed list.
    QTest::newRow("allowed") << false << 21 << 21;
    QTest::newRow("not allowed") << false << 13 << 11;
    QTest::newRow("locked") << true << 21 << 11;
}

void TestLauncherController::gameModeChoiceTakesOnlyAllowedModes()
{
    QFETCH(bool, locked);
    QFETCH(int, choice);
    QFETCH(int, mode);
    LauncherController controller(environment());
    controller.componentComplete();
    MemberProfile profile;
    profile.allowedGameModes = {11, 21};
    profile.modeLock = locked;
    acceptLogin(*controller.loginPage(), u"member01"_qs, u"secret"_qs, profile);
    controller.chooseGameMode(choice);
    QCOMPARE(controller.gameMode(), mode);
}

// Runs on a QCoreApplication, which gives the timers their event loop without needing a display.
// The moc include must follow because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLauncherController)
#include "tst_launchercontroller.moc"
