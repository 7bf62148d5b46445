/*
 * Checks the two rules behind closing the main window: which action a set of facts leads to, and
 * whether the program may exit while a parked seat is kept. Both are called as plain functions on
 * fact structs, so no window, controller or event loop takes part. Rows start from a small base
 * state and change a few facts, then one test slot per rule compares the answer. The number at the
 * start of a row name is the place of its rule in the order of precedence.
 */
#include "seat/mainwindowcloseaction.h"

#include <QTest>

using namespace kavnir;

// Needed so that QTest can hold these types in data columns and fetch them again by type.
Q_DECLARE_METATYPE(kavnir::MainWindowCloseFacts)
Q_DECLARE_METATYPE(kavnir::MainWindowCloseAction)
Q_DECLARE_METATYPE(kavnir::ParkedSeatExitFacts)

namespace {

using Action = MainWindowCloseAction;
using Ticket = ParkedSessionTicketState;

// A member in the lobby of a kept seat: nothing but the lobby's own buttons may exit.
MainWindowCloseFacts parkedLobby()
{
    // Left alone this gives disabled by rule 4. All three facts are needed, as the rows that spoil
    // one of them show.
    MainWindowCloseFacts facts;
    facts.loggedIn = true;
    facts.lobbyShown = true;
    facts.ticket = Ticket::parked;
    return facts;
}

// The session bills and nothing else runs.
MainWindowCloseFacts billing()
{
    // Left alone this would ask to confirm the session end, so a row built on it that expects
    // disabled shows that the added fact outranks billing.
    MainWindowCloseFacts facts;
    facts.loggedIn = true;
    facts.hasServiceSession = true;
    facts.billingWithoutPendingExit = true;
    return facts;
}

ParkedSeatExitFacts keptSeatBehindClosedScreen()
{
    // Left alone this allows the exit, so each row can spoil it with a single change.
    ParkedSeatExitFacts facts;
    facts.remoteScreenClosedNoticeShown = true;
    facts.ticket = Ticket::parked;
    return facts;
}

} // namespace

