#include "ledger/sessioneventledger.h"
#include "taskwait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

using namespace kavnir;

// The cost of one ledger entry as a caller sees it plus its share of the daily-file
// append: every text goes through the masking, and the chain is awaited at the end.
class BenchLedgerWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tenThousandMaskedEntries();
    void tenThousandMaskedEntriesCallerSide();
};

namespace {

const QString benchDetail = u"좌석 192.168.0.10:47989 Sunshine.exe 응답 지연 sysmode=3"_qs;

void appendEntries(SessionEventLedger &ledger, int count)
{
    for (int index = 0; index < count; ++index)
        ledger.append(u"WATCHDOG"_qs, u"연결 확인 moonlight-qt"_qs, benchDetail, 4101,
                      SessionEventLevel::warning, {});
}

void awaitWrites(SessionEventLedger &ledger)
{
    QFuture<void> pending = ledger.pendingWrites();
    test::waitForTask(qCoro(pending).waitForFinished());
}

} // namespace

void BenchLedgerWrites::tenThousandMaskedEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SessionEventLedger ledger(nullptr);
    ledger.setLogFolder(dir.path());
    ledger.setStaffFlagSource([] { return false; });
    QBENCHMARK
    {
        appendEntries(ledger, 10000);
        awaitWrites(ledger);
    }
    QCOMPARE(ledger.entries().last().detail, u"좌석 [보호된 IP]:47989 원격 호스트 응답 지연"_qs);
    QVERIFY(!QDir(dir.path()).isEmpty());
}

// What the UI thread itself spends: the appends go on while the writer catches up.
void BenchLedgerWrites::tenThousandMaskedEntriesCallerSide()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SessionEventLedger ledger(nullptr);
    ledger.setLogFolder(dir.path());
    ledger.setStaffFlagSource([] { return false; });
    QBENCHMARK
    {
        appendEntries(ledger, 10000);
    }
    awaitWrites(ledger);
    QCOMPARE(ledger.entryCount(), SessionEventLedger::maximumEntries);
}

QTEST_GUILESS_MAIN(BenchLedgerWrites)
#include "bench_ledgerwrites.moc"
