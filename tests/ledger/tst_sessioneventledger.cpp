/*
 * Follows an entry from append to its effects: the stored copy, the change signal, the export text
 * and the daily file. init gives each test a fresh ledger with a temporary folder of its own.
 * append keeps the masked entry in memory at once, while the file is written later, so a test
 * awaits or flushes the pending writes before it reads the file. The staff flag decides how much
 * detail is kept and the shiftable wall clock which file a line goes to; init sets the flag back
 * and cleanup the clock.
 */
#include "common/clock.h"
#include "ledger/ledgerline.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as empty, so a log that was not written shows up as a failed
// comparison in the calling test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Has to be called after the appends it should cover, since it takes the future of the writes
// pending at that moment. It returns the state of the future itself, so a wait that ended early
// fails the QVERIFY around the call.
bool awaitWrites(SessionEventLedger &ledger)
{
    QFuture<void> pending = ledger.pendingWrites();
    test::waitForTask(qCoro(pending).waitForFinished());
    return pending.isFinished();
}

// Asks the shiftable clock for the date, because the system date could name another file while a
// shift is active.
QString todaysFile(const QString &folder)
{
    return QDir(folder).filePath(ledgerFileName(wallClockNow().date()));
}

// Moves the wall clock so that it reads the given local time now.
void setWallClock(const QDateTime &localTime)
{
    // The offset below is measured from the unshifted system clock, so an earlier shift has to be
    // gone before it is applied.
    resetWallClock();
    shiftWallClock(std::chrono::milliseconds(localTime.toMSecsSinceEpoch() -
                                             QDateTime::currentMSecsSinceEpoch()));
}

// Repeats the time pattern of a ledger line, with milliseconds padded to three digits, so expected
// lines can be built from a returned entry.
QString timeText(const SessionEvent &event)
{
    return event.time.time().toString(u"HH:mm:ss.zzz");
}

} // namespace

class TestSessionEventLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keepsNewest500AndKeepsCounting();
    void notifiesAfterTheEntryIsKept();
    void storesTrimmedMaskedTexts_data();
    void storesTrimmedMaskedTexts();
    void exportKeepsNewest60();
    void exportCutsTo9000Characters();
    void exportRedactsRawStaffDetails();
    void exportOfEmptyLedgerIsEmpty();
    void appendsUtf8LinesWithCrLf();
    void createsTheFolderAndAppendsToAnExistingFile();
    void switchesFilesAtMidnight();
    void manyQuickEntriesAllReachTheFile();
    void linesHeldBackWhileUnwritableFollowInOrder();
    void blockingFlushWritesEverything();
    void unwritableFolderNeverFailsTheChain();
    void noFolderSkipsTheFile();
    void defaultFolderFollowsLocalAppData();
    void processWideLedgerWritesUnderLocalAppData();

private:
    // Declared before the ledger and therefore destroyed after it, the same order that cleanup
    // keeps.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SessionEventLedger> m_ledger;
    // The ledger reads this through the callback set in init, so a test can still change it before
    // an append.
    bool m_staff = false;
};

void TestSessionEventLedger::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_staff = false;
    m_ledger = std::make_unique<SessionEventLedger>(nullptr);
    m_ledger->setLogFolder(m_dir->path());
    m_ledger->setStaffFlagSource([this] { return m_staff; });
}

// Runs after a failed test too, which is why the clock is set back here: a shift left by the
// midnight test would misdate the entries of the next one. The ledger goes before the folder it
// writes to.
void TestSessionEventLedger::cleanup()
{
    m_ledger.reset();
    m_dir.reset();
    resetWallClock();
}

// Entry 501 pushes out number 1, so the list runs from 2 to 501 with 500 at index 498. The numbers
// do not follow the list size, which stays at 500: the next entry gets 502, and 3 becomes the
// oldest.
void TestSessionEventLedger::keepsNewest500AndKeepsCounting()
{
    for (int index = 1; index <= 501; ++index)
        m_ledger->append(u"SESSION"_qs, u"알림"_qs, QString::number(index), {},
                         SessionEventLevel::info, {});
    const QList<SessionEvent> entries = m_ledger->entries();
    QCOMPARE(entries.size(), 500);
    QCOMPARE(m_ledger->entryCount(), 500);
    QCOMPARE(entries.first().sequence, 2);
    QCOMPARE(entries.first().detail, u"2"_qs);
    QCOMPARE(entries.at(498).sequence, 500);
    QCOMPARE(entries.last().sequence, 501);
    const SessionEvent next = m_ledger->append({}, u"다음"_qs, {}, {}, SessionEventLevel::info, {});
    QCOMPARE(next.sequence, 502);
    QCOMPARE(m_ledger->entries().first().sequence, 3);
}

