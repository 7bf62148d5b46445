/*
 * Checks which decision decideReopenStart takes for a given set of inputs. Rows start from
 * allowed(), which would proceed, and switch on one or more obstacles; where two are set at once,
 * the row pins which of them wins. Time is part of the inputs and fixed at 100 s, so the repeat
 * guard is tested without waiting.
 */
#include "seat/reopenremotescreen.h"

#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

// Qt Test stores table cells by metatype, so both types must be declared before addColumn and
// QFETCH use them, and outside any namespace.
Q_DECLARE_METATYPE(kavnir::ReopenStart)
Q_DECLARE_METATYPE(kavnir::ReopenStartInputs)

namespace {

// A reopen that may go ahead: a live session with its launch options and nothing running.
ReopenStartInputs allowed()
{
    ReopenStartInputs inputs;
    inputs.hasSession = true;
    inputs.launchOptionsKnown = true;
    inputs.sessionKey = u"S-1"_qs;
    inputs.now = std::chrono::steady_clock::time_point(100s);
    return inputs;
}

ReopenMemory reopened(const QString &key, std::chrono::milliseconds ago)
{
    // Counts back from the same 100 s that allowed() uses as now, so 2999ms gives a last reopen at
    // 97.001 s. The two constants must change together.
    return ReopenMemory{key, std::chrono::steady_clock::time_point(100s) - ago};
}

} // namespace

class TestReopenStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<ReopenStartInputs>("inputs");
        QTest::addColumn<ReopenStart>("expected");

        QTest::newRow("allowed") << allowed() << ReopenStart::proceed;
        ReopenStartInputs inputs = allowed();
        // With connecting alone the answer would be alreadyRunning; a closing spectating page
        // takes precedence.
        inputs.spectatingLeaving = true;
        inputs.connecting = true;
        QTest::newRow("spectating page closing wins") << inputs << ReopenStart::ignore;
        inputs = allowed();
        inputs.endInProgress = true;
        inputs.gfeViewerInPlace = true;
        QTest::newRow("the session is being ended") << inputs << ReopenStart::ignore;
        inputs = allowed();
        inputs.releasing = true;
        inputs.connectorRunning = true;
        QTest::newRow("seat handed over meanwhile") << inputs << ReopenStart::releasing;
        inputs = allowed();
        inputs.connecting = true;
        // A viewer in place does not lift the block while a connection is still being made.
        inputs.gfeViewerInPlace = true;
        QTest::newRow("connecting") << inputs << ReopenStart::alreadyRunning;
        inputs = allowed();
        inputs.connectorRunning = true;
        QTest::newRow("direct connector running") << inputs << ReopenStart::alreadyRunning;
        // The inputs are not reset here: the connector from the row above is still running, and
        // the viewer in place turns alreadyRunning into proceed.
        inputs.gfeViewerInPlace = true;
        QTest::newRow("viewer kept in place") << inputs << ReopenStart::proceed;
        inputs = allowed();
        inputs.hasSession = false;
        QTest::newRow("no session") << inputs << ReopenStart::noSession;
        inputs = allowed();
        inputs.launchOptionsKnown = false;
        QTest::newRow("no launch options") << inputs << ReopenStart::noSession;
        inputs = allowed();
        inputs.serverEnded = true;
        // A reopen 1 s ago would give tooSoon by itself, so this row shows that the ended session
        // is checked first.
        inputs.last = reopened(u"S-1"_qs, 1s);
        QTest::newRow("server ended before the guard") << inputs << ReopenStart::noSession;
        inputs = allowed();
        inputs.last = reopened(u"S-1"_qs, 0ms);
        QTest::newRow("same session, just now") << inputs << ReopenStart::tooSoon;
        inputs.last = reopened(u"S-1"_qs, 2999ms);
        QTest::newRow("same session, under 3 s") << inputs << ReopenStart::tooSoon;
        // The guard ends at exactly 3 s: 2999 ms is still too soon, 3000 ms may proceed.
        inputs.last = reopened(u"S-1"_qs, 3000ms);
        QTest::newRow("same session, 3 s") << inputs << ReopenStart::proceed;
        inputs.last = reopened(u"S-2"_qs, 1s);
        QTest::newRow("other session") << inputs << ReopenStart::proceed;
        // A missing key equals a remembered missing key, so the guard also holds for sessions
        // without one.
        inputs.sessionKey.clear();
        inputs.last = reopened(QString(), 1s);
        QTest::newRow("keyless session, again") << inputs << ReopenStart::tooSoon;
    }

    void decision()
    {
        QFETCH(ReopenStartInputs, inputs);
        QFETCH(ReopenStart, expected);
        QCOMPARE(decideReopenStart(inputs), expected);
    }
};

QTEST_MAIN(TestReopenStart)
#include "tst_reopenstart.moc"
