/*
 * Checks the rules for watch grants without any network traffic: which frame addresses are
 * accepted, which keys are tried and in what order, and when a client asks its provider again. The
 * first tests call the rule functions directly; the later ones go through ensure(), which yields
 * either a shared grant or a fetch result that explains the refusal. A scripted provider supplies
 * the answers and records the number of calls, the force flags and the settings. Expiry is tested
 * by shifting the wall clock, which is put back after each test.
 */
#include "common/clock.h"
#include "taskwait.h"
#include "testenvironment.h"
#include "watch/watchframeclient.h"
#include "watch/watchgrantrules.h"
#include "watchfixture.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

// Its host and port must match the ones in clientFor(), or the grants built on it would be
// refused.
const QUrl seatUri(u"https://10.1.2.3:47990/kavnir/watch-frame"_qs);

// Keeps the order of the list, which is the order in which keys are tried.
QStringList grantIdsOf(const QList<WatchCredential> &credentials)
{
    QStringList ids;
    for (const WatchCredential &credential : credentials)
        ids.append(credential.grantId);
    return ids;
}

std::shared_ptr<WatchFrameClient> clientFor(std::shared_ptr<ScriptedGrants> script)
{
    return std::make_shared<WatchFrameClient>(scriptedProvider(script), u"10.1.2.3"_qs, 47990);
}

// Uses default settings; a test that needs others calls ensureWatchGrant itself. With force set,
// the provider is asked although a usable grant is cached.
EnsuredWatchGrant ensure(std::shared_ptr<WatchFrameClient> client, bool force = false)
{
    return waitForTask(ensureWatchGrant(client, WatchSettings(), force));
}

} // namespace