// The handler reads the ledger from inside the signal. Were the signal sent before the entry was
// stored, the first call would meet an empty list and the second would see 1 again.
void TestSessionEventLedger::notifiesAfterTheEntryIsKept()
{
    QList<qint64> seen;
    connect(m_ledger.get(), &SessionEventLedger::changed, this,
            [&] { seen.append(m_ledger->entries().last().sequence); });
    m_ledger->append(u"APP"_qs, u"a"_qs, {}, {}, SessionEventLevel::info, {});
    m_ledger->append(u"APP"_qs, u"b"_qs, {}, {}, SessionEventLevel::info, {});
    QCOMPARE(seen, (QList<qint64>{1, 2}));
}

void TestSessionEventLedger::storesTrimmedMaskedTexts_data()
{
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<std::optional<QString>>("rawDetail");
    QTest::addColumn<QString>("expectedCategory");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedDetail");

    const std::optional<QString> none;
    // A category that is empty after trimming becomes SYSTEM, so the brackets in the line are not
    // left empty.
    QTest::newRow("empty category") << false << QString() << u"제목"_qs << QString() << none
                                    << u"SYSTEM"_qs << u"제목"_qs << QString();
    QTest::newRow("blank category") << false << u"   "_qs << u"제목"_qs << QString() << none
                                    << u"SYSTEM"_qs << u"제목"_qs << QString();
    QTest::newRow("trimmed texts") << false << u" AUTH "_qs << u" 로그인 "_qs << u"\t상세 \r\n"_qs
                                   << none << u"AUTH"_qs << u"로그인"_qs << u"상세"_qs;
    QTest::newRow("address in detail below staff")
        << false << u"CONNECT"_qs << u"연결"_qs << u"좌석 192.168.0.10 연결"_qs << none
        << u"CONNECT"_qs << u"연결"_qs << u"좌석 [보호된 IP] 연결"_qs;
    // The staff flag leaves addresses in the detail visible, but not those in the title, as the
    // next row shows.
    QTest::newRow("address in detail at staff")
        << true << u"CONNECT"_qs << u"연결"_qs << u"좌석 192.168.0.10 연결"_qs << none
        << u"CONNECT"_qs << u"연결"_qs << u"좌석 192.168.0.10 연결"_qs;
    QTest::newRow("address in title at staff")
        << true << u"CONNECT"_qs << u"좌석192.168.0.10연결"_qs << QString() << none << u"CONNECT"_qs
        << u"좌석[보호된 IP]연결"_qs << QString();
    // With the flag on, a raw detail replaces the summary. It is still trimmed and its program
    // name masked; just the address stays.
    QTest::newRow("raw detail at staff")
        << true << u"ENGINE_ERROR"_qs << u"엔진 오류"_qs << u"요약"_qs
        << std::optional<QString>(u" Sunshine.exe 10.1.2.3 끊김 "_qs) << u"ENGINE_ERROR"_qs
        << u"엔진 오류"_qs << u"원격 호스트 10.1.2.3 끊김"_qs;
    // Without the flag the raw text is dropped and not merely masked, so the summary is what gets
    // stored.
    QTest::newRow("raw detail below staff")
        << false << u"ENGINE_ERROR"_qs << u"엔진 오류"_qs << u"요약"_qs
        << std::optional<QString>(u"10.1.2.3 원문"_qs) << u"ENGINE_ERROR"_qs << u"엔진 오류"_qs
        << u"요약"_qs;
    // A raw detail of blanks counts as none; otherwise the summary would give way to an empty
    // text.
    QTest::newRow("blank raw detail at staff")
        << true << u"ENGINE_ERROR"_qs << u"엔진 오류"_qs << u"요약"_qs
        << std::optional<QString>(u"  "_qs) << u"ENGINE_ERROR"_qs << u"엔진 오류"_qs << u"요약"_qs;
    QTest::newRow("host name any case")
        << false << u"ENGINE"_qs << u"실행"_qs << u"sUnShInE.ExE 시작"_qs << none << u"ENGINE"_qs
        << u"실행"_qs << u"원격 호스트 시작"_qs;
    QTest::newRow("mode tag at end")
        << false << u"ENGINE"_qs << u"실행"_qs << u"정상 종료 sysmode=3"_qs << none << u"ENGINE"_qs
        << u"실행"_qs << u"정상 종료"_qs;
    QTest::newRow("category masked") << false << u"moonlight"_qs << u"x"_qs << QString() << none
                                     << u"원격 엔진"_qs << u"x"_qs << QString();
}

