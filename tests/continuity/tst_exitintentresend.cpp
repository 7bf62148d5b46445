#include "common/clock.h"
#include "common/launchererror.h"
#include "common/timings.h"
#include "continuity/exitintentmode.h"
#include "continuity/exitintentrecord.h"
#include "continuity/exitintentresender.h"
#include "continuity/exitintentstartresend.h"
#include "ledger/sessioneventledger.h"
#include "seat/seatstart.h"
#include "seat/sessionendrequest.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

StandinState fixture()
{
    QString error;
    auto state = StandinState::fromJson(
        R"({"members": [{"userid": "demo1234", "password": "demo5678", "remainingMinutes": 600}],
            "seats": [{"shopCode": "PB001", "shopName": "데모", "seatNumber": "1",
                       "address": "127.0.0.1", "pin": "4821"},
                      {"shopCode": "PB001", "shopName": "데모", "seatNumber": "2",
                       "address": "127.0.0.1", "pin": "4822"}]})",
        &error);
    Q_ASSERT(state);
    return *state;
}

// Returns the bytes as they lie on disk, still protected, so two reads can show that a record was
// not rewritten. A file that cannot be opened also gives an empty array.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ledgerCount compares these titles by equality, so they must match the ledger text character for
// character. A title that drifted would still satisfy the checks that expect a count of 0.
const QString saveFailedTitle = u"종료① 재전달 보안기록 저장 실패"_qs;
const QString overdueTitle = u"종료① 서버 확인 10분 초과"_qs;
const QString confirmedTitle = u"종료① 서버 응답 확인"_qs;
const QString unsettledTitle = u"이전 종료① 요청 재전달 확인 필요"_qs;

} // namespace

