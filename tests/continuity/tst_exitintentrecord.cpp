/*
 * Follows a program exit from the marking of a live session through its JSON record and the
 * protected file on disk to a session rebuilt from that file. The event key and the intent time
 * are fixed at marking and must come through unchanged, because they make the rebuilt end the same
 * one. Refusals are checked by the message of the LauncherError and by comparing the file's bytes
 * before and after. The last tests cover the retry delay and the text about end attempts, which
 * need no store.
 */
#include "common/clock.h"
#include "common/launchererror.h"
#include "common/timings.h"
#include "continuity/exitintentmode.h"
#include "continuity/exitintentrecord.h"
#include "continuity/exitintentretrydelay.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

const QString sessionA = u"0f3e2d1c-0000-4000-8000-00000000000a"_qs;
const QString sessionB = u"0f3e2d1c-0000-4000-8000-00000000000b"_qs;

// A session with the live flags set to true, so that a test can see marking turn them off. Its
// owner generation is 3, while the handwritten record has 2.
ServiceSession liveSession(const QString &sessionKey)
{
    ServiceSession session =
        restoreServiceSession(u"demo1234"_qs, u"pw"_qs, sessionKey,
                              u"device-0123456789abcdefghijklmnopqrst"_qs, 3, QString());
    session.videoReady = true;
    session.billing = true;
    session.billingSeen = true;
    session.billingJustStarted = true;
    session.canReopen = true;
    session.viewerState = u"streaming"_qs;
    return session;
}

// The usual starting point of the store tests: a live session marked with the kind normal and exit
// code 0, with a new event key from each call.
ServiceSession markedSession(const QString &sessionKey)
{
    ServiceSession session = liveSession(sessionKey);
    enterExitIntentMode(session, u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, 0,
                        u"normal"_qs);
    return session;
}

// A stored record written by hand, so the reader is not checked against the writer.
QByteArray recordText(const QString &sessionKey, const QByteArray &extra = {})
{
    // The tests that damage a record replace exact pieces of this text. QByteArray::replace does
    // nothing when it finds no match, so a changed spacing or member order here would leave their
    // records undamaged.
    return "{\"v\":1,\"dealer_code\":\"kavnir\",\"user_id\":\"demo1234\",\"session_key\":\"" +
           sessionKey.toUtf8() +
           "\",\"event_key\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\",\"device_id\":\"\","
           "\"owner_token\":\"\",\"owner_generation\":2,\"intent_at\":\"2026-12-17T12:00:00.000Z\","
           "\"kind\":\"normal\",\"exit_code\":0,\"detail\":\"d\"" +
           extra + "}";
}

