/*
 * Checks that waitForReplyFinished answers true when the reply finishes and false when the limit
 * passes or the reply is deleted, and that it resumes its caller once. Each row arranges the
 * reply's end first, then starts the wait and runs it to its answer. Leftover events are delivered
 * before the count is checked, since a late one could resume the caller again.
 */
#include "service/replywait.h"
#include "taskwait.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace std::chrono_literals;

namespace {

// A reply that finishes when the test says so.
class HeldReply : public QNetworkReply
{
    Q_OBJECT

public:
    HeldReply() { open(QIODevice::ReadOnly); }

    void finishNow()
    {
        // The state is set before the signal, so a slot that asks isFinished() gets true.
        setFinished(true);
        Q_EMIT finished();
    }

    // Does nothing, so aborting would not finish the reply; finishNow() alone does.
    void abort() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

class TestReplyWait : public QObject
{
    Q_OBJECT

public:
    enum class Ending
    {
        alreadyFinished,
        finishesDuringTheWait,
        neverFinishes,
        deletedDuringTheWait,
        finishesAsTheLimitPasses,
    };
    Q_ENUM(Ending)

private Q_SLOTS:
    void tellsWhetherTheReplyFinished_data();
    void tellsWhetherTheReplyFinished();
};

void TestReplyWait::tellsWhetherTheReplyFinished_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("finished");
    QTest::newRow("finished before the wait") << Ending::alreadyFinished << true;
    QTest::newRow("finishes during the wait") << Ending::finishesDuringTheWait << true;
    QTest::newRow("never finishes") << Ending::neverFinishes << false;
    QTest::newRow("deleted during the wait") << Ending::deletedDuringTheWait << false;
    QTest::newRow("finishes as the limit passes") << Ending::finishesAsTheLimitPasses << true;
}

void TestReplyWait::tellsWhetherTheReplyFinished()
{
    QFETCH(Ending, ending);
    QFETCH(bool, finished);
    auto *reply = new HeldReply;
    // Turns null when deleteLater() takes effect, which makes the final delete harmless in that
    // row.
    const QPointer<HeldReply> guard(reply);
    int resumed = 0;
    // Captures nothing: the coroutine frame keeps its own copies of the parameters, whereas
    // captures would stay in the lambda object.
    const auto countedWait = [](QNetworkReply *watched, std::chrono::milliseconds limit,
                                int *count) -> QCoro::Task<bool> {
        const bool done = co_await kavnir::waitForReplyFinished(watched, limit);
        ++*count;
        co_return done;
    };

    // Far above the 20 ms of the finishing row, so there the signal ends the wait and not the
    // limit.
    std::chrono::milliseconds limit = 5000ms;
    switch (ending) {
    case Ending::alreadyFinished:
        reply->finishNow();
        break;
    case Ending::finishesDuringTheWait:
        QTimer::singleShot(20ms, reply, &HeldReply::finishNow);
        break;
    case Ending::neverFinishes:
        limit = 50ms;
        break;
    case Ending::deletedDuringTheWait:
        limit = 50ms;
        QTimer::singleShot(10ms, reply, &QObject::deleteLater);
        break;
    case Ending::finishesAsTheLimitPasses:
        // Both timers are overdue when the loop next runs, so they fire in one pass: the
        // reply finishes, then the limit passes, before anything queued by the first is
        // delivered.
        limit = 50ms;
        QTimer::singleShot(10ms, Qt::PreciseTimer, reply, &HeldReply::finishNow);
        break;
    }
    // A QCoro task runs at once up to its first suspension, so the wait begins here, before the
    // sleep. After 100 ms both the 10 ms finish and the 50 ms limit are overdue.
    QCoro::Task<bool> waiting = countedWait(reply, limit, &resumed);
    if (ending == Ending::finishesAsTheLimitPasses)
        std::this_thread::sleep_for(100ms);
    const bool answer = kavnir::test::waitForTask(std::move(waiting));
    // Whatever either event left queued reaches the loop; the wait has ended once.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(resumed, 1);
    QCOMPARE(answer, finished);
    delete guard.data();
}

QTEST_GUILESS_MAIN(TestReplyWait)
#include "tst_replywait.moc"
