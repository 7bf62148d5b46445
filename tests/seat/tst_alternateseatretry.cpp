/*
 * Checks which seat keys open the reassignment panel, how the panel counts down and when its retry
 * stays idle. Each test gets a fresh shell and calls the countdown functions on its seat session,
 * then reads the connection screen and the page index. The count runs on a timer, so the longer
 * test waits on the event loop for it to move.
 */
#include "common/timings.h"
#include "fakeseatshell.h"
#include "seat/alternateseatretry.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {
// 36 characters with capital letters, so comparing with toLower() shows that the stored key was
// lower-cased.
const QString failedKey = u"3F2B8C1E-0A4D-4E7B-9C21-5D6E7F809A1B"_qs;
} // namespace

// The seat-reassignment panel's countdown and its one retry, on a seat session whose
// shell is a fake: no service is reached unless the retry really starts a connect.
class TestAlternateSeatRetry : public QObject
{
    Q_OBJECT

private:
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeSeatShell> m_shell;

private Q_SLOTS:
    void init()
    {
        m_timings.emplace();
        // Spread over thirty ticks, this makes a tick about 100 ms.
        timings().seatReassignmentWait = 3000ms;
        m_folder = std::make_unique<QTemporaryDir>();
        m_shell = std::make_unique<FakeSeatShell>(m_folder->path());
    }

    void cleanup()
    {
        // The shell goes first, while the folder its supervisor was given and the test's timings
        // still exist.
        m_shell.reset();
        m_folder.reset();
        m_timings.reset();
    }

    void keysThatShowNoPanel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("35 characters") << failedKey.left(35);
        QTest::newRow("37 characters") << failedKey + u'0';
        // The length stays 36, so the letter g is the one reason left to refuse this key.
        QTest::newRow("not hex") << QString(failedKey).replace(0, 1, u'g');
    }

    void keysThatShowNoPanel()
    {
        QFETCH(QString, key);
        QVERIFY(!startAlternateSeatCountdown(m_shell->seat, key));
        QVERIFY(m_shell->seat.connectionScreen().reassignmentText.isEmpty());
        QVERIFY(!m_shell->seat.connectionScreen().reassignmentTimer);
    }

    void noPanelOnceTheScreenIsGone()
    {
        m_shell->mounted = false;
        QVERIFY(!startAlternateSeatCountdown(m_shell->seat, failedKey));
        QVERIFY(m_shell->seat.connectionScreen().reassignmentText.isEmpty());
    }

    // Thirty ticks from 30 to 0, the texts following; the retry does nothing before 0.
    void countsDownThirtyTicksAndOffersOneRetry()
    {
        ConnectionScreenState &screen = m_shell->seat.connectionScreen();
        screen.errorCode = 4088;
        // The spaces make the argument 39 characters long; it is accepted because they are trimmed
        // before the key is judged.
        QVERIFY(startAlternateSeatCountdown(m_shell->seat, u"  "_qs + failedKey + u" "_qs));
        QCOMPARE(m_shell->viewIndex, 2);
        QCOMPARE(screen.errorCode, 0);
        QCOMPARE(screen.reassignmentSeconds, 30);
        QCOMPARE(screen.reassignmentSessionKey, failedKey.toLower());
        QCOMPARE(screen.statusText,
                 u"다른 좌석이 배정됩니다.\n약 (30)초 후에 접속을 시도해 주세요."_qs);

        QTRY_VERIFY_WITH_TIMEOUT(screen.reassignmentSeconds <= 28, 2000);
        // Shows that the count still runs, so the retry below really comes too early.
        QVERIFY(screen.reassignmentSeconds >= 1);
        QCOMPARE(screen.statusText,
                 u"다른 좌석이 배정됩니다.\n약 (%1)초 후에 접속을 시도해 주세요."_qs.arg(
                     screen.reassignmentSeconds));
        // A retry that took effect would use up the stored key, so an unchanged key and page mean
        // that nothing was started.
        waitForTask(retryWithAlternateSeat(&m_shell->seat));
        QCOMPARE(screen.reassignmentSessionKey, failedKey.toLower());
        QCOMPARE(m_shell->viewIndex, 2);

        QTRY_COMPARE_WITH_TIMEOUT(screen.reassignmentSeconds, 0, 6000);
        QCOMPARE(screen.statusText, u"이제 다시 접속을 시도해 보세요."_qs);
        // Waits instead of checking at once, since the timer may be held a moment longer than the
        // last second.
        QTRY_VERIFY(!screen.reassignmentTimer);

        // Another connect runs: still no retry.
        m_shell->seat.currentSession().connecting = true;
        // The count is at 0 by now, so the connecting flag is what holds the retry back.
        waitForTask(retryWithAlternateSeat(&m_shell->seat));
        QCOMPARE(screen.reassignmentSessionKey, failedKey.toLower());
        QCOMPARE(m_shell->viewIndex, 2);
    }

    void resetHidesThePanelAndStopsTheCount()
    {
        QVERIFY(startAlternateSeatCountdown(m_shell->seat, failedKey));
        // The count has just begun at 30, so the 0 seconds checked below come from the reset and
        // not from a finished count.
        resetReassignmentPanel(m_shell->seat);
        const ConnectionScreenState &screen = m_shell->seat.connectionScreen();
        QVERIFY(screen.reassignmentText.isEmpty());
        QVERIFY(screen.reassignmentSessionKey.isEmpty());
        QVERIFY(!screen.reassignmentTimer);
        QTest::qWait(50);
        QCOMPARE(screen.reassignmentSeconds, 0);
        QVERIFY(screen.reassignmentText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAlternateSeatRetry)
#include "tst_alternateseatretry.moc"