// Each pair below is a table of rows and one comparison, so a new rule or blocker needs only new
// rows.
class TestMainWindowCloseAction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds its own condition together with the next row's, so the row that
    // comes first must win.
    void firstRuleThatAppliesWins_data()
    {
        QTest::addColumn<MainWindowCloseFacts>("facts");
        QTest::addColumn<Action>("expected");

        // Default facts match no numbered rule, which leaves the plain question as the fallback.
        QTest::newRow("nothing running asks plainly")
            << MainWindowCloseFacts{} << Action::confirmProgramExit;

        MainWindowCloseFacts facts = billing();
        facts.remoteScreenClosedNoticeShown = true;
        facts.loginInFlight = true;
        QTest::newRow("1 closed-screen notice over a login") << facts << Action::disabled;
        facts = billing();
        facts.remoteScreenClosedNoticeShown = true;
        QTest::newRow("1 closed-screen notice over billing") << facts << Action::disabled;

        facts = billing();
        facts.loginInFlight = true;
        facts.connecting = true;
        QTest::newRow("2 login over a connect") << facts << Action::disabled;
        facts = billing();
        facts.loginInFlight = true;
        QTest::newRow("2 login over billing") << facts << Action::disabled;

        // Pairs a label with a pointer to a flag, so the loop can set a different flag on each
        // pass without a branch for each.
        const QList<std::pair<const char *, bool MainWindowCloseFacts::*>> running = {
            {"spectating", &MainWindowCloseFacts::spectatingPageOpen},
            {"recovery check", &MainWindowCloseFacts::startupRecoveryCheckRunning},
            {"parked check", &MainWindowCloseFacts::parkedCheckRunning},
            {"connect", &MainWindowCloseFacts::connecting},
            {"session end", &MainWindowCloseFacts::sessionEndRunning},
            {"parked-lobby end", &MainWindowCloseFacts::parkedLobbyEndRunning},
            {"park preparation", &MainWindowCloseFacts::parkPreparationRunning},
            {"resume", &MainWindowCloseFacts::resumeRunning}};
        for (const auto &[name, flag] : running) {
            // Rebuilt from the base on each pass, so the flag set before doesn't carry over and
            // hide one that has no effect.
            facts = billing();
            facts.*flag = true;
            QTest::addRow("3 %s over billing", name) << facts << Action::disabled;
        }
        // Rules 3 and 4 both answer disabled here, so the row only fixes that the combination
        // never becomes a question.
        facts = parkedLobby();
        facts.startupRecoveryCheckRunning = true;
        QTest::newRow("3 recovery check in the parked lobby") << facts << Action::disabled;

        facts = parkedLobby();
        QTest::newRow("4 parked lobby") << facts << Action::disabled;
        // A resuming ticket counts like a parked one for the lobby.
        facts.ticket = Ticket::resuming;
        QTest::newRow("4 parked lobby resuming") << facts << Action::disabled;
        // The lobby of a kept seat without a member, on another view or beside a live
        // session is not the parked lobby: the kept seat asks to leave it running.
        for (const char *name : {"not logged in", "another view", "live session"}) {
            facts = parkedLobby();
            if (qstrcmp(name, "not logged in") == 0)
                facts.loggedIn = false;
            else if (qstrcmp(name, "another view") == 0)
                facts.lobbyShown = false;
            else
                facts.hasServiceSession = true;
            // Spoiling one fact drops rule 4 and the kept seat's own question applies. The
            // live-session row leaves billingWithoutPendingExit false, so having a session isn't
            // enough to reach the billing rule.
            QTest::addRow("4 does not hold: %s", name) << facts << Action::confirmParkedProgramExit;
        }

        for (Ticket ticket : {Ticket::draft, Ticket::prepared}) {
            facts = billing();
            facts.ticket = ticket;
            // Set as well so that rule 6 is in play beside billing. For these two ticket states
            // the answer must be disabled either way.
            facts.resumedSessionAwaitingConfirmation = true;
            QTest::addRow("5 park under way (%d) over billing", int(ticket))
                << facts << Action::disabled;
        }

        facts = billing();
        facts.ticket = Ticket::resuming;
        facts.resumedSessionAwaitingConfirmation = true;
        QTest::newRow("6 resumed session awaiting confirmation over billing")
            << facts << Action::disabled;
        // The flag for the awaited confirmation is still set here. The server's end alone lifts
        // rule 6, and billing then decides.
        facts.serverEnded = true;
        QTest::newRow("6 does not hold once the server ended it")
            << facts << Action::confirmSessionEnd;
        facts = billing();
        // The flag means nothing without a ticket, so billing decides as if it weren't set.
        facts.resumedSessionAwaitingConfirmation = true;
        QTest::newRow("6 does not hold without a ticket") << facts << Action::confirmSessionEnd;

        // The kept seat would ask its own question, but billing comes first and asks about the
        // session.
        facts = billing();
        facts.ticket = Ticket::parked;
        QTest::newRow("7 billing over a kept seat") << facts << Action::confirmSessionEnd;
        facts = billing();
        // The session is still there, but billing no longer holds and no ticket is present, so the
        // plain question is left.
        facts.billingWithoutPendingExit = false;
        QTest::newRow("7 does not hold with program exit 1 pending")
            << facts << Action::confirmProgramExit;

        facts = MainWindowCloseFacts{};
        facts.loggedIn = true;
        facts.ticket = Ticket::resuming;
        QTest::newRow("8 kept seat from another view") << facts << Action::confirmParkedProgramExit;
        // Added to the facts of the row before: the outstanding clean-up takes away the kept-seat
        // question, and the plain one takes its place.
        facts.recoveryCleanUpOutstanding = true;
        QTest::newRow("8 does not hold with a clean-up outstanding")
            << facts << Action::confirmProgramExit;
    }

    void firstRuleThatAppliesWins()
    {
        QFETCH(MainWindowCloseFacts, facts);
        QFETCH(Action, expected);
        QCOMPARE(decideMainWindowCloseAction(facts), expected);
    }

    void keptSeatExitNeedsEveryCondition_data()
    {
        QTest::addColumn<ParkedSeatExitFacts>("facts");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("parked behind the closed screen") << keptSeatBehindClosedScreen() << true;
        ParkedSeatExitFacts facts = keptSeatBehindClosedScreen();
        // Parked and resuming are the two ticket states that allow the exit; the loop below covers
        // the other two and the missing ticket.
        facts.ticket = Ticket::resuming;
        QTest::newRow("resuming") << facts << true;
        for (std::optional<Ticket> ticket : {std::optional<Ticket>(), std::optional(Ticket::draft),
                                             std::optional(Ticket::prepared)}) {
            facts = keptSeatBehindClosedScreen();
            facts.ticket = ticket;
            // The row name shows the ticket as a number, with -1 for none, so the empty optional
            // is never dereferenced.
            QTest::addRow("ticket %d", ticket ? int(*ticket) : -1) << facts << false;
        }
        facts = keptSeatBehindClosedScreen();
        // The notice is required, not merely tolerated: a parked ticket without it isn't enough.
        facts.remoteScreenClosedNoticeShown = false;
        QTest::newRow("no closed-screen notice") << facts << false;
        // Each of these flags must refuse the exit by itself, so it is set alone on a fresh base
        // that would otherwise allow it.
        const QList<std::pair<const char *, bool ParkedSeatExitFacts::*>> blockers = {
            {"server ended", &ParkedSeatExitFacts::serverEnded},
            {"connecting", &ParkedSeatExitFacts::connecting},
            {"resume running", &ParkedSeatExitFacts::resumeRunning},
            {"engine running", &ParkedSeatExitFacts::engineProcessRunning},
            {"clean-up outstanding", &ParkedSeatExitFacts::recoveryCleanUpOutstanding}};
        for (const auto &[name, flag] : blockers) {
            facts = keptSeatBehindClosedScreen();
            facts.*flag = true;
            QTest::addRow("%s", name) << facts << false;
        }
    }

    void keptSeatExitNeedsEveryCondition()
    {
        QFETCH(ParkedSeatExitFacts, facts);
        QFETCH(bool, allowed);
        QCOMPARE(canExitKeepingParkedSeat(facts), allowed);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowCloseAction)
#include "tst_mainwindowcloseaction.moc"