void TestSessionEventLedger::storesTrimmedMaskedTexts()
{
    QFETCH(bool, staff);
    QFETCH(QString, category);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(std::optional<QString>, rawDetail);
    m_staff = staff;
    const SessionEvent returned =
        m_ledger->append(category, title, detail, 192168, SessionEventLevel::warning, rawDetail);
    const SessionEvent stored = m_ledger->entries().last();
    QFETCH(QString, expectedCategory);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedDetail);
    QCOMPARE(stored.category, expectedCategory);
    QCOMPARE(stored.title, expectedTitle);
    QCOMPARE(stored.detail, expectedDetail);
    QCOMPARE(stored.code, std::optional<int>(192168));
    QCOMPARE(stored.level, SessionEventLevel::warning);
    // The caller gets the masked text back, not the one it passed in.
    QCOMPARE(returned.detail, stored.detail);
}

// Of 61 entries the first falls out, leaving 2 to 61. A line break after the last entry would make
// split return 61 parts, so the size check rules that out too.
void TestSessionEventLedger::exportKeepsNewest60()
{
    for (int index = 1; index <= 61; ++index)
        m_ledger->append(u"SESSION"_qs, u"알림"_qs, {}, {}, SessionEventLevel::info, {});
    const QStringList lines = exportLedgerEntries(m_ledger->entries()).split(u"\r\n"_qs);
    QCOMPARE(lines.size(), 60);
    QVERIFY2(lines.first().contains(u"] #2 [SESSION]"), qPrintable(lines.first()));
    QVERIFY2(lines.last().contains(u"] #61 [SESSION]"), qPrintable(lines.last()));
}

// Each line has 242 or 243 characters, so the 60 lines and their breaks come to 14689. That
// exceeds the limit of 9000 although the number of entries is still within the limit of 60.
void TestSessionEventLedger::exportCutsTo9000Characters()
{
    for (int index = 1; index <= 60; ++index)
        m_ledger->append(u"SESSION"_qs, u"알림"_qs, u"가"_qs.repeated(200) + u" 끝"_qs, {},
                         SessionEventLevel::info, {});
    const QString text = exportLedgerEntries(m_ledger->entries());
    QCOMPARE(text.size(), 9000);
    QVERIFY(text.startsWith(u"[앞부분 생략]\r\n"));
    const QString lastLine = formatLedgerLine(m_ledger->entries().last());
    QVERIFY(text.endsWith(lastLine));
    // The tail is kept exactly as it was, right behind the marker.
    const QString whole = formatLedgerLines(m_ledger->entries());
    QVERIFY(whole.size() > 9000);
    // The marker has 8 characters and its line break 2, which leaves 9000 - 10 = 8990 for the
    // tail. The cut counts characters and not lines, so the text behind the marker begins in the
    // middle of an entry.
    QCOMPARE(text.mid(10), whole.right(8990));
}

// With the flag on, address and token stay in the stored entry. The flag is still on during the
// export, which hides both all the same.
void TestSessionEventLedger::exportRedactsRawStaffDetails()
{
    m_staff = true;
    m_ledger->append(u"ENGINE_ERROR"_qs, u"오류"_qs, {}, 4105, SessionEventLevel::error,
                     u"좌석 192.168.0.10 token=abc"_qs);
    QCOMPARE(m_ledger->entries().last().detail, u"좌석 192.168.0.10 token=abc"_qs);
    const QString text = exportLedgerEntries(m_ledger->entries());
    QVERIFY2(text.endsWith(u"ERROR code=4105 | 오류 | 좌석 [보호된 IP] [보호된 인증정보]"),
             qPrintable(text));
}

void TestSessionEventLedger::exportOfEmptyLedgerIsEmpty()
{
    QCOMPARE(exportLedgerEntries({}), QString());
}

