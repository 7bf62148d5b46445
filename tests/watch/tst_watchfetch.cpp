#include "common/timings.h"
#include "standinwatchframe.h"
#include "taskwait.h"
#include "testenvironment.h"
#include "watch/watchframefetch.h"
#include "watchfixture.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

// Makes the enum known to Qt's meta-type system, so that a data column can carry it.
Q_DECLARE_METATYPE(kavnir::standin::StandinWatchFault)

class TestWatchFetch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinWatchFrame> m_seat;
    QByteArray m_jpeg;

    // Fills in the running seat's address and certificate digest, so a test only has to spoil the
    // one property it is about. The seed picks the secret; the seat knows just the id "grant-a"
    // with secret 'A', and any other pair is refused.
    WatchGrant grant(const QString &grantId = u"grant-a"_qs, char seed = 'A') const
    {
        WatchGrant made = seatGrant(m_seat->frameUri(), grantId, seed);
        made.certificatePin = m_seat->certificateSha1();
        return made;
    }

    std::shared_ptr<WatchFrameClient> client(const WatchGrant &made, int port = -1) const
    {
        auto script = std::make_shared<ScriptedGrants>();
        script->answers = {ready(made)};
        return std::make_shared<WatchFrameClient>(scriptedProvider(script), u"127.0.0.1"_qs,
                                                  port < 0 ? m_seat->port() : port);
    }

    // Blocks until the coroutine has finished. The client is passed as a shared pointer, so a test
    // that keeps its own copy can fetch again with the cached grant.
    static WatchFetchResult fetch(std::shared_ptr<WatchFrameClient> frameClient,
                                  bool detail = false)
    {
        return waitForTask(fetchWithWatchGrant(frameClient, WatchFetchRequest{{}, detail}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_seat = std::make_unique<StandinWatchFrame>();
        QVERIFY(m_seat->listen(0));
        m_seat->setClientId(u"launcher-client-1"_qs);
        m_seat->addKey(u"grant-a"_qs, secretOf('A'));
        m_jpeg = sampleJpeg();
        m_seat->setJpeg(m_jpeg);
    }

    // Has to run before each test, since a fault or delay left over from the previous one would
    // change the next reply and old requests would upset the counts.
    void init()
    {
        m_seat->setFault(StandinWatchFault::none);
        m_seat->setReplyDelay(0ms);
        m_seat->clearRequests();
    }

    // Timings and the wall clock are changed through free functions rather than the fixture, so a
    // shortened timeout or a shifted clock would otherwise carry over into the next test.
    void cleanup()
    {
        resetTimings();
        resetWallClock();
    }

    void aSignedRequestBringsTheDecryptedFrame()
    {
        WatchGrant made = grant();
        made.normalSettings = WatchSettings(WatchCaptureBackend::automatic,
                                            WatchAspectRatioMode::widescreen, 1280, 720, 60, 5s);
        auto frameClient = client(made);
        const WatchFetchResult result = fetch(frameClient);
        // Compared before the kind so that a failure prints the client's own explanation.
        QCOMPARE(result.message, QString());
        QCOMPARE(result.kind, WatchFrameResultKind::frame);
        QCOMPARE(result.frame->jpeg, m_jpeg);
        QCOMPARE(result.httpStatus, std::optional(200));
        // The capture time comes from the reply, so it is allowed to lie up to 5 s from now.
        QVERIFY(qAbs(result.frame->capturedAt.msecsTo(QDateTime::currentDateTime())) < 5000);
        QCOMPARE(m_seat->requests().size(), 1);
        const StandinWatchRequest &seen = m_seat->requests().first();
        QVERIFY(seen.signatureValid);
        QCOMPARE(seen.width, 1280);
        QCOMPARE(seen.quality, 60);
        QCOMPARE(seen.capture, u"auto"_qs);
        QVERIFY(!seen.detail);
        // Once the result is there, no network exchange may still be counted as open.
        QCOMPARE(frameClient->liveExchangeCount(), 0);
    }

    void eachSeatFaultHasItsResult_data()
    {
        QTest::addColumn<StandinWatchFault>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Result kinds travel through the table as int and are cast back for the comparison.
        const int denied = int(WatchFrameResultKind::accessDenied);
        QTest::newRow("bad tag") << StandinWatchFault::badTag << denied
                                 << u"좌석 화면의 암호화 인증에 실패했습니다."_qs;
        QTest::newRow("wrong header echo")
            << StandinWatchFault::wrongHeaderEcho << denied
            << u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs;
        QTest::newRow("stale capture time")
            << StandinWatchFault::staleCaptureTime << denied
            << u"좌석 화면 촬영 시각이 안전 범위를 벗어났습니다."_qs;
        // This is the limit for an ordinary request; the detail test below sends the same fault
        // and gets a different result.
        QTest::newRow("oversize") << StandinWatchFault::oversize
                                  << int(WatchFrameResultKind::invalidResponse)
                                  << u"좌석 화면 크기가 안전 상한을 초과했습니다."_qs;
        QTest::newRow("denied") << StandinWatchFault::denied << denied
                                << u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs;
        QTest::newRow("session ended")
            << StandinWatchFault::sessionEnded << int(WatchFrameResultKind::sessionEnded)
            << u"원격 사용 세션 또는 좌석 관전 권한이 종료되었습니다."_qs;
        QTest::newRow("retry hint")
            << StandinWatchFault::retryHint << int(WatchFrameResultKind::rateLimited)
            << u"좌석 보호를 위해 다음 화면 요청을 잠시 늦춥니다."_qs;
    }
    void eachSeatFaultHasItsResult()
    {
        QFETCH(StandinWatchFault, fault);
        QFETCH(int, kind);
        QFETCH(QString, message);
        m_seat->setFault(fault);
        const WatchFetchResult result = fetch(client(grant()));
        QCOMPARE(result.message, message);
        QCOMPARE(int(result.kind), kind);
        // No faulty reply may hand over a frame, not even next to an error kind.
        QVERIFY(!result.frame);
        if (fault == StandinWatchFault::retryHint)
            QCOMPARE(result.retryAfter, std::optional<std::chrono::milliseconds>(7s));
    }

    void aDetailFrameMayBeLargerThanAnOrdinaryOne()
    {
        // The stand-in's oversize body is 3 MiB + 1: above the ordinary cap, within the
        // detail cap, so the detail request reads it and then finds no valid frame in it.
        m_seat->setFault(StandinWatchFault::oversize);
        const WatchFetchResult result = fetch(client(grant()), true);
        QCOMPARE(result.kind, WatchFrameResultKind::accessDenied);
        QCOMPARE(result.message,
                 u"좌석 화면 응답의 보안 메타데이터가 요청과 일치하지 않습니다."_qs);
        QVERIFY(m_seat->requests().first().detail);
    }

    void aCertificateOutsideThePinIsRefused_data()
    {
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<bool>("unpinnedAllowed");
        // Has the length of a SHA-1 digest, so it is a well-formed pin that simply belongs to
        // another certificate.
        QTest::newRow("other pin") << QByteArray(20, '\x01') << false;
        QTest::newRow("no pin") << QByteArray() << false;
        // Even with this flag set, an absent pin does not make the client accept this seat's
        // certificate.
        QTest::newRow("no pin, grant says unpinned is fine") << QByteArray() << true;
    }
    void aCertificateOutsideThePinIsRefused()
    {
        QFETCH(QByteArray, pin);
        QFETCH(bool, unpinnedAllowed);
        WatchGrant made = grant();
        made.certificatePin = pin;
        made.unpinnedAllowed = unpinnedAllowed;
        const WatchFetchResult result = fetch(client(made));
        QCOMPARE(result.kind, WatchFrameResultKind::accessDenied);
        QCOMPARE(result.message, u"좌석 보안 인증서를 확인하지 못했습니다."_qs);
        // The refusal has to come before the signed request is sent, so the seat must not have
        // recorded any.
        QVERIFY(m_seat->requests().isEmpty());
    }

    void aPinGivenAsTextIsAccepted()
    {
        WatchGrant made = grant();
        const QByteArray hex = m_seat->certificateSha1().toHex().toUpper();
        QString text;
        // Writes each byte as two upper-case digits and a colon. A 20-byte digest gives 40 digits
        // and 60 characters, including a colon at the end, which the client must tolerate as well.
        for (qsizetype i = 0; i < hex.size(); i += 2)
            text += QString::fromLatin1(hex.mid(i, 2)) + u':';
        made.certificatePin = text;
        QCOMPARE(fetch(client(made)).kind, WatchFrameResultKind::frame);
    }

    void aRefusedKeyMovesOnToTheNext()
    {
        WatchGrant made = grant(u"grant-unknown"_qs, 'Z');
        // The key the seat does know is listed as a previous one. With carry-over off it can come
        // only from this grant, not from an earlier one.
        made.previousCredentials = {credential(u"grant-a"_qs, 'A', 60000)};
        made.carryOverAllowed = false;
        const WatchFetchResult result = fetch(client(made));
        QCOMPARE(result.kind, WatchFrameResultKind::frame);
        QCOMPARE(m_seat->requests().size(), 2);
        // The first key is answered with 403; the client then repeats the request with the next
        // key within the same fetch.
        QCOMPARE(m_seat->requests().at(0).status, 403);
        QCOMPARE(m_seat->requests().at(1).grantId, u"grant-a"_qs);
    }

    void aRotatedKeyServesWithinTheGraceOnly()
    {
        // The seat still holds only the key of the first grant.
        WatchGrant first = grant(u"grant-a"_qs, 'A');
        // 15 s is within the 20 s refresh margin, so the second fetch asks the provider again
        // although the key still works.
        first.currentCredential.expiry = wallClockNow().addSecs(15);
        // Same grant id but a new secret the seat has not been given, so only the carried old key
        // can succeed.
        WatchGrant second = grant(u"grant-a"_qs, 'B');
        second.grace = 10s; // shorter than the old key's own 15 s
        auto script = std::make_shared<ScriptedGrants>();
        script->answers = {ready(first), ready(second)};
        auto frameClient = std::make_shared<WatchFrameClient>(scriptedProvider(script),
                                                              u"127.0.0.1"_qs, m_seat->port());
        QCOMPARE(fetch(frameClient).kind, WatchFrameResultKind::frame);

        m_seat->clearRequests();
        QCOMPARE(fetch(frameClient).kind, WatchFrameResultKind::frame);
        QCOMPARE(script->calls, 2);
        // Key B is tried first and refused, then the carried key A brings the frame.
        QCOMPARE(m_seat->requests().size(), 2);
        QCOMPARE(m_seat->requests().at(0).status, 403);
        QCOMPARE(m_seat->requests().at(1).status, 200);

        m_seat->clearRequests();
        // The carried key ends at the earlier of its own expiry and the grace: min(15 s, 10 s) =
        // 10 s. After 11 s it is no longer tried, although it would have been valid on its own for
        // 4 s more.
        shiftWallClock(11s);
        const WatchFetchResult after = fetch(frameClient);
        QCOMPARE(after.kind, WatchFrameResultKind::accessDenied);
        QCOMPARE(after.message, u"관전 권한이 만료되었거나 좌석과 일치하지 않습니다."_qs);
        // Only one request remains: key B, which the seat still refuses.
        QCOMPARE(m_seat->requests().size(), 1);
    }

    void aRefusalWhileTheGrantIsDeliveredIsPending()
    {
        WatchGrant made = grant(u"grant-unknown"_qs, 'Z');
        // Until this moment a refusal may just mean that the seat has not received the grant yet,
        // so the client reports it as pending with a short wait instead of as denied.
        made.deliveryDeadline = QDateTime::currentDateTime().addSecs(10);
        const WatchFetchResult result = fetch(client(made));
        QCOMPARE(result.kind, WatchFrameResultKind::accessPending);
        QCOMPARE(result.message, u"관전 권한을 좌석에 전달 중입니다."_qs);
        QCOMPARE(result.retryAfter, std::optional<std::chrono::milliseconds>(2s));
    }

    void aSlowSeatTimesOut()
    {
        // Far below the 2 s reply delay, so the timeout must end the fetch before the seat
        // answers.
        timings().watchHeadersOrdinary = 300ms;
        m_seat->setReplyDelay(2s);
        const WatchFetchResult result = fetch(client(grant()));
        QCOMPARE(result.kind, WatchFrameResultKind::networkError);
        QCOMPARE(result.message, u"좌석 화면 응답 시간이 초과되었습니다."_qs);
    }

    void aSeatThatDoesNotListenIsUnreachable()
    {
        // A bound socket that does not listen holds the port for the whole test, so no
        // server of a test running beside this one can take it; connecting is refused.
        QTcpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        const quint16 port = holder.localPort();
        WatchGrant made = grant();
        // Both the URI and the client get the new port; if they differed, the grant itself would
        // be turned down and no connection tried.
        made.frameUri.setPort(port);
        const WatchFetchResult result = fetch(client(made, port));
        QCOMPARE(result.kind, WatchFrameResultKind::networkError);
        QCOMPARE(result.message, u"좌석 PC에 직접 연결하지 못했습니다."_qs);
    }

    void closingCutsOffTheRequestInFlight()
    {
        m_seat->setReplyDelay(3s);
        auto frameClient = client(grant());
        // Held in a shared pointer because the coroutine may still write to it after a failed
        // check has ended this test.
        auto pending = std::make_shared<std::optional<WatchFetchResult>>();
        // The coroutine takes its arguments by value, so its frame keeps the client and the result
        // slot alive while it is suspended.
        auto keep = [](std::shared_ptr<WatchFrameClient> c,
                       std::shared_ptr<std::optional<WatchFetchResult>> out) -> QCoro::Task<> {
            *out = co_await fetchWithWatchGrant(c, WatchFetchRequest{});
        };
        // The task is not awaited; the coroutine runs on while the QTRY macros below process
        // events.
        keep(frameClient, pending);
        // Closing earlier would test a client with nothing in flight.
        QTRY_COMPARE_WITH_TIMEOUT(frameClient->liveExchangeCount(), 1, 2000);
        QElapsedTimer clock;
        clock.start();
        frameClient->closeFrameClient();
        QTRY_VERIFY_WITH_TIMEOUT(pending->has_value(), 2000);
        // Well under the 3 s reply delay, so the result must come from closing and not from the
        // seat's answer.
        QVERIFY(clock.elapsed() < 1500);
        QCOMPARE((*pending)->kind, WatchFrameResultKind::networkError);
        QCOMPARE(frameClient->liveExchangeCount(), 0);
        // A closed client stays closed: a later fetch ends with its own message.
        QCOMPARE(waitForTask(fetchWithWatchGrant(frameClient, WatchFetchRequest{})).message,
                 u"관전 화면이 닫혔습니다."_qs);
    }
};

QTEST_MAIN(TestWatchFetch)
#include "tst_watchfetch.moc"
