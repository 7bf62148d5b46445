/*
 * Checks that several callers can await the result of one coroutine, before and after it finishes,
 * and that its body runs once.
 */
#include "common/sharedresult.h"
#include "common/sleep.h"
#include "taskwait.h"

#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> slowText(int *starts)
{
    // Counted before the first suspension, so a second run would show even if it were still
    // sleeping.
    ++*starts;
    co_await sleepAtLeast(5ms);
    co_return u"v260916a"_qs;
}

} // namespace

class TestSharedResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWaiterGetsTheWholeValue()
    {
        int starts = 0;
        const auto shared = SharedResult<QString>::start(slowText(&starts));
        QCoro::Task<QString> first = shared.result();
        QCoro::Task<QString> second = shared.result();
        // Taking the value for the first waiter must not empty the shared one, or the later
        // waiters would get an empty text.
        QCOMPARE(test::waitForTask(std::move(first)), u"v260916a"_qs);
        QCOMPARE(test::waitForTask(std::move(second)), u"v260916a"_qs);
        QVERIFY(shared.isFinished());
        QCOMPARE(test::waitForTask(shared.result()), u"v260916a"_qs);
        QCOMPARE(starts, 1);
    }
};

QTEST_GUILESS_MAIN(TestSharedResult)
#include "tst_sharedresult.moc"