// Spells out the expected bytes instead of calling formatLedgerLine, so a wrong layout or encoding
// cannot cancel itself out by appearing on both sides. The times come from the returned entries,
// since the clock decides them.
void TestSessionEventLedger::appendsUtf8LinesWithCrLf()
{
    const SessionEvent first = m_ledger->append(
        u"APP"_qs, u"고객 접속기 시작"_qs, u"버전 v260915c"_qs, {}, SessionEventLevel::system, {});
    const SessionEvent second =
        m_ledger->append(u"CONNECT_FAIL"_qs, u"연결 실패"_qs, u"좌석 10.0.0.7 Sunshine 없음"_qs,
                         4103, SessionEventLevel::error, {});
    QVERIFY(awaitWrites(*m_ledger));

    const QByteArray expected =
        "[" + timeText(first).toLatin1() +
        "] #1 [APP] SYSTEM | \xEA\xB3\xA0\xEA\xB0\x9D \xEC\xA0\x91\xEC\x86\x8D\xEA\xB8\xB0 "
        "\xEC\x8B\x9C\xEC\x9E\x91 | \xEB\xB2\x84\xEC\xA0\x84 v260915c\r\n"
        "[" +
        timeText(second).toLatin1() +
        "] #2 [CONNECT_FAIL] ERROR code=4103 | \xEC\x97\xB0\xEA\xB2\xB0 "
        "\xEC\x8B\xA4\xED\x8C\xA8 | \xEC\xA2\x8C\xEC\x84\x9D [\xEB\xB3\xB4\xED\x98\xB8\xEB\x90\x9C "
        "IP] \xEC\x9B\x90\xEA\xB2\xA9 \xED\x98\xB8\xEC\x8A\xA4\xED\x8A\xB8 "
        "\xEC\x97\x86\xEC\x9D\x8C\r\n";
    QCOMPARE(readFile(QDir(m_dir->path()).filePath(ledgerFileName(first.time.date()))), expected);
}

// Several levels of the folder are missing at first. The second ledger plays a later run of the
// program: it counts from 1 again, and its line goes behind the one already in the file instead of
// replacing it.
void TestSessionEventLedger::createsTheFolderAndAppendsToAnExistingFile()
{
    const QString folder = m_dir->filePath(u"Local/KAVNIR/logs"_qs);
    m_ledger->setLogFolder(folder);
    const SessionEvent first =
        m_ledger->append(u"AUTH"_qs, u"login"_qs, {}, {}, SessionEventLevel::info, {});
    QVERIFY(awaitWrites(*m_ledger));
    const QString file = QDir(folder).filePath(ledgerFileName(first.time.date()));
    QCOMPARE(readFile(file), "[" + timeText(first).toLatin1() + "] #1 [AUTH] INFO | login\r\n");

    SessionEventLedger nextRun(nullptr);
    nextRun.setLogFolder(folder);
    const SessionEvent again =
        nextRun.append(u"AUTH"_qs, u"logout"_qs, {}, {}, SessionEventLevel::info, {});
    QVERIFY(awaitWrites(nextRun));
    QCOMPARE(readFile(file), "[" + timeText(first).toLatin1() + "] #1 [AUTH] INFO | login\r\n[" +
                                 timeText(again).toLatin1() + "] #1 [AUTH] INFO | logout\r\n");
}

void TestSessionEventLedger::switchesFilesAtMidnight()
{
    test::ScopedTimings restore;
    const QDate day(2027, 2, 14);
    // A second of slack on either side of midnight: the clock keeps running after the shift.
    setWallClock(QDateTime(day, QTime(23, 59, 59, 0)));
    const SessionEvent before =
        m_ledger->append(u"HEARTBEAT"_qs, u"전"_qs, {}, {}, SessionEventLevel::info, {});
    // The first write has not been awaited yet, so each line must be filed by the time in its
    // entry and not by the date at the moment of writing.
    setWallClock(QDateTime(day.addDays(1), QTime(0, 0, 0, 0)));
    const SessionEvent after =
        m_ledger->append(u"HEARTBEAT"_qs, u"후"_qs, {}, {}, SessionEventLevel::info, {});
    QVERIFY(awaitWrites(*m_ledger));

    QCOMPARE(before.time.date(), day);
    QCOMPARE(after.time.date(), day.addDays(1));
    const QByteArray firstDay = readFile(m_dir->filePath(u"session_20270214.log"_qs));
    const QByteArray nextDay = readFile(m_dir->filePath(u"session_20270215.log"_qs));
    QCOMPARE(firstDay, formatLedgerLine(before).toUtf8() + "\r\n");
    QCOMPARE(nextDay, formatLedgerLine(after).toUtf8() + "\r\n");
    QVERIFY(firstDay.startsWith("[23:59:59."));
    // The last digit of the seconds is left open, which gives a slow machine up to ten seconds
    // between the shift and the append.
    QVERIFY(nextDay.startsWith("[00:00:0"));
}

