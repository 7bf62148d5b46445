/*
 * Runs the retry flow around an end action against a fake window and a scripted action, and checks
 * what it asks, records and returns. portOf() turns a FakeShell into the callbacks the flow works
 * through, and actionOf() turns a FakeAction into the attempt it starts. Both fakes are shared by
 * pointer, so a test reads the results from its own locals once the awaited task is done. Ledger
 * texts are read back through titlesSinceStart() and lastDetail(), which skip entries older than
 * the running test.
 */
#include "common/timings.h"
#include "ledger/sessioneventledger.h"
#include "seat/endrequestretry.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// The shell as the end action sees it, recording what the flow did.
struct FakeShell
{
    QObject lifetime;
    bool mounted = true;
    bool endInProgress = false;
    bool exitRecord = false;
    int minimised = 0;
    int broughtToFront = 0;
    QList<bool> answers;         // the member's answers, in order
    QList<qint64> questionTimes; // when each question was put, from the run's start
    QList<EndRetryQuestion> questions;
    QElapsedTimer clock;
};

// The time and the question are noted before the first suspension, so questionTimes holds when a
// question was put, not when it was answered. The 1ms timer then makes the flow wait through the
// event loop, as it would for a dialog. With no answer left the reply is no, so a run that asks
// more often than the test planned ends instead of asking forever.
QCoro::Task<bool> answerLater(FakeShell *shell, EndRetryQuestion question)
{
    shell->questionTimes.append(shell->clock.elapsed());
    shell->questions.append(question);
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(1ms);
    co_await qCoro(tick).waitForTimeout();
    co_return shell->answers.isEmpty() ? false : shell->answers.takeFirst();
}

// The callbacks keep the raw pointer, so the shell must outlive every run started with this port.
EndRetryPort portOf(FakeShell *shell)
{
    EndRetryPort port;
    port.lifetime = &shell->lifetime;
    port.screenExists = [shell] {
        return shell->mounted;
    };
    port.endInProgress = [shell] {
        return shell->endInProgress;
    };
    port.setEndInProgress = [shell](bool on) {
        shell->endInProgress = on;
    };
    port.refresh = [] {
    };
    port.minimiseWindow = [shell] {
        ++shell->minimised;
    };
    port.bringWindowToFront = [shell] {
        ++shell->broughtToFront;
    };
    port.exitRecordExists = [shell] {
        return shell->exitRecord;
    };
    port.askRetry = [shell](EndRetryQuestion question) {
        return answerLater(shell, question);
    };
    return port;
}

// One end action attempt: answers `outcomes` in turn after `takes`; throws for -1.
struct FakeAction
{
    QList<int> outcomes; // 1 confirmed, 0 unconfirmed, -1 throws
    std::chrono::milliseconds takes{0};
    int calls = 0;
};

// Counts the attempt before waiting, so calls includes one that is still running. An exhausted
// outcome list means unconfirmed. A throw is kept in the task and reaches the flow where it awaits
// the attempt.
QCoro::Task<bool> runFakeAction(FakeAction *action)
{
    ++action->calls;
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(action->takes);
    co_await qCoro(wait).waitForTimeout();
    const int outcome = action->outcomes.isEmpty() ? 0 : action->outcomes.takeFirst();
    if (outcome < 0)
        throw std::runtime_error("end action broke");
    co_return outcome == 1;
}

// The lambda calls a coroutine instead of being one: the pointer is copied into the coroutine's
// own frame, so a running attempt does not depend on the lambda object.
std::function<QCoro::Task<bool>()> actionOf(FakeAction *action)
{
    return [action] {
        return runFakeAction(action);
    };
}

} // namespace

class TstEndRequestRetry : public QObject
{
    Q_OBJECT

private:
    std::optional<test::ScopedTimings> m_timings;
    // The ledger is one instance for the whole program and may hold entries of earlier tests;
    // those above this sequence belong to the current one.
    qint64 m_ledgerStart = 0;

    QStringList titlesSinceStart() const
    {
        QStringList titles;
        for (const SessionEvent &event : ledgerEntries()) {
            if (event.sequence > m_ledgerStart)
                titles.append(event.title);
        }
        return titles;
    }

    // The last match in ledger order wins, so a title recorded once per attempt yields its latest
    // detail.
    QString lastDetail(const QString &title) const
    {
        QString detail;
        for (const SessionEvent &event : ledgerEntries()) {
            if (event.sequence > m_ledgerStart && event.title == title)
                detail = event.detail;
        }
        return detail;
    }

private Q_SLOTS:
    void initTestCase() { SessionEventLedger::instance()->setLogFolder(QString()); }

    void init()
    {
        m_timings.emplace();
        timings().endRetryGuard = 300ms;
        m_ledgerStart = test::lastLedgerSequence();
    }

    void cleanup() { m_timings.reset(); }

    void confirmedAtOnceAsksNothing()
    {
        FakeShell shell;
        FakeAction action{{1}};
        shell.clock.start();
        QVERIFY(test::waitForTask(
            runEndRequestWithRetry(portOf(&shell), actionOf(&action), u"창 X 종료"_qs)));
        QCOMPARE(action.calls, 1);
        QVERIFY(shell.questions.isEmpty());
        QVERIFY(!shell.endInProgress);
        QCOMPARE(shell.minimised, 1);
    }

    void questionWaitsForTheGuard_data()
    {
        QTest::addColumn<int>("actionMs");
        QTest::newRow("quick failure waits the rest") << 20;
        QTest::newRow("slow failure") << 150;
        QTest::newRow("failure after the guard asks at once") << 400;
    }