class TestWatchGrant : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The shift applies beyond a single test, so leaving it would make the expiry times of the
    // next one wrong.
    void cleanup() { resetWallClock(); }

    void frameUriMustNameTheSeat_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("allowed");
        const QString ip = u"10.1.2.3"_qs;
        QTest::newRow("the seat") << seatUri.toString() << ip << 47990 << true;
        // Refused although both names are equal: the host has to be a numeric address.
        QTest::newRow("host name") << u"https://seat.example:47990/kavnir/watch-frame"_qs
                                   << u"seat.example"_qs << 47990 << false;
        QTest::newRow("other port") << seatUri.toString() << ip << 47991 << false;
        // A URI without a port counts as 443, the default of https, and matches a seat on that
        // port.
        QTest::newRow("default port")
            << u"https://10.1.2.3/kavnir/watch-frame"_qs << ip << 443 << true;
        QTest::newRow("query") << u"https://10.1.2.3:47990/kavnir/watch-frame?a=1"_qs << ip << 47990
                               << false;
        // The path has to match exactly; one extra slash is enough to refuse it.
        QTest::newRow("slash after path")
            << u"https://10.1.2.3:47990/kavnir/watch-frame/"_qs << ip << 47990 << false;
        QTest::newRow("plain http")
            << u"http://10.1.2.3:47990/kavnir/watch-frame"_qs << ip << 47990 << false;
        QTest::newRow("user info")
            << u"https://me@10.1.2.3:47990/kavnir/watch-frame"_qs << ip << 47990 << false;
        QTest::newRow("fragment") << u"https://10.1.2.3:47990/kavnir/watch-frame#x"_qs << ip
                                  << 47990 << false;
        QTest::newRow("other seat") << seatUri.toString() << u"10.1.2.4"_qs << 47990 << false;
        // The expected host is trimmed, freed of its brackets and compared without regard to case
        // before the match.
        QTest::newRow("IPv6 with brackets and upper case")
            << u"https://[fd00::ab:1]:47990/kavnir/watch-frame"_qs << u" [FD00::AB:1] "_qs << 47990
            << true;
    }
    void frameUriMustNameTheSeat()
    {
        QFETCH(QString, uri);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedFrameUri(QUrl(uri), host, port), allowed);
    }

    void credentialListSkipsMalformedAndRepeatedKeys()
    {
        WatchGrant grant = seatGrant(seatUri, u"current"_qs, 'A');
        WatchCredential shortSecret = credential(u"short"_qs, 'B', 60000);
        // One byte short of the full length, which makes the key unusable.
        shortSecret.secret.chop(1);
        // Entries drop out for these reasons in turn: secret too short, empty id, same key as the
        // current one, already expired. Skipped entries do not use up a place. The list ends after
        // the current key and two old ones, so "old-3" is left out although it is valid.
        grant.previousCredentials = {shortSecret,
                                     credential(QString(), 'C', 60000),
                                     credential(u"current"_qs, 'A', 60000),
                                     credential(u"expired"_qs, 'G', -1),
                                     credential(u"old-1"_qs, 'D', 60000),
                                     credential(u"old-2"_qs, 'E', 60000),
                                     credential(u"old-3"_qs, 'F', 60000)};
        QCOMPARE(grantIdsOf(watchCredentialList(grant, wallClockNow())),
                 (QStringList{u"current"_qs, u"old-1"_qs, u"old-2"_qs}));
    }

    void rotationCarriesTheOldKeyForTheGrace()
    {
        const QDateTime now = wallClockNow();
        const WatchGrant first = seatGrant(seatUri, u"grant-a"_qs, 'A');
        WatchGrant second = seatGrant(seatUri, u"grant-a"_qs, 'B');
        const WatchGrant merged = mergeWatchGrant(second, first, now);
        const QList<WatchCredential> list = watchCredentialList(merged, now);
        // Both keys have the id "grant-a", so the id alone does not make a key a repeat; the
        // secret counts too.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).secret, secretOf('B'));
        QCOMPARE(list.at(1).secret, secretOf('A'));
        // The old key's life is cut down to the merge time plus the grace, here 30 s.
        QCOMPARE(list.at(1).expiry, now.addSecs(30));

        // A second rotation within the grace keeps at most two old keys.
        WatchGrant third = seatGrant(seatUri, u"grant-a"_qs, 'C');
        third.previousCredentials = {credential(u"grant-a"_qs, 'X', 60000),
                                     credential(u"grant-a"_qs, 'Y', 60000)};
        const WatchGrant again = mergeWatchGrant(third, merged, now.addSecs(10));
        // Keys named by the new grant come before those of the cached one. X and Y fill both
        // places, so neither B nor the already carried A is kept.
        QCOMPARE(again.previousCredentials.size(), 2);
        QCOMPARE(again.previousCredentials.at(0).secret, secretOf('X'));
        QCOMPARE(again.previousCredentials.at(1).secret, secretOf('Y'));
        // Grace counts from the second merge: 10 s + 30 s = 40 s after now, which is earlier than
        // the 60 s the key was given.
        QCOMPARE(again.previousCredentials.at(0).expiry, now.addSecs(40));
    }

    void aCarriedKeyIsNotTriedAfterItsGrace()
    {
        const QDateTime now = wallClockNow();
        const WatchGrant merged = mergeWatchGrant(seatGrant(seatUri, u"grant-a"_qs, 'B'),
                                                  seatGrant(seatUri, u"grant-a"_qs, 'A'), now);
        QCOMPARE(watchCredentialList(merged, now.addSecs(29)).size(), 2);
        // A key whose expiry equals the current moment already counts as expired: at 29 s two keys
        // are left, at 30 s only the new one.
        QCOMPARE(watchCredentialList(merged, now.addSecs(30)).size(), 1);
    }

    // Each row changes one property of a rotation that would otherwise carry key A over, so an
    // empty list can be put down to that property alone.
    void rotationWithoutCarryOverOrForAnotherSeatKeepsOnlyTheNewKey_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("carry-over not allowed") << 0;
        QTest::newRow("grace below 1 ms") << 1;
        QTest::newRow("other frame URI") << 2;
        QTest::newRow("other identity digest") << 3;
        QTest::newRow("other detail settings") << 4;
        QTest::newRow("other grant id") << 5;
    }
    void rotationWithoutCarryOverOrForAnotherSeatKeepsOnlyTheNewKey()
    {
        QFETCH(int, change);
        const WatchGrant first = seatGrant(seatUri, u"grant-a"_qs, 'A');
        WatchGrant second = seatGrant(seatUri, u"grant-a"_qs, 'B');
        switch (change) {
        case 0:
            second.carryOverAllowed = false;
            break;
        case 1:
            second.grace = 0ms;
            break;
        case 2:
            // Only the port differs, which is enough to count as another seat.
            second.frameUri = QUrl(u"https://10.1.2.3:47991/kavnir/watch-frame"_qs);
            break;
        case 3:
            second.identityDigest = QString(64, u'b');
            break;
        case 4:
            // Returns a changed copy, so the result has to be assigned back.
            second.detailSettings = second.detailSettings.withJpegQuality(60);
            break;
        case 5:
            second.currentCredential.grantId = u"grant-b"_qs;
            break;
        }
        QVERIFY(mergeWatchGrant(second, first, wallClockNow()).previousCredentials.isEmpty());
    }

    void anExpiredOldKeyIsNotCarried()
    {
        const WatchGrant first = seatGrant(seatUri, u"grant-a"_qs, 'A');
        const WatchGrant second = seatGrant(seatUri, u"grant-a"_qs, 'B');
        // Exactly the moment of expiry, the boundary at which the key is already too old to carry.
        const QDateTime later = first.currentCredential.expiry;
        QVERIFY(mergeWatchGrant(second, first, later).previousCredentials.isEmpty());
    }

    void keyRotationWithinAndAfterTheGrace()
    {
        auto script = std::make_shared<ScriptedGrants>();
        WatchGrant first = seatGrant(seatUri, u"grant-a"_qs, 'A');
        // Within the 20 s refresh margin, so the next ensure() asks for a new grant instead of
        // using the cached one.
        first.currentCredential.expiry = wallClockNow().addSecs(15); // expires soon
        WatchGrant second = seatGrant(seatUri, u"grant-a"_qs, 'B');
        // Key B has to run out before the 31 s shift as well; if it were still valid, the third
        // grant would carry it and the final list would hold two keys.
        second.currentCredential.expiry = wallClockNow().addSecs(15);
        const WatchGrant third = seatGrant(seatUri, u"grant-a"_qs, 'C');
        script->answers = {ready(first), ready(second), ready(third)};
        auto client = clientFor(script);

        QVERIFY(std::holds_alternative<SharedWatchGrant>(ensure(client)));
        const auto rotated = ensure(client);
        const SharedWatchGrant within = std::get<SharedWatchGrant>(rotated);
        QCOMPARE(grantIdsOf(watchCredentialList(*within, wallClockNow())).size(), 2);
        // Old key A follows the new key B, so it serves only as a fallback.
        QCOMPARE(watchCredentialList(*within, wallClockNow()).at(1).secret, secretOf('A'));

        // After the grace the carried key has run out and is no longer carried on.
        shiftWallClock(31s);
        const SharedWatchGrant after = std::get<SharedWatchGrant>(ensure(client));
        const QList<WatchCredential> list = watchCredentialList(*after, wallClockNow());
        QCOMPARE(list.at(0).secret, secretOf('C'));
        QCOMPARE(list.size(), 1);
        QCOMPARE(script->calls, 3);
    }

    void aCredentialExpiringWithin20sIsRefreshed_data()
    {
        QTest::addColumn<int>("expiresInS");
        QTest::addColumn<int>("calls");
        // The count includes the first fetch, so 2 means one refresh and 1 means the cached grant
        // was used again. The margin includes its end point: exactly 20 s left already triggers
        // the refresh.
        QTest::newRow("in exactly 20 s") << 20 << 2;
        QTest::newRow("in 21 s") << 21 << 1;
    }
    void aCredentialExpiringWithin20sIsRefreshed()
    {
        QFETCH(int, expiresInS);
        QFETCH(int, calls);
        auto script = std::make_shared<ScriptedGrants>();
        WatchGrant grant = seatGrant(seatUri);
        // The 5 s added here are taken away by the shift below: 25 s becomes 20 s and 26 s becomes
        // 21 s at the second call.
        grant.currentCredential.expiry = wallClockNow().addSecs(expiresInS + 5);
        script->answers = {ready(grant)};
        auto client = clientFor(script);
        QVERIFY(std::holds_alternative<SharedWatchGrant>(ensure(client)));
        shiftWallClock(5s);
        // The script holds a single answer, which also serves the refresh, so both calls succeed
        // and just the counter tells the rows apart.
        QVERIFY(std::holds_alternative<SharedWatchGrant>(ensure(client)));
        QCOMPARE(script->calls, calls);
    }

    void anExpiredGrantIsFetchedWithForce()
    {
        auto script = std::make_shared<ScriptedGrants>();
        WatchGrant grant = seatGrant(seatUri);
        // This is the expiry of the grant as a whole, which is separate from that of its current
        // key.
        grant.expiry = wallClockNow().addSecs(60);
        script->answers = {ready(grant)};
        auto client = clientFor(script);
        ensure(client);
        shiftWallClock(61s);
        ensure(client);
        // The first request is not forced because nothing is cached yet. Once the cached grant has
        // run out, the client sets the flag itself, although ensure() was called without it.
        QCOMPARE(script->forced, (QList<bool>{false, true}));
    }

    void anUnsafeGrantIsRefusedAndTheCachedOneStays_data()
    {
        QTest::addColumn<int>("flaw");
        QTest::newRow("host name") << 0;
        QTest::newRow("other port") << 1;
        QTest::newRow("query") << 2;
        QTest::newRow("identity number 0") << 3;
        QTest::newRow("upper-case digest") << 4;
        QTest::newRow("no grant") << 5;
    }
    void anUnsafeGrantIsRefusedAndTheCachedOneStays()
    {
        QFETCH(int, flaw);
        auto script = std::make_shared<ScriptedGrants>();
        const WatchGrant good = seatGrant(seatUri);
        // Carries another grant id than the good one, so the last check can tell which of the two
        // is cached.
        WatchGrant bad = seatGrant(seatUri, u"grant-b"_qs, 'B');
        switch (flaw) {
        case 0:
            bad.frameUri = QUrl(u"https://seat.example:47990/kavnir/watch-frame"_qs);
            break;
        case 1:
            bad.frameUri = QUrl(u"https://10.1.2.3:8443/kavnir/watch-frame"_qs);
            break;
        case 2:
            bad.frameUri = QUrl(u"https://10.1.2.3:47990/kavnir/watch-frame?x=1"_qs);
            break;
        case 3:
            bad.identityNumber = 0;
            break;
        case 4:
            bad.identityDigest = QString(64, u'A');
            break;
        }
        WatchGrantResult badAnswer = ready(bad);
        // This flaw is in the answer and not in the grant: the status says ready, but no grant
        // comes with it. It therefore has no case in the switch above.
        if (flaw == 5)
            badAnswer.grant.reset();
        script->answers = {ready(good), badAnswer};
        auto client = clientFor(script);
        ensure(client);
        // Forced, because the good grant is still valid and would otherwise be returned without
        // asking.
        const auto refused = ensure(client, true);
        const auto *result = std::get_if<WatchFetchResult>(&refused);
        QVERIFY(result);
        QCOMPARE(result->kind, WatchFrameResultKind::invalidResponse);
        // Every flaw gives the same message, including those that do not concern the address.
        QCOMPARE(result->message, u"좌석 직접 연결 주소가 안전 범위를 벗어났습니다."_qs);
        // A refused answer must not replace or clear the grant that was accepted before.
        QVERIFY(client->cachedGrant());
        QCOMPARE(client->cachedGrant()->currentCredential.grantId, u"grant-a"_qs);
    }

    void providerStatusesBecomeResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::newRow("pending") << int(WatchGrantStatus::pending)
                                 << int(WatchFrameResultKind::accessPending);
        QTest::newRow("denied") << int(WatchGrantStatus::denied)
                                << int(WatchFrameResultKind::accessDenied);
        QTest::newRow("ended") << int(WatchGrantStatus::ended)
                               << int(WatchFrameResultKind::sessionEnded);
        QTest::newRow("network error")
            << int(WatchGrantStatus::networkError) << int(WatchFrameResultKind::networkError);
    }
    void providerStatusesBecomeResults()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        auto script = std::make_shared<ScriptedGrants>();
        // Every answer carries a waiting time of 1.5 s, including the statuses that have no use
        // for one.
        WatchGrantResult answer{WatchGrantStatus(status), nullptr, u"공급자 메시지"_qs, 1500ms};
        script->answers = {answer};
        const auto ensured = ensure(clientFor(script));
        const auto *result = std::get_if<WatchFetchResult>(&ensured);
        QVERIFY(result);
        QCOMPARE(int(result->kind), kind);
        QCOMPARE(result->message, u"공급자 메시지"_qs);
        // The waiting time is passed on for a pending grant and dropped for the other statuses,
        // while the message is passed on for all of them.
        QCOMPARE(result->retryAfter.has_value(), status == int(WatchGrantStatus::pending));
    }

    void aClosedClientNeverAsks()
    {
        auto script = std::make_shared<ScriptedGrants>();
        script->answers = {ready(seatGrant(seatUri))};
        auto client = clientFor(script);
        ensure(client);
        // Closing also drops the cached grant, so nothing is left that a later call could return.
        client->closeFrameClient();
        const auto ensured = ensure(client);
        QCOMPARE(std::get<WatchFetchResult>(ensured).message, u"관전 화면이 닫혔습니다."_qs);
        QVERIFY(!client->cachedGrant());
        // Still the one call from before closing: a closed client answers by itself.
        QCOMPARE(script->calls, 1);
    }

    void droppingTheGrantAsksWithTheNewSettings()
    {
        auto script = std::make_shared<ScriptedGrants>();
        script->answers = {ready(seatGrant(seatUri))};
        auto client = clientFor(script);
        ensure(client);
        // Without this the second call would be served from the cache, and the provider would not
        // learn of the new settings.
        client->dropCachedGrant();
        const WatchSettings chosen = WatchSettings().withJpegQuality(60);
        waitForTask(ensureWatchGrant(client, chosen));
        QCOMPARE(script->calls, 2);
        // The script records the settings of each call, so the last entry belongs to the request
        // made after the drop.
        QVERIFY(script->settings.last() == chosen);
    }
};

QTEST_GUILESS_MAIN(TestWatchGrant)
#include "tst_watchgrant.moc"
