/*
 * Pins down the wording and the choices of the connection screen by calling its functions
 * directly, with no window. Most cases are tables: a slot ending in _data fills the rows, and Qt
 * Test then runs the slot of the same name once per row, with QFETCH reading the columns by name.
 * Inputs are plain values such as a step index, a health word or a number of seconds, and results
 * are compared as exact Korean text, flags or enum values. No state passes between the cases, so
 * each can be run alone.
 */
#include "ui/connectiondatetime.h"
#include "ui/connectionnotice.h"
#include "ui/connectionpane.h"
#include "ui/connectionseathealth.h"
#include "ui/connectiontrace.h"

#include <QTest>
#include <QTimeZone>

using namespace kavnir;

class TestConnectionScreenTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the order server ended, screen closed, reassignment, progress. Three of them
    // set two conditions at once, so checking the conditions in another order would pick the wrong
    // pane in at least one row.
    void panePrecedence_data()
    {
        QTest::addColumn<bool>("serverEnded");
        QTest::addColumn<bool>("remoteClosed");
        QTest::addColumn<QString>("reassignment");
        QTest::addColumn<int>("pane");
        QTest::newRow("nothing") << false << false << QString() << int(ConnectionPane::Progress);
        QTest::newRow("server ended hides screen closed")
            << true << true << QString() << int(ConnectionPane::ServerEnded);
        QTest::newRow("server ended hides a countdown")
            << true << false << u"x"_qs << int(ConnectionPane::ServerEnded);
        QTest::newRow("screen closed hides a countdown")
            << false << true << u"x"_qs << int(ConnectionPane::RemoteScreenClosed);
        QTest::newRow("countdown hides the progress")
            << false << false << u"x"_qs << int(ConnectionPane::Reassignment);
    }

    void panePrecedence()
    {
        QFETCH(bool, serverEnded);
        QFETCH(bool, remoteClosed);
        QFETCH(QString, reassignment);
        QFETCH(int, pane);
        // The braces fill the argument by position. The first two values are both bool, so
        // swapping them would still compile.
        QCOMPARE(int(chooseConnectionPane({serverEnded, remoteClosed, reassignment})), pane);
    }

    void progressState_data()
    {
        QTest::addColumn<int>("failureCode");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("state");
        QTest::newRow("connecting") << 0 << false << int(ConnectionProgressState::Progress);
        QTest::newRow("connected") << 0 << true << int(ConnectionProgressState::Success);
        // Code 0 stands for no failure. With 4310 the state is Failure although connected is true,
        // so the failure has to be tested before the connection.
        QTest::newRow("failure wins over connected")
            << 4310 << true << int(ConnectionProgressState::Failure);
    }

    void progressState()
    {
        QFETCH(int, failureCode);
        QFETCH(bool, connected);
        QFETCH(int, state);
        QCOMPARE(int(connectionProgressState(failureCode, connected)), state);
    }

    void trace_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("words");
        // Rows before the current step read DONE, the current one NOW and later ones WAIT, so step
        // 2 gives two DONE, one NOW and two WAIT.
        QTest::newRow("progress at step 2") << 2 << int(ConnectionProgressState::Progress) << false
                                            << u"DONE DONE NOW WAIT WAIT"_qs;
        // After a failure no row reads NOW: step 2 itself drops to WAIT, while the two steps
        // before it stay DONE.
        QTest::newRow("failure at step 2") << 2 << int(ConnectionProgressState::Failure) << false
                                           << u"DONE DONE WAIT WAIT WAIT"_qs;
        // On success the last row is DONE as well, where step 4 in progress would leave it at NOW.
        QTest::newRow("success") << 4 << int(ConnectionProgressState::Success) << true
                                 << u"DONE DONE DONE DONE DONE"_qs;
        // Steps count from zero and there are five, so 9 becomes 4, and -3 in the next row becomes
        // 0.
        QTest::newRow("step beyond the last is clamped")
            << 9 << int(ConnectionProgressState::Progress) << false
            << u"DONE DONE DONE DONE NOW"_qs;
        QTest::newRow("negative step is clamped") << -3 << int(ConnectionProgressState::Progress)
                                                  << false << u"NOW WAIT WAIT WAIT WAIT"_qs;
    }

    void trace()
    {
        QFETCH(int, step);
        QFETCH(int, state);
        QFETCH(bool, connected);
        QFETCH(QString, words);
        const auto rows = buildConnectionTrace(step, ConnectionProgressState(state), connected);
        QStringList got;
        for (const ConnectionTraceRow &row : rows)
            got.append(row.word);
        // Comparing the joined words first also proves that five rows exist, because a failed
        // QCOMPARE leaves the function before at(4) is reached.
        QCOMPARE(got.join(u' '), words);
        QCOMPARE(rows.at(0).name, u"대상PC 검색"_qs);
        QCOMPARE(rows.at(4).name, u"스트리밍 시작"_qs);
    }

    void stepLabelAndName()
    {
        // The label counts from one and the argument from zero, so 2 reads STEP 3. The name lookup
        // clamps as the trace does: 7 gives the fifth name.
        QCOMPARE(connectionStepLabel(2), u"STEP 3 / 5"_qs);
        QCOMPARE(connectionStepName(2), u"앱 실행 요청"_qs);
        QCOMPARE(connectionStepName(7), u"스트리밍 시작"_qs);
    }

    void progressWithoutALimit()
    {
        // With a limit of 0 there is nothing to divide by, so the result is empty and has to be
        // tested before it is dereferenced. The header still prints the 0 as it is.
        QVERIFY(!connectionProgressFraction(5, 0));
        QCOMPARE(connectionHeader(ConnectionProgressState::Progress, 0).thirdLine,
                 u"최대 0초 동안 실제 엔진 신호를 확인합니다."_qs);
        // 90 seconds out of 45 would be 2.0, but the fraction stops at 1.0.
        QCOMPARE(*connectionProgressFraction(90, 45), 1.0);
    }

    void seatHealth_data()
    {
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("text");
        QTest::newRow("alive") << u"alive"_qs << u"좌석 온라인 · 동일 PC 재열기 가능"_qs;
        QTest::newRow("stale") << u"heartbeat_stale"_qs << u"좌석 생존신호 끊김 · 재열기 중지"_qs;
        QTest::newRow("launch config")
            << u"launch_config_invalid"_qs << u"동일 PC 실행정보 재검증 실패"_qs;
        QTest::newRow("network") << u"network_unavailable"_qs
                                 << u"서버 확인 지연 · 재열기 일시 중지"_qs;
        QTest::newRow("ended") << u"ended"_qs << u"사용 세션 종료됨"_qs;
        QTest::newRow("checking") << u"checking"_qs << u"좌석 생존상태 확인 중"_qs;
        // The match is case-sensitive: "Alive" is not "alive", so it falls back to the same text
        // as "checking" instead of claiming that the seat is online.
        QTest::newRow("unknown, different case") << u"Alive"_qs << u"좌석 생존상태 확인 중"_qs;
    }

    void seatHealth()
    {
        QFETCH(QString, health);
        QFETCH(QString, text);
        QCOMPARE(describeSeatHealth(health), text);
    }

    void shortDateTime()
    {
        // The time is built as local time so that the expected text holds in whatever time zone
        // the test runs.
        const QDateTime local(QDate(2026, 3, 7), QTime(9, 5, 41), Qt::LocalTime);
        // Month and day carry no leading zero but the hour and minute do, and the 41 seconds are
        // cut off. Passing true puts the year in front.
        QCOMPARE(formatShortDateTime(local), u"3월 7일 09:05"_qs);
        QCOMPARE(formatShortDateTime(local, true), u"2026년 3월 7일 09:05"_qs);
        // The same instant given in UTC must print the same text, which works only if the function
        // converts to local time before formatting.
        QCOMPARE(formatShortDateTime(local.toUTC()), u"3월 7일 09:05"_qs);
    }

    void reassignmentCountdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("counting") << 12 << u"(12)초 기다려 주세요"_qs << false;
        // The shown number is capped, so 45 seconds reads 30. The button stays disabled until the
        // count reaches 0, when its label changes too.
        QTest::newRow("above 30 shown as 30") << 45 << u"(30)초 기다려 주세요"_qs << false;
        QTest::newRow("ready") << 0 << u"다시 접속하기"_qs << true;
    }

    void reassignmentCountdown()
    {
        QFETCH(int, seconds);
        QFETCH(QString, primary);
        QFETCH(bool, enabled);
        const ConnectionNotice notice = buildReassignmentNotice(seconds);
        QCOMPARE(notice.primaryLabel, primary);
        QCOMPARE(notice.primaryEnabled, enabled);
        QVERIFY(!notice.caption.contains(u"◆"));
        // The accent follows the button: green once reconnecting is possible, amber while the user
        // has to wait.
        QCOMPARE(notice.accent, enabled ? NoticeAccent::green : NoticeAccent::amber);
    }

    void serverEndedBlankReason()
    {
        // A reason made of spaces counts as missing, so row 1 shows a default sentence instead of
        // a blank. The code 5502 appears in row 2 as plain digits.
        const ConnectionNotice notice =
            buildServerEndedNotice(u"2026-03-07 09:05:41"_qs, u"  "_qs, 5502);
        QCOMPARE(notice.caption, u"서버와의 연결이 종료되었습니다."_qs);
        QCOMPARE(notice.rows.at(1).value, u"서버에서 사용 종료를 확인했습니다."_qs);
        QCOMPARE(notice.rows.at(2).value, u"5502"_qs);
    }

    void remoteClosedButtons_data()
    {
        QTest::addColumn<bool>("launchOptions");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<bool>("exit1");
        QTest::newRow("reopen possible") << true << false << true << true;
        // Missing launch options disable only the reopen button; exit stays available. A held busy
        // lock, as in the next row, disables both.
        QTest::newRow("no launch options") << false << false << false << true;
        QTest::newRow("busy lock held") << true << true << false << false;
    }

    void remoteClosedButtons()
    {
        QFETCH(bool, launchOptions);
        QFETCH(bool, busy);
        QFETCH(bool, reopen);
        QFETCH(bool, exit1);
        // Fields that do not vary are set so that they cannot be what disables a button; the two
        // fetched flags alone decide the outcome.
        RemoteClosedInputs inputs;
        inputs.hasSession = true;
        inputs.seatHealth = u"alive"_qs;
        inputs.billing = true;
        inputs.launchOptionsKnown = launchOptions;
        inputs.busyLockHeld = busy;
        inputs.parkAllowed = true;
        const ConnectionNotice notice = buildRemoteClosedNotice(inputs);
        QCOMPARE(notice.primaryEnabled, reopen);
        QCOMPARE(notice.secondaryEnabled, exit1);
        // Parking does not depend on the launch options, so it stays enabled in the row where
        // reopening is not.
        QCOMPARE(notice.parkEnabled, !busy);
        QVERIFY(notice.detached);
        QCOMPARE(notice.message,
                 u"원격PC는 계속 돌아가고 있으며\n서버 과금도 계속 진행 중입니다."_qs);
        QCOMPARE(notice.rows.at(4).value, u"원격 화면 창이 닫혔습니다."_qs);
    }

    void remoteClosedMessageWhileChecking()
    {
        // Health is still being checked while billing is already known to run. The message then
        // promises neither, but the billing row keeps saying that charges continue.
        RemoteClosedInputs inputs;
        inputs.hasSession = true;
        inputs.seatHealth = u"checking"_qs;
        inputs.billing = true;
        const ConnectionNotice notice = buildRemoteClosedNotice(inputs);
        QCOMPARE(notice.message, u"원격PC 생존과 과금 상태를\n서버에서 다시 확인하고 있습니다."_qs);
        QCOMPARE(notice.rows.at(2).value, u"서버 과금 계속 진행 중"_qs);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because a Q_OBJECT class declared in a .cpp has no header for moc to
// handle.
QTEST_GUILESS_MAIN(TestConnectionScreenTexts)
#include "tst_connectionscreentexts.moc"