    void questionWaitsForTheGuard()
    {
        QFETCH(int, actionMs);
        FakeShell shell;
        shell.answers = {true};
        FakeAction action{{0, 1}, std::chrono::milliseconds(actionMs)};
        shell.clock.start();
        QVERIFY(test::waitForTask(
            runEndRequestWithRetry(portOf(&shell), actionOf(&action), u"창 X 종료"_qs, false)));
        QCOMPARE(action.calls, 2);
        QCOMPARE(shell.questionTimes.size(), 1);
        QVERIFY2(shell.questionTimes.first() >= 300,
                 qPrintable(QString::number(shell.questionTimes.first())));
        // The guard counts from the start of the attempt, not from its failure: for 400ms the
        // limit is 650ms, while a further 300ms after the failure would give 700ms. The 20ms and
        // 150ms rows must reach 300ms and have until 550ms.
        QVERIFY2(shell.questionTimes.first() < std::max(actionMs, 300) + 250,
                 qPrintable(QString::number(shell.questionTimes.first())));
        // The false passed as the last argument keeps the window as it is;
        // confirmedAtOnceAsksNothing() omits it and expects one minimise.
        QCOMPARE(shell.minimised, 0);
        QCOMPARE(shell.broughtToFront, 1);
        const EndRetryQuestion &question = shell.questions.first();
        QCOMPARE(question.message,
                 u"종료 신호가 제대로 전달되지 않았습니다.\n지금 다시 종료를 시도할까요?"_qs);
        QCOMPARE(question.title, u"접속 종료 재시도"_qs);
        QCOMPARE(question.yesText, u"예, 다시 종료 시도"_qs);
        QVERIFY(question.subText.isEmpty());
        QCOMPARE(titlesSinceStart(), (QStringList{u"종료 신호 미확인 · 재시도 확인"_qs,
                                                  u"고객이 종료 재시도를 선택함"_qs}));
        // The 8 seconds in this text do not follow endRetryGuard, which is 300ms here.
        QCOMPARE(lastDetail(u"종료 신호 미확인 · 재시도 확인"_qs),
                 u"창 X 종료 · 1회 시도 · 8초 중복 입력 방지"_qs);
        QVERIFY(!shell.endInProgress);
    }

    void memberDeclines_data()
    {
        QTest::addColumn<bool>("exitRecord");
        QTest::addColumn<QString>("detail");
        QTest::newRow("seat still watched") << false << u"로그아웃 · 원격 세션과 통신 추적 유지"_qs;
        QTest::newRow("program exit goes on")
            << true << u"로그아웃 · 종료① 의도 유지 · 로컬 사용 중단 상태에서 자동 재전달"_qs;
    }

    void memberDeclines()
    {
        QFETCH(bool, exitRecord);
        QFETCH(QString, detail);
        FakeShell shell;
        shell.exitRecord = exitRecord;
        shell.answers = {true, false};
        // The first attempt is unconfirmed and the member says yes; the second throws, which leads
        // to a question just like an unconfirmed one, and the member says no.
        FakeAction action{{0, -1}};
        shell.clock.start();
        QVERIFY(!test::waitForTask(
            runEndRequestWithRetry(portOf(&shell), actionOf(&action), u"로그아웃"_qs)));
        QCOMPARE(action.calls, 2);
        QCOMPARE(shell.questions.size(), 2);
        QVERIFY(!shell.endInProgress);
        QCOMPARE(lastDetail(u"종료 요청 처리 예외"_qs), u"로그아웃 · Exception"_qs);
        QCOMPARE(lastDetail(u"종료 신호 미확인 · 재시도 확인"_qs),
                 u"로그아웃 · 2회 시도 · 8초 중복 입력 방지"_qs);
        QCOMPARE(lastDetail(u"고객이 종료 재시도를 보류함"_qs), detail);
    }

    void secondRunIsRefusedWhileOneRuns()
    {
        FakeShell shell;
        FakeAction action{{1}, 100ms};
        // The task runs up to its first suspension as soon as it is called, so endInProgress is
        // set before the event loop turns. The 100ms attempt keeps this run open while the second
        // is tried.
        QCoro::Task<bool> first =
            runEndRequestWithRetry(portOf(&shell), actionOf(&action), u"a"_qs);
        QVERIFY(shell.endInProgress);
        FakeAction other{{1}};
        QVERIFY(
            !test::waitForTask(runEndRequestWithRetry(portOf(&shell), actionOf(&other), u"b"_qs)));
        QCOMPARE(other.calls, 0);
        // The first run still points at shell and action, so it is finished before they go out of
        // scope.
        QVERIFY(test::waitForTask(std::move(first)));
        QVERIFY(!shell.endInProgress);
    }

    void windowGoneDuringTheGuardStopsWithoutAsking()
    {
        FakeShell shell;
        FakeAction action{{0}};
        // The attempt fails almost at once, so 100ms falls inside the 300ms guard and the flow has
        // to notice the missing screen after its wait.
        QTimer::singleShot(100ms, [&shell] { shell.mounted = false; });
        QVERIFY(
            !test::waitForTask(runEndRequestWithRetry(portOf(&shell), actionOf(&action), u"a"_qs)));
        QVERIFY(shell.questions.isEmpty());
        QVERIFY(!shell.endInProgress);
    }
};

QTEST_GUILESS_MAIN(TstEndRequestRetry)
#include "tst_endrequestretry.moc"
