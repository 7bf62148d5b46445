/*
 * Checks the texts and derived states of the lobby, all through direct calls without a window.
 * Small formatters cover game modes, countdowns, dates and queue positions. deriveLobbyState
 * reduces a set of input flags to a LobbyState, and deriveLobbySeatStatus turns such a state into
 * status line, note and colours. The status tests set up their LobbyState by hand, so they do not
 * depend on the derivation. Optional values stand for facts that are not known, and each formatter
 * has its own text for them.
 */
#include "common/clock.h"
#include "ui/lobbytexts.h"

#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

using OptionalDuration = std::optional<std::chrono::milliseconds>;
// Lets a missing duration be a table value, which a bare number of milliseconds could not express.
Q_DECLARE_METATYPE(OptionalDuration)

class TestLobbyTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gameModeLabel_data();
    void gameModeLabel();
    void offerCountdown_data();
    void offerCountdown();
    void localDateTime();
    void queuePosition();
    void lobbyState_data();
    void lobbyState();
    void blockingIgnoresOnlyTheQueueOperation();
    void seatStatus();
    void gameModeChoice_data();
    void gameModeChoice();
    void parkedExitButtons_data();
    void parkedExitButtons();
};

void TestLobbyTexts::gameModeLabel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("label");
    QTest::newRow("10") << 10 << u"10=SF_일반모드(Self)"_qs;
    QTest::newRow("11") << 11 << u"11=SF_게임모드(Self)"_qs;
    QTest::newRow("12") << 12 << u"12=SF_게임모드(HID 마우스)"_qs;
    QTest::newRow("13") << 13 << u"13=SF_게임모드(HID 마우스+키보드)"_qs;
    QTest::newRow("21") << 21 << u"21=NG_게임모드(GFE)"_qs;
    QTest::newRow("22") << 22 << u"22=NG_일반모드(GFE)"_qs;
    // A mode without a name still shows its number, so the label is not empty.
    QTest::newRow("unknown shows digits") << 7 << u"7"_qs;
}

void TestLobbyTexts::gameModeLabel()
{
    QFETCH(int, mode);
    QTEST(formatGameModeLabel(mode), "label");
}

void TestLobbyTexts::offerCountdown_data()
{
    QTest::addColumn<OptionalDuration>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("no server clock") << OptionalDuration() << u"서버 시간 확인 중"_qs;
    // Zero does not read 00:00: at that point the text says that expiry is being checked.
    QTest::newRow("exactly zero") << OptionalDuration(0ms) << u"만료 여부 확인 중"_qs;
    // Part seconds are cut: 299.5 s becomes 299 s, that is 4 × 60 + 59. In the same way half a
    // second reads 00:00 but still counts as time left.
    QTest::newRow("299.5 s") << OptionalDuration(299'500ms) << u"04:59 남음"_qs;
    QTest::newRow("half a second") << OptionalDuration(500ms) << u"00:00 남음"_qs;
    QTest::newRow("five minutes") << OptionalDuration(300'000ms) << u"05:00 남음"_qs;
}

void TestLobbyTexts::offerCountdown()
{
    QFETCH(OptionalDuration, remaining);
    QTEST(formatOfferCountdown(remaining), "text");
}

void TestLobbyTexts::localDateTime()
{
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5, 3), Qt::LocalTime);
    QCOMPARE(formatLocalDateTime(time), u"2026-03-07 09:05:03"_qs);
    // Without a time the current wall clock is formatted.
    const QString now = formatLocalDateTime(std::nullopt);
    // 19 characters are the length of yyyy-MM-dd HH:mm:ss. Only the date part is compared, because
    // the seconds may move on between the two readings of the clock.
    QCOMPARE(now.size(), 19);
    QCOMPARE(now.left(10), wallClockNow().toLocalTime().toString(u"yyyy-MM-dd"_qs));
}

void TestLobbyTexts::queuePosition()
{
    QCOMPARE(formatQueuePosition(3), u"3번"_qs);
    // An unknown position shows a dash, so it cannot be mistaken for a number.
    QCOMPARE(formatQueuePosition(std::nullopt), u"-"_qs);
}