// 3000 entries are six times what the ledger keeps in memory, so a line has to reach the file even
// when its entry has already been pushed out.
void TestSessionEventLedger::manyQuickEntriesAllReachTheFile()
{
    constexpr int count = 3000;
    for (int index = 1; index <= count; ++index)
        m_ledger->append(u"WATCHDOG"_qs, u"틱"_qs, QString::number(index), {},
                         SessionEventLevel::info, {});
    QVERIFY(awaitWrites(*m_ledger));

    const QList<QByteArray> lines = readFile(todaysFile(m_dir->path())).split('\n');
    // The last line ends in a line feed as well, so split returns one more part, which is empty.
    QCOMPARE(lines.size(), count + 1);
    QVERIFY(lines.last().isEmpty());
    for (int index = 1; index <= count; ++index) {
        const QByteArray &line = lines.at(index - 1);
        // Splitting at the line feed leaves the carriage return on the line, hence the \r.
        // Checking the number at each position catches lost, doubled and swapped lines.
        const QByteArray tail = "] #" + QByteArray::number(index) + " [WATCHDOG] INFO | " +
                                QByteArray("\xED\x8B\xB1 | ") + QByteArray::number(index) + "\r";
        QVERIFY2(line.endsWith(tail), line.constData());
    }
}

// Nothing awaits the future here: the blocking flush alone has to get all 400 lines into the file,
// which is read straight after it.
void TestSessionEventLedger::blockingFlushWritesEverything()
{
    for (int index = 1; index <= 400; ++index)
        m_ledger->append(u"APP_EXIT"_qs, u"종료"_qs, {}, {}, SessionEventLevel::system, {});
    QVERIFY(m_ledger->flushWritesBlocking(10s));
    QCOMPARE(readFile(todaysFile(m_dir->path())).count("\r\n"), 400);
}