class TstExitIntentResend : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<RecoveryStore> m_store;
    std::unique_ptr<ExitIntentResender> m_resender;
    // Read on each unprotect call of the store's binding, so a test can make the saved record
    // unreadable and readable again while the file itself stays untouched.
    bool m_unprotectFails = false;
    // The ledger is one instance shared by all tests; entries up to this sequence number belong to
    // earlier ones and are not counted.
    qint64 m_ledgerStart = 0;
    // Milliseconds on m_clock at which ends of the timed session were handled, one entry per
    // attempt and not per resend.
    QList<qint64> m_endTimes;
    // Set by a test once its session has started. While it is empty, ends that carry a session key
    // are not timed.
    std::optional<QString> m_timedSessionKey;
    QElapsedTimer m_clock;

    // The lambda looks m_store up at each call and keeps no reference of its own, so the store
    // must be in place whenever the resender opens it.
    ExitIntentResender::StoreOpener opener()
    {
        return [this]() -> RecoveryStore & {
            return *m_store;
        };
    }

    // A failed start gives null for the caller to check, since QVERIFY expands to a bare return
    // and cannot be used in a function with a result.
    std::shared_ptr<ServiceSession> startedSession()
    {
        auto session = std::make_shared<ServiceSession>(initServiceSession(
            u"demo1234"_qs, u"demo5678"_qs, u"device-0123456789abcdefghijklmnopqrst"_qs));
        if (!test::waitForTask(sendSeatStart(session, std::nullopt, QString())).ok)
            return nullptr;
        return session;
    }

    int ledgerCount(const QString &title) const
    {
        int count = 0;
        for (const SessionEvent &event : ledgerEntries())
            count += event.sequence > m_ledgerStart && event.title == title ? 1 : 0;
        return count;
    }

    // The ends of `session`, or of any session.
    QList<StandinRequest> ends(const ServiceSession *session = nullptr) const
    {
        QList<StandinRequest> found;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() == u"end" &&
                (!session || request.value(u"session_key"_qs) == session->sessionKey))
                found.append(request);
        }
        return found;
    }

    // The session must already have its key, which is dereferenced here. A session the service has
    // no billing for gives a default record, so a comparison can fail normally instead of reading
    // an empty optional.
    StandinBillingRecord billing(const ServiceSession &session)
    {
        return billingRecord(m_service->state(), *session.sessionKey)
            .value_or(StandinBillingRecord{});
    }

    // Writes the file directly so that content the normal save would not produce can be planted.
    // It is protected with the default binding, so it can be decrypted and is judged by its
    // fields, not by its encryption. The folder is made first because nothing else may have been
    // saved yet.
    void putRawRecord(const QByteArray &json)
    {
        QDir().mkpath(m_store->folder());
        QFile file(m_store->exitIntentArtifactPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(DataProtectionBinding().protect(json));
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::waitForTask(getClientMacAddress());
        SessionEventLedger::instance()->setLogFolder(QString());
    }

    // The order matters: the timings holder exists before any timing is changed, the store before
    // the resender that opens it, and the ledger position is taken last so that entries written
    // during set-up are not counted.
    void init()
    {
        m_timings.emplace();
        // With 1 ms between the two attempts of a resend, the attempts nearly coincide, and the
        // gaps measured between resends come from the resend delay alone.
        timings().endRetryPause = 1ms;
        timings().endOp = 3000ms;
        timings().endStatusProbe = 3000ms;
        m_service = std::make_unique<test::StandinFixture>(fixture(), test::StandinPart::seat);
        m_endTimes.clear();
        m_timedSessionKey.reset();
        m_clock.start();
        connect(m_service.get(), &StandinService::requestHandled, this,
                [this](const QString &summary) {
                    // A request of an earlier test's session may still reach this
                    // service on a reused port; only this test's session counts.
                    const StandinRequest &request = m_service->requests().constLast();
                    if (summary.contains(u" op=end "_qs) &&
                        request.value(u"session_key"_qs) == m_timedSessionKey)
                        m_endTimes.append(m_clock.elapsed());
                });

        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_unprotectFails = false;
        DataProtectionBinding binding;
        // Decryption is the real one unless the flag is set. The throw imitates a record that is
        // present but cannot be opened.
        binding.unprotect = [this](const QByteArray &bytes) {
            if (m_unprotectFails)
                throw FormatError(u"unprotect refused"_qs);
            return unprotectWithDpapi(bytes);
        };
        m_store.emplace(m_dir->path() + u"/store"_qs, binding);
        m_resender = std::make_unique<ExitIntentResender>(opener(), [] {});
        m_ledgerStart = test::lastLedgerSequence();
    }

    // The resender goes first, so its loop is stopped before the service it sends to and the
    // timings it runs on. The wall clock is put back because one test moves it by ten minutes,
    // which would make later intents look old.
    void cleanup()
    {
        m_resender.reset();
        m_service.reset();
        m_timings.reset();
        resetWallClock();
    }

    void startUpResendsTheStoredEndOnce()
    {
        const auto original = startedSession();
        QVERIFY(original);
        enterExitIntentMode(*original, u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, 0,
                            u"normal"_qs);
        // Written straight to the store, without telling the resender, as an earlier run would
        // have left it.
        storeExitIntent(*m_store, exitIntentToJson(*original));
        // Seats are blocked before the start-up resend has even run.
        QVERIFY(m_resender->blocksNewSeats());

        test::waitForTask(resendStoredExitIntentOnStart(opener(), m_resender.get()));

        const StandinBillingRecord record = billing(*original);
        QVERIFY(record.ended);
        QCOMPARE(record.endRequests, 1);
        // The stored event key and intent time must reach the service unchanged, so that the
        // resent end counts as the original exit and not as a new one.
        QCOMPARE(record.endedByEventKey, *original->exitEventKey);
        QVERIFY(record.endedByProgramExit);
        QCOMPARE(record.intentAt, original->exitIntentTime);
        QCOMPARE(ends(original.get()).size(), 1);
        QCOMPARE(ends(original.get()).constFirst().value(u"intent_schema"_qs),
                 std::optional(u"1"_qs));
        QVERIFY(!QFileInfo::exists(m_store->exitIntentArtifactPath()));
        QVERIFY(!m_resender->blocksNewSeats());
    }

    void unconfirmedStartUpResendGoesOnInTheLoop()
    {
        timings().exitIntentResendFast = 50ms;
        const auto original = startedSession();
        QVERIFY(original);
        enterExitIntentMode(*original, QString(), 0, u"normal"_qs);
        storeExitIntent(*m_store, exitIntentToJson(*original));
        // The start-up resend makes two attempts and both fail, so it ends unconfirmed and hands
        // over to the loop. The loop's first attempt 50 ms later succeeds, which gives the 3 end
        // requests checked below.
        failNextEnds(*m_service, 2);

        test::waitForTask(resendStoredExitIntentOnStart(opener(), m_resender.get()));
        QVERIFY(m_resender->blocksNewSeats());
        QVERIFY(QFileInfo::exists(m_store->exitIntentArtifactPath()));

        // The file is checked right after this without another wait, so the record has to be gone
        // by the time seats are unblocked.
        QTRY_VERIFY_WITH_TIMEOUT(!m_resender->blocksNewSeats(), 5000);
        QVERIFY(!QFileInfo::exists(m_store->exitIntentArtifactPath()));
        QCOMPARE(billing(*original).endRequests, 3);
        QCOMPARE(billing(*original).endedByEventKey, *original->exitEventKey);
        QCOMPARE(ledgerCount(confirmedTitle), 1);
    }

    void unsettledRecordKeepsNewSeatsBlocked_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Each row changes this record in one place. The replacement works on the joined literal,
        // so the timestamp split over two source lines is still found whole; a search text that no
        // longer matched would leave the record unchanged.
        const QByteArray good =
            "{\"v\":1,\"dealer_code\":\"kavnir\",\"user_id\":\"demo1234\",\"session_key\":\"s1\","
            "\"event_key\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\",\"intent_at\":\"2026-12-17T12:00:"
            "00.000Z\"}";
        QTest::newRow("version 2") << QByteArray(good).replace("\"v\":1", "\"v\":2");
        QTest::newRow("blank intent_at")
            << QByteArray(good).replace("2026-12-17T12:00:00.000Z", "   ");
        QTest::newRow("other dealer") << QByteArray(good).replace("kavnir", "other");
        QTest::newRow("a kind the launcher never sends")
            << QByteArray(good).replace("\"v\":1,", "\"v\":1,\"kind\":\"logout\",");
    }

    void unsettledRecordKeepsNewSeatsBlocked()
    {
        QFETCH(QByteArray, json);
        putRawRecord(json);
        const QByteArray before = readRaw(m_store->exitIntentArtifactPath());

        test::waitForTask(resendStoredExitIntentOnStart(opener(), m_resender.get()));

        // The check has finished, yet the pending record alone keeps seats blocked. The file must
        // stay byte for byte, because it is the only trace of an end that may still be owed.
        QVERIFY(m_resender->blocksNewSeats());
        QVERIFY(m_resender->state().recordPending);
        QVERIFY(!m_resender->state().checkRunning);
        QCOMPARE(ledgerCount(unsettledTitle), 1);
        QCOMPARE(readRaw(m_store->exitIntentArtifactPath()), before);
        // A bare session holding only the key from the planted record, used to filter the
        // requests; it is never started.
        ServiceSession stored;
        stored.sessionKey = u"s1"_qs;
        QVERIFY(ends(&stored).isEmpty());
    }

    // A store that cannot be opened must not be taken for one without a record: the opener throws
    // on every call, and the result is a block and one ledger entry. A local resender is used
    // because m_resender has a working opener.
    void noStoreFolderKeepsSeatsBlocked()
    {
        const ExitIntentResender::StoreOpener noStore = []() -> RecoveryStore & {
            throw UnsupportedOperationError(u"Windows 보안 저장소 경로를 사용할 수 없습니다."_qs);
        };
        ExitIntentResender resender(noStore, [] {});
        test::waitForTask(resendStoredExitIntentOnStart(noStore, &resender));
        QVERIFY(resender.blocksNewSeats());
        QVERIFY(!resender.state().checkRunning);
        QCOMPARE(ledgerCount(unsettledTitle), 1);
    }

    // The counterpart: the store opens and holds nothing, so the check settles and seats are
    // released without a ledger entry.
    void noRecordFinishesTheCheck()
    {
        test::waitForTask(resendStoredExitIntentOnStart(opener(), m_resender.get()));
        QVERIFY(!m_resender->blocksNewSeats());
        QCOMPARE(ledgerCount(unsettledTitle), 0);
    }

    void resendsEveryFastDelayThenSlowlyOnceOverdue()
    {
        timings().exitIntentResendFast = 60ms;
        timings().exitIntentResendSlow = 900ms;
        m_resender->finishStartCheck();
        const auto session = startedSession();
        QVERIFY(session);
        failNextEnds(*m_service, 1000);
        m_timedSessionKey = session->sessionKey;
        m_resender->saveExitIntentRecord(session, QString(), u"normal"_qs);
        // Taken just before the loop starts, so an end sent at once would show a gap near zero.
        const qint64 loopStart = m_clock.elapsed();
        m_resender->startExitIntentRetryLoop(session);

        // Every unconfirmed resend makes two attempts; a resend starts at every even one.
        QTRY_VERIFY_WITH_TIMEOUT(m_endTimes.size() >= 6, 5000);
        QVERIFY2(m_endTimes.at(0) - loopStart >= 55, "the first resend must wait a delay");
        // Compares attempts 2 with 0 and 4 with 2, the starts of neighbouring resends. The lower
        // bound sits 5 ms under the 60 ms delay to allow for rounding, and the upper one shows
        // that the slow delay is not yet in use.
        for (int i = 2; i < 6; i += 2) {
            const qint64 gap = m_endTimes.at(i) - m_endTimes.at(i - 2);
            QVERIFY2(gap >= 55 && gap < 900, qPrintable(QString::number(gap)));
        }
        QCOMPARE(ledgerCount(overdueTitle), 0);

        // Only the wall clock moves, which ages the intent past its limit. m_clock is monotonic,
        // so the measured gaps are not affected.
        shiftWallClock(10min);
        QTRY_VERIFY_WITH_TIMEOUT(ledgerCount(overdueTitle) == 1, 3000);
        const qsizetype overdueFrom = m_endTimes.size();
        // Six more attempts are three resends, enough to leave behind one that was still scheduled
        // with the fast delay.
        QTRY_VERIFY_WITH_TIMEOUT(m_endTimes.size() >= overdueFrom + 6, 8000);
        // The two latest resends, both scheduled once the intent was overdue.
        const qsizetype latest = (m_endTimes.size() / 2 - 1) * 2;
        // With 17 attempts recorded, latest is (17 / 2 - 1) * 2 = 14, so attempts 14 and 12 are
        // compared and the half-finished resend at 16 is ignored.
        const qint64 slowGap = m_endTimes.at(latest) - m_endTimes.at(latest - 2);
        QVERIFY2(slowGap >= 850, qPrintable(QString::number(slowGap)));
        // Resends went on after the limit, but the overdue entry is written once.
        QCOMPARE(ledgerCount(overdueTitle), 1);
        QVERIFY(m_resender->blocksNewSeats());
    }

    void restartedLoopReplacesTheOldOne()
    {
        timings().exitIntentResendFast = 100ms;
        m_resender->finishStartCheck();
        const auto session = startedSession();
        QVERIFY(session);
        failNextEnds(*m_service, 1000);
        m_timedSessionKey = session->sessionKey;
        m_resender->saveExitIntentRecord(session, QString(), u"normal"_qs);
        for (int i = 0; i < 3; ++i)
            m_resender->startExitIntentRetryLoop(session);

        // 560 ms holds at most five delays of 100 ms, hence the upper bound of 10 attempts; the
        // lower bound of 2 proves that a loop runs at all.
        QTest::qWait(560);
        // One loop resends at most every 100 ms, two attempts each; three loops would
        // send about three times as many.
        QVERIFY2(m_endTimes.size() >= 2 && m_endTimes.size() <= 10,
                 qPrintable(QString::number(m_endTimes.size())));
        QVERIFY(m_resender->isResending(*session));
    }

    void resendAndUserRetryShareOneEnd()
    {
        timings().exitIntentResendFast = 30ms;
        m_resender->finishStartCheck();
        const auto session = startedSession();
        QVERIFY(session);
        // Holds the loop's first end open for 400 ms, so the user's retry arrives while that end
        // is still unanswered and has to join it.
        delayNextEnds(*m_service, 400ms, 1);
        m_resender->saveExitIntentRecord(session, QString(), u"normal"_qs);
        m_resender->startExitIntentRetryLoop(session);
        QTRY_VERIFY_WITH_TIMEOUT(ends(session.get()).size() == 1, 3000);

        QVERIFY(test::waitForTask(sendExitIntentEnd(session, u"retry"_qs, u"window_close"_qs, 9)));

        QTRY_VERIFY_WITH_TIMEOUT(!m_resender->isResending(*session), 3000);
        QCOMPARE(ends(session.get()).size(), 1);
        QCOMPARE(billing(*session).endRequests, 1);
        // The retry named another kind, but the kind saved with the intent is the one billed,
        // since the retry sent no request of its own.
        QCOMPARE(billing(*session).endKind, u"normal"_qs);
        QVERIFY(!m_resender->blocksNewSeats());
    }

    void markingASecondSessionLeavesTheFirstAlone()
    {
        timings().exitIntentResendFast = 60s; // no resend during the test
        m_resender->finishStartCheck();
        const auto a = startedSession();
        const auto b = startedSession();
        QVERIFY(a && b);
        m_resender->saveExitIntentRecord(a, QString(), u"normal"_qs);
        m_resender->startExitIntentRetryLoop(a);
        const QByteArray recordOfA = readRaw(m_store->exitIntentArtifactPath());
        QVERIFY(!recordOfA.isEmpty());

        m_resender->saveExitIntentRecord(b, QString(), u"normal"_qs);
        m_resender->startExitIntentRetryLoop(b);
        // The store holds one record and the first session occupies it. Saving the second is
        // refused and logged, and its end is then kept alive by its loop alone.
        QCOMPARE(ledgerCount(saveFailedTitle), 1);
        QCOMPARE(readRaw(m_store->exitIntentArtifactPath()), recordOfA);
        QVERIFY(m_resender->isResending(*a));
        QVERIFY(m_resender->isResending(*b));

        QVERIFY(test::waitForTask(sendExitIntentEnd(b)));
        // Clearing the second session must stop only its own loop. Deleting the file here would
        // lose the first session's unsent end.
        m_resender->clearExitIntentRecord(b);
        QVERIFY(!m_resender->isResending(*b));
        QVERIFY(m_resender->isResending(*a));
        QCOMPARE(readRaw(m_store->exitIntentArtifactPath()), recordOfA);
        QVERIFY(m_resender->blocksNewSeats());
        QVERIFY(!billing(*a).ended);

        QVERIFY(test::waitForTask(sendExitIntentEnd(a)));
        m_resender->clearExitIntentRecord(a);
        QVERIFY(!QFileInfo::exists(m_store->exitIntentArtifactPath()));
        QVERIFY(!m_resender->blocksNewSeats());
    }

    void confirmedEndWhoseRecordStaysKeepsTheLoop()
    {
        timings().exitIntentResendFast = 40ms;
        m_resender->finishStartCheck();
        const auto session = startedSession();
        QVERIFY(session);
        m_resender->saveExitIntentRecord(session, QString(), u"normal"_qs);
        // Set after the record has been saved, so only later reads fail. The end can be confirmed,
        // but the record cannot be matched and removed.
        m_unprotectFails = true;
        m_resender->startExitIntentRetryLoop(session);

        QTRY_VERIFY_WITH_TIMEOUT(billing(*session).ended, 3000);
        // About five delays of 40 ms, time enough for a loop that wrongly stopped on confirmation
        // to show it.
        QTest::qWait(200);
        QVERIFY(m_resender->isResending(*session));
        QVERIFY(m_resender->blocksNewSeats());
        QVERIFY(QFileInfo::exists(m_store->exitIntentArtifactPath()));
        QCOMPARE(ledgerCount(confirmedTitle), 0);

        m_unprotectFails = false;
        QTRY_VERIFY_WITH_TIMEOUT(!m_resender->isResending(*session), 3000);
        QVERIFY(!QFileInfo::exists(m_store->exitIntentArtifactPath()));
        QVERIFY(!m_resender->blocksNewSeats());
        QCOMPARE(ledgerCount(confirmedTitle), 1);
        // The rounds after the confirmation retried only the removal of the record and did not
        // send the end again.
        QCOMPARE(billing(*session).endRequests, 1);
    }
};

// No widgets are used, so a core application is enough. The moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstExitIntentResend)
#include "tst_exitintentresend.moc"