// Gives an empty array when the file cannot be opened. The tests compare two such reads to see
// that a refused call left the file alone.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the message of a LauncherError, or an empty string when the call succeeds. Other
// exceptions pass through and fail the test.
QString failureMessage(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LauncherError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TstExitIntentRecord : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<RecoveryStore> m_store;

    // Stores raw JSON text through the store's own protection.
    void putRecord(const QByteArray &json)
    {
        // The file is written directly, because storeExitIntent would refuse to replace a record
        // it cannot read, and these tests need such records.
        QFile::remove(m_store->exitIntentArtifactPath());
        QDir().mkpath(m_store->folder());
        QFile file(m_store->exitIntentArtifactPath());
        // Inside a helper a failed QVERIFY leaves just the helper; the test that called it goes
        // on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Protected like a real record, so a later failure comes from the JSON and not from the
        // protection. The file is closed on return, before the reader opens it.
        file.write(DataProtectionBinding().protect(json));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store.emplace(m_dir->path() + u"/store"_qs);
    }

    void cleanup() { resetWallClock(); }

    void markingFixesKeyTimeAndStopsLocalUse()
    {
        ServiceSession session = markedSession(sessionA);
        QVERIFY(session.programExit1Pending);
        QCOMPARE(session.exitEventKey.value_or(QString()).size(), 32);
        QCOMPARE(session.exitKind, std::optional(u"normal"_qs));
        QVERIFY(!session.videoReady && !session.billing && !session.billingSeen);
        QVERIFY(!session.billingJustStarted && !session.canReopen);
        QCOMPARE(session.viewerState, u"detached"_qs);
        QVERIFY2(session.exitIntentTime.endsWith(u'Z'), qPrintable(session.exitIntentTime));
        const auto parsed = parseExitIntentTime(session.exitIntentTime);
        QVERIFY(parsed);
        // The time is taken from the wall clock at marking; five seconds either way allow for a
        // slow run.
        QVERIFY(qAbs(parsed->msecsTo(wallClockNow())) < 5000);

        const ServiceSession first = session;
        // Marking again with another kind and code 7 must change nothing. A new key or time would
        // turn one exit into two different ends.
        enterExitIntentMode(session, u"other"_qs, 7, u"window_close"_qs);
        QCOMPARE(session.exitEventKey, first.exitEventKey);
        QCOMPARE(session.exitIntentTime, first.exitIntentTime);
        QCOMPARE(session.exitCode, 0);
    }

    // Only the ends that close the program become an intent of their own; an end of a
    // failed attempt does not.
    void unmarkedSessionTakesOnlyTheKindsOfAProgramExit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        for (const char *kind : {"normal", "parked_lobby_end", "window_close", "server_ended_exit"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << true;
        // These are real kinds of an end, but not of a program exit, so they cannot mark a
        // session. NORMAL shows that case matters.
        for (const char *kind : {"seat_fault", "launch_failed", "resume_cancel", "NORMAL"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow("empty") << QString() << false;
    }

    void unmarkedSessionTakesOnlyTheKindsOfAProgramExit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        ServiceSession session = liveSession(sessionA);
        const QString failure =
            failureMessage([&] { enterExitIntentMode(session, u"d"_qs, 3, kind); });
        QCOMPARE(failure, accepted ? QString() : u"프로그램 종료① 종류 오류"_qs);
        // A refused kind must leave the session unmarked and without an event key, so the kind has
        // to be checked before the session is changed.
        QCOMPARE(session.programExit1Pending, accepted);
        QCOMPARE(session.exitEventKey.has_value(), accepted);
        if (accepted)
            QCOMPARE(session.exitKind, std::optional(kind));
    }

    void intentTimeKeepsMicroseconds()
    {
        const auto parsed = parseExitIntentTime(u"2026-12-17T12:00:00.123456Z"_qs);
        QVERIFY(parsed);
        // QDateTime counts in milliseconds, so .123456 must come out as 123. The point is that six
        // digits are accepted and do not shift the value.
        QCOMPARE(parsed->toMSecsSinceEpoch() % 1000, 123);
    }

    void recordKeysStayInOrder()
    {
        const ServiceSession session = markedSession(sessionA);
        const QByteArray json = exitIntentToJson(session).toJson();
        QStringList keys;
        const QString text = QString::fromUtf8(json);
        for (const QString &key :
             {u"v"_qs, u"dealer_code"_qs, u"user_id"_qs, u"session_key"_qs, u"event_key"_qs,
              u"device_id"_qs, u"owner_token"_qs, u"owner_generation"_qs, u"intent_at"_qs,
              u"kind"_qs, u"exit_code"_qs, u"detail"_qs})
            keys.append(key);
        // Starting at -1 lets the first key pass at any position, while a missing key gives -1
        // from indexOf and fails, as -1 is not greater than the last position.
        qsizetype last = -1;
        for (const QString &key : keys) {
            // The quotes and the colon are part of the search, so a short key such as v cannot
            // match inside a longer key or a value.
            const qsizetype at = text.indexOf(u'"' + key + u"\":"_qs);
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        // Order is checked on the text above, because a parsed QJsonObject sorts its keys. From
        // here on just the values count.
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.value(u"event_key"_qs).toString(), *session.exitEventKey);
        QCOMPARE(object.value(u"owner_generation"_qs).toInteger(), 3);
        QCOMPARE(object.value(u"dealer_code"_qs).toString(), u"kavnir"_qs);
    }

    void storedRecordReadsBackAndRebuildsTheSameEnd()
    {
        const ServiceSession session = markedSession(sessionA);
        storeExitIntent(*m_store, exitIntentToJson(session));
        const auto stored = readExitIntentArtifact(*m_store);
        QVERIFY(stored);
        // Built from the stored object alone, as after a restart, so what matches below must have
        // been in the record.
        const ServiceSession rebuilt = buildExitIntentSession(*stored);
        QVERIFY(rebuilt.programExit1Pending);
        QCOMPARE(rebuilt.sessionKey, session.sessionKey);
        QCOMPARE(rebuilt.exitEventKey, session.exitEventKey);
        QCOMPARE(rebuilt.exitIntentTime, session.exitIntentTime);
        QCOMPARE(rebuilt.exitDetail, session.exitDetail);
        QCOMPARE(rebuilt.ownerToken, session.ownerToken);
        QCOMPARE(rebuilt.ownerGeneration, 3);
        // The live session had a password, but the record does not carry it, so the rebuilt
        // session has none.
        QVERIFY(rebuilt.password.isEmpty());
    }

    // No file is the normal case and gives no value, while a file that cannot be understood
    // throws.
    void missingRecordReadsAsNone() { QCOMPARE(readExitIntentArtifact(*m_store), std::nullopt); }

    void damagedRecordsFailTheRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("version 2")
            << QByteArray(recordText(sessionA).replace("\"v\":1", "\"v\":2"));
        QTest::newRow("version as text")
            << QByteArray(recordText(sessionA).replace("\"v\":1", "\"v\":\"1\""));
        QTest::newRow("blank intent_at")
            << QByteArray(recordText(sessionA).replace("2026-12-17T12:00:00.000Z", "   "));
        // Without its event key a stored end could not be recognised as the same one, so the
        // reader refuses it instead of making a new key.
        QTest::newRow("no event_key") << QByteArray(recordText(sessionA).replace(
            "\"event_key\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\",", ""));
        QTest::newRow("not JSON") << QByteArray("{\"v\":1,");
    }

    void damagedRecordsFailTheRead()
    {
        QFETCH(QByteArray, json);
        putRecord(json);
        QCOMPARE(failureMessage([&] { readExitIntentArtifact(*m_store); }),
                 u"저장된 종료① 요청을 확인할 수 없습니다."_qs);
        // Never written over, never deleted.
        const QByteArray before = readRaw(m_store->exitIntentArtifactPath());
        // An unreadable record may still be an exit that was not delivered, so a new one must not
        // take its place.
        QVERIFY(!failureMessage([&] {
                     storeExitIntent(*m_store, exitIntentToJson(markedSession(sessionB)));
                 }).isEmpty());
        // Session and event key are the ones in the damaged text, and the delete is still refused,
        // because they cannot be confirmed from a record that fails to read.
        QVERIFY(!failureMessage([&] {
                     deleteExitIntentArtifact(*m_store, sessionA,
                                              u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_qs);
                 }).isEmpty());
        QCOMPARE(readRaw(m_store->exitIntentArtifactPath()), before);
    }

    void anotherIntentIsNeitherOverwrittenNorDeleted()
    {
        putRecord(recordText(sessionA));
        const QByteArray before = readRaw(m_store->exitIntentArtifactPath());
        const ServiceSession b = markedSession(sessionB);
        // The stored record is readable but belongs to session A, so the message differs from the
        // one for a damaged record.
        QCOMPARE(failureMessage([&] { storeExitIntent(*m_store, exitIntentToJson(b)); }),
                 u"이전 종료① 요청을 덮어쓸 수 없습니다."_qs);
        QCOMPARE(failureMessage(
                     [&] { deleteExitIntentArtifact(*m_store, *b.sessionKey, *b.exitEventKey); }),
                 u"다른 세션의 종료① 요청을 지울 수 없습니다."_qs);
        // The same session under another event key is another intent as well.
        QCOMPARE(failureMessage([&] { deleteExitIntentArtifact(*m_store, sessionA, u"BBBB"_qs); }),
                 u"다른 세션의 종료① 요청을 지울 수 없습니다."_qs);
        QCOMPARE(readRaw(m_store->exitIntentArtifactPath()), before);
    }

    void theSameIntentIsWrittenOverAndDeleted()
    {
        ServiceSession session = markedSession(sessionA);
        storeExitIntent(*m_store, exitIntentToJson(session));
        // Session and event key stay the same, so this is still the same intent and its detail may
        // be updated on disk.
        session.exitDetail = u"changed"_qs;
        storeExitIntent(*m_store, exitIntentToJson(session));
        QCOMPARE(readExitIntentArtifact(*m_store)->value(u"detail"_qs).toString(), u"changed"_qs);
        deleteExitIntentArtifact(*m_store, *session.sessionKey, *session.exitEventKey);
        QVERIFY(!QFileInfo::exists(m_store->exitIntentArtifactPath()));
        // Deleting a record that is already gone counts as done. An exception here would fail the
        // test.
        deleteExitIntentArtifact(*m_store, *session.sessionKey, *session.exitEventKey);
    }

    void rebuildRefusesRecordsOfTheWrongForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("other dealer") << QByteArray(recordText(sessionA).replace(
            "\"dealer_code\":\"kavnir\"", "\"dealer_code\":\"other\""));
        // A number given as text is refused, not converted; in the next row 2.5 is refused, not
        // cut down to 2.
        QTest::newRow("owner_generation as text") << QByteArray(
            recordText(sessionA).replace("\"owner_generation\":2", "\"owner_generation\":\"2\""));
        QTest::newRow("owner_generation fraction") << QByteArray(
            recordText(sessionA).replace("\"owner_generation\":2", "\"owner_generation\":2.5"));
        // This is one more than the largest qint64. That largest value itself rounds up to 2^63 as
        // a double, so a comparison with it in doubles would let this row pass.
        QTest::newRow("owner_generation 2^63") << QByteArray(recordText(sessionA).replace(
            "\"owner_generation\":2", "\"owner_generation\":9223372036854775808"));
        // As a double this rounds to exactly -2^63, the smallest qint64, so a plain lower bound at
        // that value would let it pass.
        QTest::newRow("owner_generation -2^63 - 1") << QByteArray(recordText(sessionA).replace(
            "\"owner_generation\":2", "\"owner_generation\":-9223372036854775809"));
        // Resent as stored or not at all: 2222222220 does not fit an exit code.
        QTest::newRow("exit_code 2222222220") << QByteArray(
            recordText(sessionA).replace("\"exit_code\":0", "\"exit_code\":2222222220"));
        // 1e19 is beyond qint64 as well, whose largest value is about 9.22e18, so converting first
        // and checking the range afterwards would be too late.
        QTest::newRow("exit_code 1e19")
            << QByteArray(recordText(sessionA).replace("\"exit_code\":0", "\"exit_code\":1e19"));
        QTest::newRow("blank user_id") << QByteArray(
            recordText(sessionA).replace("\"user_id\":\"demo1234\"", "\"user_id\":\" \""));
        // 2147483648 is 2^31, one past the largest 32-bit int, so this row tests the edge itself.
        QTest::newRow("exit_code beyond a whole number of the launcher") << QByteArray(
            recordText(sessionA).replace("\"exit_code\":0", "\"exit_code\":2147483648"));
    }

    void rebuildRefusesRecordsOfTheWrongForm()
    {
        QFETCH(QByteArray, json);
        // The object goes straight to the rebuild without passing the file reader, so the refusals
        // come from the checks in buildExitIntentSession.
        const QJsonObject record = QJsonDocument::fromJson(json).object();
        QCOMPARE(failureMessage([&] { buildExitIntentSession(record); }),
                 u"종료① 복구 정보 형식 오류"_qs);
    }

    // A stored end is rebuilt as it went out, whichever end of the session it was; a kind
    // the launcher never sends is refused.
    void rebuildKeepsTheStoredEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("window close") << u"window_close"_qs << true;
        // enterExitIntentMode refuses this kind for an unmarked session, but a stored end that
        // already has it must be sent again as it was.
        QTest::newRow("failed attempt ended before the exit") << u"launch_failed"_qs << true;
        QTest::newRow("unknown") << u"logout"_qs << false;
    }

    void rebuildKeepsTheStoredEnd()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        const QByteArray stored = "\"kind\":\"" + kind.toUtf8() + "\",\"exit_code\":4040";
        // Kind and exit code stand next to each other in the record text, so one replacement sets
        // both. The code 4040 shows that a stored value is kept and not reset to 0.
        const QByteArray json =
            recordText(sessionA).replace("\"kind\":\"normal\",\"exit_code\":0", stored);
        const QJsonObject record = QJsonDocument::fromJson(json).object();
        if (!accepted) {
            // An unknown kind gives the error about the kind, not the one about the form of the
            // record that the other bad records give.
            QCOMPARE(failureMessage([&] { buildExitIntentSession(record); }),
                     u"프로그램 종료① 종류 오류"_qs);
            return;
        }
        const ServiceSession rebuilt = buildExitIntentSession(record);
        QVERIFY(rebuilt.programExit1Pending);
        QCOMPARE(rebuilt.exitKind, std::optional(kind));
        QCOMPARE(rebuilt.exitCode, 4040);
        QCOMPARE(rebuilt.exitDetail, u"d"_qs);
        QCOMPARE(rebuilt.exitEventKey, std::optional(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_qs));
        QCOMPARE(rebuilt.exitIntentTime, u"2026-12-17T12:00:00.000Z"_qs);
    }

    void rebuildFillsWhatIsMissing()
    {
        QByteArray json = recordText(sessionA);
        // The leading comma goes with the three members, so the text is still valid JSON and the
        // members count as missing, not damaged.
        json.replace(",\"kind\":\"normal\",\"exit_code\":0,\"detail\":\"d\"", "");
        json.replace("\"owner_generation\":2,", "");
        const ServiceSession rebuilt =
            buildExitIntentSession(QJsonDocument::fromJson(json).object());
        // A missing kind is taken as normal, and a missing exit code and generation as 0.
        QCOMPARE(rebuilt.exitKind, std::optional(u"normal"_qs));
        QCOMPARE(rebuilt.exitCode, 0);
        QCOMPARE(rebuilt.ownerGeneration, 0);
        QCOMPARE(rebuilt.ownerToken.size(), 64);
        // Key and time come from the record even when other members are filled in; new ones would
        // make this another end.
        QCOMPARE(rebuilt.exitEventKey, std::optional(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_qs));
        QCOMPARE(rebuilt.exitIntentTime, u"2026-12-17T12:00:00.000Z"_qs);
    }

    void retryDelay_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<qint64>("delayMs");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("at once") << qint64(0) << qint64(5000) << false;
        QTest::newRow("12:00:05") << qint64(5000) << qint64(5000) << false;
        // One millisecond below ten minutes still gives 5 seconds. At exactly 600000 ms the delay
        // becomes 30 seconds and the intent counts as overdue, so the limit belongs to the slower
        // side.
        QTest::newRow("just under 10 min") << qint64(599999) << qint64(5000) << false;
        QTest::newRow("10 min") << qint64(600000) << qint64(30000) << true;
        QTest::newRow("an hour") << qint64(3600000) << qint64(30000) << true;
    }

    void retryDelay()
    {
        QFETCH(qint64, ageMs);
        QFETCH(qint64, delayMs);
        QFETCH(bool, overdue);
        const QDateTime intent(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
        // Both times are passed in, so the result depends on their difference alone and the test
        // needs no clock.
        const ExitIntentRetryDelay delay = exitIntentRetryDelay(intent, intent.addMSecs(ageMs));
        QCOMPARE(delay.delay.count(), delayMs);
        QCOMPARE(delay.overdue, overdue);
    }

    void describeEndAttempts_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // With neither phase nor code there is nothing to report, and the text is empty although
        // attempts and elapsed time are set.
        QTest::newRow("nothing") << QString() << QString() << QString();
        QTest::newRow("timeout") << u"timeout"_qs << u"CLIENT_TIMEOUT"_qs
                                 << u"type=timeout · code=CLIENT_TIMEOUT · attempts=2 · "
                                    u"elapsed=10350ms"_qs;
        // If just one of the two is missing, a placeholder takes its place: unknown for the phase,
        // UNKNOWN for the code.
        QTest::newRow("no phase") << QString() << u"X"_qs
                                  << u"type=unknown · code=X · attempts=2 · elapsed=10350ms"_qs;
        QTest::newRow("no code") << u"http"_qs << QString()
                                 << u"type=http · code=UNKNOWN · attempts=2 · elapsed=10350ms"_qs;
    }

    void describeEndAttempts()
    {
        QFETCH(QString, phase);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        ServiceSession session = liveSession(sessionA);
        session.lastEndPhase = phase;
        session.lastEndCode = code;
        session.lastEndAttempt = 2;
        session.lastEndElapsedMs = 10350;
        QCOMPARE(kavnir::describeEndAttempts(session), expected);
    }
};

QTEST_GUILESS_MAIN(TstExitIntentRecord)
#include "tst_exitintentrecord.moc"