void TestLobbyTexts::lobbyState_data()
{
    // The first six columns are inputs and the last five are expected results, in the order in
    // which the rows list them.
    QTest::addColumn<bool>("hasTicket");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<bool>("alive");
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("parkedState");
    QTest::addColumn<bool>("parkedConfirmed");
    QTest::addColumn<bool>("queueActive");
    QTest::addColumn<bool>("seatOffered");
    QTest::addColumn<bool>("showSelectors");

    QTest::newRow("plain") << false << false << false << false << false << false << false << false
                           << false << false << true;
    // An unreadable artifact counts as parked even without a ticket, but not as confirmed. The
    // selectors are hidden too, so no new game can be picked while the state is unclear.
    QTest::newRow("unreadable artifact, no ticket")
        << false << true << false << false << false << false << true << false << false << false
        << false;
    // Confirmation takes a ticket and a seat reported alive; the last row has a ticket but no live
    // seat and stays unconfirmed.
    QTest::newRow("ticket confirmed alive") << true << false << true << false << false << false
                                            << true << true << false << false << false;
    QTest::newRow("waiting entry") << false << false << false << true << false << false << false
                                   << false << true << false << false;
    // An offered entry is still an active one, so both queue flags are set.
    QTest::newRow("offered entry") << false << false << false << true << false << true << false
                                   << false << true << true << false;
    // A finished entry no longer holds the user in the queue, so the selectors come back.
    QTest::newRow("terminal entry counts as none")
        << false << false << false << true << true << false << false << false << false << false
        << true;
    // The ticket wins over an offered entry: both queue flags stay false although the entry
    // exists.
    QTest::newRow("parked ignores the queue") << true << false << false << true << false << true
                                              << true << false << false << false << false;
}

void TestLobbyTexts::lobbyState()
{
    LobbyInputs inputs;
    QFETCH(bool, hasTicket);
    QFETCH(bool, unreadable);
    QFETCH(bool, alive);
    QFETCH(bool, hasEntry);
    QFETCH(bool, terminal);
    QFETCH(bool, offered);
    inputs.hasTicket = hasTicket;
    inputs.parkedArtifactUnreadable = unreadable;
    inputs.keptSeatAlive = alive;
    inputs.hasQueueEntry = hasEntry;
    inputs.queueEntryTerminal = terminal;
    inputs.queueEntryOffered = offered;
    const LobbyState state = deriveLobbyState(inputs);
    QTEST(state.parkedState, "parkedState");
    QTEST(state.parkedConfirmed, "parkedConfirmed");
    QTEST(state.queueActive, "queueActive");
    QTEST(state.seatOffered, "seatOffered");
    QTEST(state.showSelectors, "showSelectors");
    // No activity flag is set in these rows, so neither being parked nor waiting in the queue may
    // block the lobby by itself.
    QVERIFY(!state.blocking);
    QVERIFY(state.backEnabled);
}

void TestLobbyTexts::blockingIgnoresOnlyTheQueueOperation()
{
    LobbyInputs queueOnly;
    // Leaving is refused while the queue operation runs, although the lobby is not blocked. The
    // two results are therefore not simply opposites.
    queueOnly.queueOperationRunning = true;
    const LobbyState queueState = deriveLobbyState(queueOnly);
    QVERIFY(!queueState.blocking);
    QVERIFY(!queueState.backEnabled);

    // Pointers to members let one loop switch on each activity by itself. A new blocking flag in
    // LobbyInputs has to be added here to be covered.
    bool LobbyInputs::*const activities[] = {
        &LobbyInputs::spectating,
        &LobbyInputs::parkedCheckRunning,
        &LobbyInputs::resumeRunning,
        &LobbyInputs::connectionStarting,
        &LobbyInputs::parkedLobbyEndRunning,
        &LobbyInputs::logoutRunning,
        &LobbyInputs::parkRunning,
        &LobbyInputs::exiting,
    };
    for (auto activity : activities) {
        // Fresh inputs on each pass keep one activity from hiding that another has no effect.
        LobbyInputs inputs;
        inputs.*activity = true;
        const LobbyState state = deriveLobbyState(inputs);
        QVERIFY(state.blocking);
        QVERIFY(!state.backEnabled);
    }
}

