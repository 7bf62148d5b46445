/*
 * Pins down how handoff replies, codes, states and ids are read and classified. A table slot fills
 * rows, its namesake fetches one row and calls the function under test, so nothing is carried from
 * row to row. JSON literals reach the reply readers through objectOf, while a reply that never
 * came is passed as std::nullopt. The expectations lean to caution: a flag or number of the wrong
 * JSON type counts as false or zero instead of being converted.
 */
#include "continuity/handoffoperations.h"
#include "continuity/releaseack.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace kavnir;

namespace {

// Text that does not parse gives a null document and so an empty object. A typo in a literal
// therefore shows up as missing fields, not as a parse error.
QJsonObject objectOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test runs the private slots by name: one ending in _data is not a test itself but is called
// before its namesake to fill the table, so the two names must stay in step.
class TestHandoffReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three answers are separate columns because the classes overlap: the padded Session_Ended
    // is both non-transferable and terminal, while otp_expired is terminal alone.
    void codesAreComparedTrimmedAndInUpperCase_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("noTransferable");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("unsupported");
        QTest::newRow("lower case, trailing space")
            << u"no_transferable_session "_qs << true << false << false;
        QTest::newRow("session ended, padded") << u"  Session_Ended"_qs << true << true << false;
        QTest::newRow("otp expired") << u"otp_expired"_qs << false << true << false;
        QTest::newRow("moved") << u"SESSION_OWNERSHIP_MOVED"_qs << false << true << false;
        // The tab shows that trimming must cover white space other than blanks.
        QTest::newRow("disabled") << u"handoff_disabled\t"_qs << false << false << true;
        QTest::newRow("mismatch is none of them") << u"OTP_MISMATCH"_qs << false << false << false;
        QTest::newRow("net fail is none of them") << u"NET_FAIL"_qs << false << false << false;
        QTest::newRow("empty") << QString() << false << false << false;
    }

    void codesAreComparedTrimmedAndInUpperCase()
    {
        QFETCH(QString, code);
        QFETCH(bool, noTransferable);
        QFETCH(bool, terminal);
        QFETCH(bool, unsupported);
        QCOMPARE(isNoTransferableHandoffCode(code), noTransferable);
        QCOMPARE(isTerminalHandoffCode(code), terminal);
        QCOMPARE(isUnsupportedHandoffCode(code), unsupported);
    }

    // States, unlike codes, are compared exactly.
    void statesAreComparedExactly_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("waitsForCode");
        QTest::newRow("expired") << u"expired"_qs << true << false;
        QTest::newRow("Expired") << u"Expired"_qs << false << false;
        QTest::newRow("release failed") << u"release_failed"_qs << true << false;
        QTest::newRow("otp sent") << u"otp_sent"_qs << false << true;
        // sent_unknown waits for a code just as otp_sent does, so both must stay in the same
        // class.
        QTest::newRow("sent unknown") << u"sent_unknown"_qs << false << true;
        QTest::newRow("otp sent, padded") << u"otp_sent "_qs << false << false;
        QTest::newRow("awaiting ack") << u"awaiting_release_ack"_qs << false << false;
    }

    void statesAreComparedExactly()
    {
        QFETCH(QString, state);
        QFETCH(bool, terminal);
        QFETCH(bool, waitsForCode);
        QCOMPARE(isTerminalHandoffState(state), terminal);
        QCOMPARE(isCodeWaitingHandoffState(state), waitsForCode);
    }

    // Zero is the answer for a missing, mistyped or unrepresentable generation, so a caller cannot
    // tell these cases from a generation that really is 0.
    void ownerGenerationOfAStatus_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("generation");
        QTest::newRow("missing") << QByteArray(R"({"ok":true,"ready":true})") << qint64(0);
        QTest::newRow("as text") << QByteArray(R"({"client_owner_generation":"4"})") << qint64(0);
        // The fraction is cut, not rounded, so 2.9 gives 2 and not 3. The parked ticket's parser
        // is stricter and refuses 2.5 altogether.
        QTest::newRow("fraction cut")
            << QByteArray(R"({"client_owner_generation":2.9})") << qint64(2);
        QTest::newRow("whole") << QByteArray(R"({"client_owner_generation":7})") << qint64(7);
        // The largest qint64 must arrive exactly. A detour through double would round it up to
        // 2^63, one more than the type can hold.
        QTest::newRow("2^63 - 1") << QByteArray(
                                         R"({"client_owner_generation":9223372036854775807})")
                                  << std::numeric_limits<qint64>::max();
        // 1e19 lies above 2^63, about 9.22e18, and converting such a double to qint64 is undefined
        // in C++, so the range has to be checked before the conversion.
        QTest::newRow("1e19 proves nothing")
            << QByteArray(R"({"client_owner_generation":1e19})") << qint64(0);
        // As a double this value rounds to -2^63, which does fit qint64. A range check that admits
        // that lower bound for doubles would let it through.
        QTest::newRow("-2^63 - 1 proves nothing")
            << QByteArray(R"({"client_owner_generation":-9223372036854775809})") << qint64(0);
    }

    void ownerGenerationOfAStatus()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, generation);
        QCOMPARE(readHandoffStatusReply(objectOf(json.constData())).ownerGeneration, generation);
    }

    void aStatusReadsItsFields()
    {
        const HandoffStatusResult status = readHandoffStatusReply(objectOf(
            R"({"ok":true,"state":"claimed","ready":true,"code":" ok ","msg":"m",)"
            R"("session_key":"0f0e0d0c-0b0a-0908-0706-050403020100","expires_at":1800000000})"));
        QVERIFY(status.ok);
        QVERIFY(status.ready);
        QCOMPARE(status.state, u"claimed"_qs);
        // The reader keeps the code as sent, blanks included; trimming is left to the functions
        // that compare codes.
        QCOMPARE(status.code, u" ok "_qs);
        QCOMPARE(status.sessionKey, u"0f0e0d0c-0b0a-0908-0706-050403020100"_qs);
        // expires_at counts seconds since the epoch in UTC, so 1800000000 is 2027-01-15T08:00:00Z.
        // Taken as milliseconds it would land in January 1970.
        QCOMPARE(status.expiresAt, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    }

    // "ready" must be the JSON true; a text or a number does not complete anything.
    void readyOnlyForTheJsonTrue()
    {
        QVERIFY(!readHandoffStatusReply(objectOf(R"({"ok":true,"ready":"true"})")).ready);
        QVERIFY(!readHandoffStatusReply(objectOf(R"({"ok":true,"ready":1})")).ready);
        // ready is a real true here, so the check hangs on the text in ok alone.
        QVERIFY(!readHandoffStatusReply(objectOf(R"({"ok":"true","ready":true})")).ok);
    }

    // Without a reply the readers supply code, state and message themselves. NET_FAIL is in none
    // of the three code classes above, so a lost reply does not by itself end a handoff or mark it
    // unsupported.
    void noReplyIsANetworkWait()
    {
        const HandoffStatusResult status = readHandoffStatusReply(std::nullopt);
        QVERIFY(!status.ok);
        QCOMPARE(status.code, u"NET_FAIL"_qs);
        QCOMPARE(status.state, u"network_wait"_qs);
        QCOMPARE(status.message, u"다른 컴퓨터 이어하기 상태를 확인하지 못했습니다."_qs);
        QCOMPARE(readHandoffBeginReply(std::nullopt).code, u"NET_FAIL"_qs);
        QCOMPARE(readHandoffProbeReply(std::nullopt).message,
                 u"사용 중인 원격 PC를 확인하지 못했습니다."_qs);
    }

    void aProbeIsAvailableOnlyWhenBothFlagsAreTrue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("available");
        QTest::newRow("both") << QByteArray(R"({"ok":true,"available":true})") << true;
        QTest::newRow("not ok") << QByteArray(R"({"ok":false,"available":true})") << false;
        QTest::newRow("not available") << QByteArray(R"({"ok":true,"available":false})") << false;
        QTest::newRow("available as 1") << QByteArray(R"({"ok":true,"available":1})") << false;
    }

    void aProbeIsAvailableOnlyWhenBothFlagsAreTrue()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, available);
        QCOMPARE(readHandoffProbeReply(objectOf(json.constData())).available, available);
    }

    // An id is 32 hexadecimal digits of either case in groups of 8-4-4-4-12, which makes 36
    // characters with the hyphens.
    void handoffIdShape_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("36") << u"0f0e0d0c-0b0a-0908-0706-050403020100"_qs << true;
        QTest::newRow("35") << u"0f0e0d0c-0b0a-0908-0706-05040302010"_qs << false;
        QTest::newRow("upper case") << u"0F0E0D0C-0B0A-0908-0706-050403020100"_qs << true;
        QTest::newRow("not hex") << u"0f0e0d0c-0b0a-0908-0706-05040302010g"_qs << false;
        // In a regular expression a plain $ also matches before a final line feed, so a pattern
        // anchored that way would accept this row.
        QTest::newRow("36 + LF") << u"0f0e0d0c-0b0a-0908-0706-050403020100\n"_qs << false;
        QTest::newRow("36 + CR LF") << u"0f0e0d0c-0b0a-0908-0706-050403020100\r\n"_qs << false;
        QTest::newRow("LF + 36") << u"\n0f0e0d0c-0b0a-0908-0706-050403020100"_qs << false;
    }

    void handoffIdShape()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(isHandoffIdShape(id), accepted);
    }

    // An ok reply that acknowledges confirms the release whether or not it was applied here. A
    // reply that the session moved or changed owner confirms it only if it was applied.
    void releaseAckConfirmation_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: no reply at all
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("acknowledged, applied")
            << QByteArray(R"({"ok":true,"acknowledged":true})") << true << true;
        QTest::newRow("acknowledged, failed")
            << QByteArray(R"({"ok":true,"acknowledged":true})") << false << true;
        QTest::newRow("moved, applied")
            << QByteArray(R"({"ok":true,"acknowledged":false,"moved":true})") << true << true;
        QTest::newRow("moved, failed")
            << QByteArray(R"({"ok":true,"acknowledged":false,"moved":true})") << false << false;
        // With no code in the reply the detail code is consulted, trimmed and in upper case like
        // other codes.
        QTest::newRow("owner changed in the detail code, padded lower case")
            << QByteArray(R"({"ok":true,"detail_code":" session_owner_changed "})") << true << true;
        // LATER is present as code, so the detail code is not consulted, although alone it would
        // confirm an applied release.
        QTest::newRow("code wins over the detail code")
            << QByteArray(R"({"ok":true,"code":"LATER","detail_code":"SESSION_OWNER_CHANGED"})")
            << true << false;
        QTest::newRow("moved but not ok")
            << QByteArray(R"({"ok":false,"moved":true,"acknowledged":true})") << true << false;
        QTest::newRow("acknowledged as text")
            << QByteArray(R"({"ok":true,"acknowledged":"true"})") << true << false;
        QTest::newRow("no reply") << QByteArray() << true << false;
    }

    void releaseAckConfirmation()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, applied);
        QFETCH(bool, confirmed);
        // Empty bytes become std::nullopt and not an empty object, which would stand for a reply
        // that came without fields.
        const std::optional<QJsonObject> reply =
            json.isEmpty() ? std::nullopt : std::optional(objectOf(json.constData()));
        QCOMPARE(releaseAckConfirmed(reply, applied), confirmed);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestHandoffReplies)
#include "tst_handoffreplies.moc"
