/*
 * Checks that a writer whose folder cannot be created holds back a limited number of lines, writes
 * them once the folder can be made, and reports each outage once. The single test goes through
 * outage, recovery and second outage in that order, with one writer and one counter.
 */
#include "ledger/ledgerfilewriter.h"
#include "ledger/ledgerline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace kavnir;
using namespace std::chrono_literals;

class TestLedgerFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOnlyTheNewestHeldBackLines();
};

void TestLedgerFileWriter::keepsOnlyTheNewestHeldBackLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"logs"_qs);
    // An ordinary file takes the folder's name, so the folder cannot be created.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    std::atomic<int> told = 0;
    LedgerFileWriter writer([&told] { ++told; }, 3);
    const QDateTime time = QDateTime::currentDateTime();
    const auto entry = [&time](int sequence) {
        SessionEvent event;
        event.sequence = sequence;
        event.time = time;
        event.category = u"SESSION"_qs;
        event.title = u"알림"_qs;
        return event;
    };
    for (int sequence = 1; sequence <= 5; ++sequence) {
        writer.enqueue(folder, entry(sequence));
        // Waiting after each line makes separate failed attempts of them, yet the callback may run
        // just once.
        QVERIFY(writer.waitUntilWritten(5s));
    }
    QCOMPARE(told.load(), 1);

    QVERIFY(QFile::remove(folder));
    writer.enqueue(folder, entry(6));
    QVERIFY(writer.waitUntilWritten(5s));
    QFile file(QDir(folder).filePath(ledgerFileName(time.date())));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (int sequence = 3; sequence <= 6; ++sequence)
        expected += formatLedgerLine(entry(sequence)).toUtf8() + "\r\n";
    QCOMPARE(file.readAll(), expected);

    // A new outage is told again.
    file.close();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    writer.enqueue(folder, entry(7));
    QVERIFY(writer.waitUntilWritten(5s));
    QCOMPARE(told.load(), 2);
}

QTEST_GUILESS_MAIN(TestLedgerFileWriter)
#include "tst_ledgerfilewriter.moc"