void TestLobbyTexts::seatStatus()
{
    LobbyState ready;
    // The arguments after the state are the countdown text, the parked message and the deadline;
    // here all three are empty.
    const LobbySeatStatus readyStatus = deriveLobbySeatStatus(ready, {}, {}, std::nullopt);
    QCOMPARE(readyStatus.statusLine, u"접속 준비 완료"_qs);
    QVERIFY(!readyStatus.noteBold);

    LobbyState offered;
    offered.seatOffered = true;
    offered.queueActive = true;
    // The countdown goes on a line of its own below the fixed hint that the connection does not
    // start by itself.
    const LobbySeatStatus offeredStatus =
        deriveLobbySeatStatus(offered, u"04:59 남음"_qs, {}, std::nullopt);
    QCOMPARE(offeredStatus.note,
             u"자동으로 접속하지 않습니다. 오른쪽의 지금 접속하기를 눌러 주세요.\n04:59 남음"_qs);
    QCOMPARE(offeredStatus.stateColor, QColor(u"#FFB84D"_qs));

    LobbyState confirmed;
    confirmed.parkedState = true;
    confirmed.parkedConfirmed = true;
    const QDateTime deadline(QDate(2026, 12, 24), QTime(23, 0, 0), Qt::LocalTime);
    // A known deadline is added below the parked message in the format of formatLocalDateTime.
    const LobbySeatStatus confirmedStatus =
        deriveLobbySeatStatus(confirmed, {}, u"보존 중입니다."_qs, deadline);
    QCOMPARE(confirmedStatus.statusLine, u"원격 PC 보존 상태 확인 완료"_qs);
    QCOMPARE(confirmedStatus.note, u"보존 중입니다.\n보존 기한: 2026-12-24 23:00:00"_qs);
    QVERIFY(confirmedStatus.noteBold);
    QVERIFY(confirmedStatus.showsBillingClock);

    LobbyState unconfirmed;
    unconfirmed.parkedState = true;
    // Without a deadline the note is the message alone, with no empty second line.
    const LobbySeatStatus unconfirmedStatus =
        deriveLobbySeatStatus(unconfirmed, {}, u"확인 필요"_qs, std::nullopt);
    QCOMPARE(unconfirmedStatus.statusLine, u"원격 PC 보존 상태 확인 필요"_qs);
    QCOMPARE(unconfirmedStatus.note, u"확인 필요"_qs);
    // An unconfirmed state must not look like the ready one, so the test asks for a different
    // colour without naming it.
    QVERIFY(unconfirmedStatus.stateColor != readyStatus.stateColor);
    QVERIFY(!unconfirmedStatus.noteBold);
}

void TestLobbyTexts::gameModeChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("accepted");
    QTest::newRow("allowed") << u"12"_qs << 12;
    // 21 has a label of its own but is not in the allowed list, so knowing a mode is not enough to
    // accept it.
    QTest::newRow("not allowed") << u"21"_qs << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("not a number") << u"게임"_qs << -1;
}

void TestLobbyTexts::gameModeChoice()
{
    QFETCH(QString, choice);
    QFETCH(int, accepted);
    const QList<int> allowed{11, 12, 10};
    // An empty result is mapped to -1, which is not in the allowed list, so a refusal cannot be
    // mistaken for an accepted mode.
    QCOMPARE(acceptGameModeChoice(choice, allowed).value_or(-1), accepted);
}

void TestLobbyTexts::parkedExitButtons_data()
{
    QTest::addColumn<QString>("ticketMember");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("blocking");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("same member, idle") << u"kim01"_qs << u"kim01"_qs << false << true;
    QTest::newRow("same member, busy") << u"kim01"_qs << u"kim01"_qs << true << false;
    // A ticket that belongs to another member keeps the buttons disabled even when nothing else is
    // running.
    QTest::newRow("other member, idle") << u"lee02"_qs << u"kim01"_qs << false << false;
    // Two empty names are equal, so comparing them alone would enable the buttons with nobody
    // logged in. An empty member has to be refused as well.
    QTest::newRow("nobody logged in") << QString() << QString() << false << false;
}

void TestLobbyTexts::parkedExitButtons()
{
    QFETCH(QString, ticketMember);
    QFETCH(QString, member);
    QFETCH(bool, blocking);
    QTEST(parkedExitButtonsEnabled(ticketMember, member, blocking), "enabled");
}

// These tests need no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestLobbyTexts)
#include "tst_lobbytexts.moc"