// The log path leads through an ordinary file, so the folder cannot be created. The entry still
// gets its number, and both ways of waiting report completion although its line could not be
// written. Once the ledger has a usable folder, new entries reach the file again.
void TestSessionEventLedger::unwritableFolderNeverFailsTheChain()
{
    QFile blocker(m_dir->filePath(u"blocker"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_ledger->setLogFolder(m_dir->filePath(u"blocker/logs"_qs));
    const SessionEvent event =
        m_ledger->append(u"APP"_qs, u"시작"_qs, {}, {}, SessionEventLevel::system, {});
    QCOMPARE(event.sequence, 1);
    QVERIFY(awaitWrites(*m_ledger));
    QVERIFY(m_ledger->flushWritesBlocking(1s));

    m_ledger->setLogFolder(m_dir->path());
    m_ledger->append(u"APP"_qs, u"다음"_qs, {}, {}, SessionEventLevel::system, {});
    QVERIFY(awaitWrites(*m_ledger));
    QVERIFY(readFile(todaysFile(m_dir->path())).contains("[APP] SYSTEM | 다음"));
}

void TestSessionEventLedger::linesHeldBackWhileUnwritableFollowInOrder()
{
    // A file where the log folder should be: nothing can be written below it.
    const QString folder = m_dir->filePath(u"logs"_qs);
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_ledger->setLogFolder(folder);
    // The test itself appends info entries alone, so a warning counted here was added by the
    // ledger to report the failed writing.
    const auto warnings = [this] {
        int count = 0;
        for (const SessionEvent &event : m_ledger->entries())
            count += event.level == SessionEventLevel::warning;
        return count;
    };

    for (int index = 1; index <= 3; ++index) {
        m_ledger->append(u"SESSION"_qs, u"알림"_qs, QString::number(index), {},
                         SessionEventLevel::info, {});
        QVERIFY(awaitWrites(*m_ledger));
    }
    // The warning may be added after the wait has ended, hence the retrying comparison. Three
    // failed writes must still give just one.
    QTRY_COMPARE(warnings(), 1);
    m_ledger->append(u"SESSION"_qs, u"알림"_qs, u"4"_qs, {}, SessionEventLevel::info, {});
    QVERIFY(awaitWrites(*m_ledger));
    // Gives a second warning time to appear; compared at once, the count could still be 1 merely
    // because the warning was on its way.
    QTest::qWait(50);
    QCOMPARE(warnings(), 1);

    QVERIFY(QFile::remove(folder));
    m_ledger->append(u"SESSION"_qs, u"알림"_qs, u"5"_qs, {}, SessionEventLevel::info, {});
    QVERIFY(awaitWrites(*m_ledger));
    QVERIFY(m_ledger->flushWritesBlocking(5s));
    const QList<QByteArray> lines = readFile(todaysFile(folder)).split('\n');
    // Five appended entries and one warning make 6 lines, or 7 parts after the split. The loop
    // expects the numbers 1 to 6 without a gap, wherever the warning stands among them, so
    // held-back lines must come out in the order they were made.
    QCOMPARE(lines.size(), m_ledger->entryCount() + 1);
    for (int index = 0; index < m_ledger->entryCount(); ++index)
        QVERIFY2(lines.at(index).contains(QByteArray("] #" + QByteArray::number(index + 1) + " [")),
                 lines.at(index).constData());
    QCOMPARE(readFile(todaysFile(folder)).count("WARNING"), 1);
}

// The entry is kept in memory and the wait still finishes. The empty directory proves something
// because init had pointed the ledger there, so a folder setting that was ignored would leave a
// file in it.
void TestSessionEventLedger::noFolderSkipsTheFile()
{
    m_ledger->setLogFolder(QString());
    m_ledger->append(u"APP"_qs, u"시작"_qs, {}, {}, SessionEventLevel::system, {});
    QVERIFY(awaitWrites(*m_ledger));
    QCOMPARE(m_ledger->entryCount(), 1);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

// A set LOCALAPPDATA decides the folder, and an empty one falls back to the generic data location.
// The old value is put back at the end because the environment is shared by the whole process.
void TestSessionEventLedger::defaultFolderFollowsLocalAppData()
{
    const QByteArray saved = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", m_dir->path().toUtf8());
    QCOMPARE(defaultLedgerFolder(), m_dir->filePath(u"KAVNIR/logs"_qs));
    qputenv("LOCALAPPDATA", QByteArray());
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QCOMPARE(defaultLedgerFolder(), QDir(generic).filePath(u"KAVNIR/logs"_qs));
    qputenv("LOCALAPPDATA", saved);
}

void TestSessionEventLedger::processWideLedgerWritesUnderLocalAppData()
{
    const QByteArray saved = qgetenv("LOCALAPPDATA");
    // Set before this test first asks for the process-wide ledger, so that its files land in the
    // temporary directory and not in the profile of whoever runs the test.
    qputenv("LOCALAPPDATA", m_dir->path().toUtf8());
    QCOMPARE(SessionEventLedger::instance(), SessionEventLedger::instance());

    const SessionEvent event =
        logSessionEvent(u"APP"_qs, u"고객 접속기 시작"_qs, u"버전 v260915c"_qs, std::nullopt,
                        SessionEventLevel::system);
    QCOMPARE(ledgerEntries().last().sequence, event.sequence);
    // Nothing in this line is subject to redaction, so the export has to end with the line exactly
    // as formatted.
    QVERIFY(exportSessionLog().endsWith(formatLedgerLine(event)));
    QVERIFY(test::waitForTask(waitForLedgerWrites(5s)));
    const QString file = m_dir->filePath(u"KAVNIR/logs/"_qs + ledgerFileName(event.time.date()));
    QVERIFY(readFile(file).endsWith(QByteArray(formatLedgerLine(event).toUtf8() + "\r\n")));

    // Leaves out detail, code and level; the line found below shows that the level is then INFO.
    // This second entry goes through the blocking flush, the first through the awaited one.
    logSessionEvent(u"APP_EXIT"_qs, u"종료"_qs);
    QVERIFY(flushLedgerWritesBlocking(5s));
    QVERIFY(readFile(file).contains("[APP_EXIT] INFO | "));
    qputenv("LOCALAPPDATA", saved);
}

QTEST_GUILESS_MAIN(TestSessionEventLedger)
#include "tst_sessioneventledger.moc"
