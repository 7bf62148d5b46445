/*
 * Checks how the JSON of a wait-queue reply becomes a WaitQueueEntry or a WaitQueueReply, and how
 * the values read from it are shown and timed. Replies for the entry tests start from one good
 * reply in replyWith, which each row changes through small JSON edits. Two tables mark out the
 * parser from both sides: edits that must throw ServiceFormatError, and edits that must still give
 * an entry. Later tests cover the whole reply, the codes made from failed transports, status
 * texts, labels and the time left on an offer. Qt Test runs a test once per row of its _data
 * function, so rows share no state.
 */
#include "seat/waitqueueentry.h"
#include "seat/waitqueueoperations.h"
#include "seat/waitqueuereply.h"
#include "service/serviceformaterror.h"

#include <QJsonDocument>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// Mixes both letter cases, digits, a hyphen and underscores, so rows that keep it also show that
// these characters are accepted in a token.
const QString tokenT = u"tok_AAAAbbbb1234-_"_qs; // 16 characters

// Malformed JSON gives a null document and so an empty object, without an error. A typing slip in
// a row's edits therefore leaves the default reply unchanged: a refusal row then fails because
// nothing is thrown, but a reading row whose expected values equal the defaults would still pass.
QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A good reply whose queue object is changed by `edit` (a JSON text of members that
// replace or add to the defaults; "-key" removes one).
QJsonObject replyWith(const QByteArray &queueMembers, const QByteArray &topMembers = {})
{
    // These defaults have to stay acceptable to the parser and agree with the values entryIsRead
    // expects, such as revision 7 and 09:00 UTC. There is no offer_expires_at, so a row with an
    // offered status must add one.
    QJsonObject queue{{u"token"_qs, tokenT},
                      {u"status"_qs, u"waiting"_qs},
                      {u"position"_qs, 3},
                      {u"revision"_qs, 7},
                      {u"server_now"_qs, u"2026-12-17T09:00:00.000Z"_qs},
                      {u"poll_after_sec"_qs, 5}};
    // The braces are added here so that rows can give bare members. Empty text becomes "{}", which
    // means no edits.
    const QJsonObject edits = parseObject("{" + queueMembers + "}");
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        // A removal still needs a value to be valid JSON, hence the 0 in rows such as "-position":
        // 0. The value itself is ignored.
        if (it.key().startsWith(u'-'))
            queue.remove(it.key().mid(1));
        else
            queue.insert(it.key(), it.value());
    }
    // The queue goes in before the top-level edits are applied, so a row can also replace it
    // whole, as "queue": [1] does.
    QJsonObject reply{{u"ok"_qs, true}, {u"queue_schema"_qs, 1}, {u"queue"_qs, queue}};
    const QJsonObject top = parseObject("{" + topMembers + "}");
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.key().startsWith(u'-'))
            reply.remove(it.key().mid(1));
        else
            reply.insert(it.key(), it.value());
    }
    return reply;
}

} // namespace

// The slots come in pairs: name_data() fills the table and name() fetches one row. Column names
// must match the QFETCH variable names and types exactly, since they are looked up at run time and
// a mismatch aborts the test instead of failing to compile.
class TestWaitQueueReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The "plain" row of entryIsRead shows that the unedited reply is accepted, so a refusal here
    // is due to the row's own edits. Keep edits minimal, or one broken member may hide that
    // another is no longer checked.
    void entryIsRefused_data()
    {
        QTest::addColumn<QByteArray>("queueMembers");
        QTest::addColumn<QByteArray>("topMembers");
        QTest::addColumn<QString>("fallback");
        // The schema must be the JSON number 1. Text is not converted, while 1.0 is accepted in
        // entryIsRead_data because JSON has one number type.
        QTest::newRow("schema as text")
            << QByteArray() << QByteArray(R"("queue_schema": "1")") << QString();
        QTest::newRow("schema 2") << QByteArray() << QByteArray(R"("queue_schema": 2)")
                                  << QString();
        QTest::newRow("no schema")
            << QByteArray() << QByteArray(R"("-queue_schema": 0)") << QString();
        QTest::newRow("queue not an object")
            << QByteArray() << QByteArray(R"("queue": [1])") << QString();
        // This member and the two in the next rows make the entry fail although everything the
        // parser needs is present and good. Here even an empty value is enough for a refusal.
        QTest::newRow("empty pincode")
            << QByteArray(R"("pincode": "")") << QByteArray() << QString();
        QTest::newRow("session key")
            << QByteArray(R"("session_key": "k")") << QByteArray() << QString();
        QTest::newRow("seat address")
            << QByteArray(R"("pc_ip": "10.0.0.1")") << QByteArray() << QString();
        // A blank token counts as empty and sends the parser to the fallback, which is empty here
        // too, so no token is left. The same case with a usable fallback is in entryIsRead_data.
        QTest::newRow("empty token, empty fallback")
            << QByteArray(R"("token": " ")") << QByteArray() << QString();
        // All 15 characters are letters or digits, so the length is the one thing left to refuse.
        QTest::newRow("token of 15")
            << QByteArray(R"("token": "abcdefghij12345")") << QByteArray() << QString();
        // The dot brings the length to 16, one more than in the row before, so that the character
        // is what gets tested.
        QTest::newRow("token with a dot")
            << QByteArray(R"("token": "abcdefghij12345.")") << QByteArray() << QString();
        QTest::newRow("status in capitals")
            << QByteArray(R"("status": "Waiting")") << QByteArray() << QString();
        QTest::newRow("unknown status")
            << QByteArray(R"("status": "queued")") << QByteArray() << QString();
        QTest::newRow("position 0") << QByteArray(R"("position": 0)") << QByteArray() << QString();
        QTest::newRow("position as text")
            << QByteArray(R"("position": "3")") << QByteArray() << QString();
        // A fraction is refused, not rounded or cut to 2. The whole real 3.0 is accepted in
        // entryIsRead_data.
        QTest::newRow("position 2.5")
            << QByteArray(R"("position": 2.5)") << QByteArray() << QString();
        QTest::newRow("negative revision")
            << QByteArray(R"("revision": -1)") << QByteArray() << QString();
        QTest::newRow("revision as text")
            << QByteArray(R"("revision": "7")") << QByteArray() << QString();
        // 2^63 is one above the largest signed 64-bit integer. A JSON number can hold it as a
        // double, but converting that to a 64-bit integer is undefined, so the range has to be
        // checked before the conversion.
        QTest::newRow("revision 2^63")
            << QByteArray(R"("revision": 9223372036854775808)") << QByteArray() << QString();
        QTest::newRow("revision 1e19")
            << QByteArray(R"("revision": 1e19)") << QByteArray() << QString();
        // A whole number that a double holds exactly but that lies above 2147483647, the largest
        // 32-bit integer. It must be refused, not wrapped to some other position.
        QTest::newRow("position 8888888888")
            << QByteArray(R"("position": 8888888888)") << QByteArray() << QString();
        QTest::newRow("no server time")
            << QByteArray(R"("-server_now": 0)") << QByteArray() << QString();
        QTest::newRow("server time not a date")
            << QByteArray(R"("server_now": "yesterday")") << QByteArray() << QString();
        // The status is still "waiting", which needs no expiry. An expiry that is present must be
        // readable all the same.
        QTest::newRow("offer expiry not a date")
            << QByteArray(R"("offer_expires_at": "soon")") << QByteArray() << QString();
        // The text has a four-digit year, but 23:59:59 at -14:00 is 13:59:59 UTC on 1 January
        // 10000. The year must therefore be checked after the conversion to UTC.
        QTest::newRow("server time in year 10000 in UTC")
            << QByteArray(R"("server_now": "9999-12-31T23:59:59-14:00")") << QByteArray()
            << QString();
        // QDateTime::fromString with Qt::ISODate reads a bare date as midnight, so a check of
        // isValid() alone would let this through.
        QTest::newRow("server time a bare date")
            << QByteArray(R"("server_now": "2026-12-17")") << QByteArray() << QString();
        // ISO 8601 has used 24:00 for the end of a day, and Qt can read it as midnight of the next
        // one. Here it is refused.
        QTest::newRow("server time T24:00")
            << QByteArray(R"("server_now": "2026-12-17T24:00")") << QByteArray() << QString();
        QTest::newRow("offer expiry in year 10000 in UTC")
            << QByteArray(R"("status": "offered", "offer_expires_at": "9999-12-31T23:59:59-14:00")")
            << QByteArray() << QString();
        // With the next row this marks the range from outside: 0 and 301 fail, while 1 and 300 are
        // read in entryIsRead_data.
        QTest::newRow("poll 0") << QByteArray(R"("poll_after_sec": 0)") << QByteArray()
                                << QString();
        QTest::newRow("poll 301") << QByteArray(R"("poll_after_sec": 301)") << QByteArray()
                                  << QString();
        // Both offered statuses need an expiry, since the time left could not be worked out
        // without one. In the next row an empty text does not meet that need.
        QTest::newRow("offered without expiry")
            << QByteArray(R"("status": "offered")") << QByteArray() << QString();
        QTest::newRow("offered unknown without expiry")
            << QByteArray(R"("status": "offered_unknown", "offer_expires_at": "")") << QByteArray()
            << QString();
    }

    // The macro fails the row when nothing is thrown and also when the exception is of an
    // unrelated type, so the parser may not let some other error escape for bad input.
    void entryIsRefused()
    {
        QFETCH(QByteArray, queueMembers);
        QFETCH(QByteArray, topMembers);
        QFETCH(QString, fallback);
        QVERIFY_THROWS_EXCEPTION(
            ServiceFormatError, parseWaitQueueEntry(replyWith(queueMembers, topMembers), fallback));
    }

    // Each row gives the edits, the fallback token and the expected fields. Revision and server
    // time have no column because no row edits them; a row that does would need one, as
    // entryIsRead compares both with the defaults.
    void entryIsRead_data()
    {
        QTest::addColumn<QByteArray>("queueMembers");
        QTest::addColumn<QByteArray>("topMembers");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        // Zero can stand for "none" because the parser refuses a position of 0, so it can't be
        // mistaken for a real place in the queue.
        QTest::addColumn<int>("position"); // 0: none
        QTest::addColumn<int>("pollDelay");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("groupLabel");
        const int waiting = int(WaitQueueStatus::waiting);
        QTest::newRow("plain") << QByteArray() << QByteArray() << QString() << tokenT << waiting
                               << 3 << 5 << QString() << QString();
        QTest::newRow("schema 1.0")
            << QByteArray() << QByteArray(R"("queue_schema": 1.0)") << QString() << tokenT
            << waiting << 3 << 5 << QString() << QString();
        // The fallback is trimmed like a token from the reply: the blanks at both ends are gone in
        // the expected value.
        QTest::newRow("empty token takes the fallback")
            << QByteArray(R"("token": "")") << QByteArray() << u" tokenFallback_1234 "_qs
            << u"tokenFallback_1234"_qs << waiting << 3 << 5 << QString() << QString();
        QTest::newRow("token trimmed")
            << QByteArray(R"("token": "  tok_AAAAbbbb1234-_ ")") << QByteArray() << QString()
            << tokenT << waiting << 3 << 5 << QString() << QString();
        // Blank text, a missing member and null, in this row and the next two, all mean that no
        // position is known. Text with a digit in it, "3", is refused instead.
        QTest::newRow("position as empty text")
            << QByteArray(R"("position": " ")") << QByteArray() << QString() << tokenT << waiting
            << 0 << 5 << QString() << QString();
        QTest::newRow("position missing")
            << QByteArray(R"("-position": 0)") << QByteArray() << QString() << tokenT << waiting
            << 0 << 5 << QString() << QString();
        QTest::newRow("position null")
            << QByteArray(R"("position": null)") << QByteArray() << QString() << tokenT << waiting
            << 0 << 5 << QString() << QString();
        QTest::newRow("whole real position")
            << QByteArray(R"("position": 3.0)") << QByteArray() << QString() << tokenT << waiting
            << 3 << 5 << QString() << QString();
        QTest::newRow("poll 300") << QByteArray(R"("poll_after_sec": 300)") << QByteArray()
                                  << QString() << tokenT << waiting << 3 << 300 << QString()
                                  << QString();
        QTest::newRow("poll 1") << QByteArray(R"("poll_after_sec": 1)") << QByteArray() << QString()
                                << tokenT << waiting << 3 << 1 << QString() << QString();
        // The group is trimmed and put in upper case, so " b " becomes "B".
        QTest::newRow("group b with blanks")
            << QByteArray(R"("group": " b ")") << QByteArray() << QString() << tokenT << waiting
            << 3 << 5 << u"B"_qs << QString();
        // An unusable group, here or in the next row, is dropped and the rest of the entry is
        // kept. That is milder than for a token or status, where a bad value refuses the entry.
        QTest::newRow("group E") << QByteArray(R"("group": "E")") << QByteArray() << QString()
                                 << tokenT << waiting << 3 << 5 << QString() << QString();
        QTest::newRow("group AB") << QByteArray(R"("group": "AB")") << QByteArray() << QString()
                                  << tokenT << waiting << 3 << 5 << QString() << QString();
        // The length counts after trimming: 22 characters arrive and 20 remain, which is still
        // allowed. In the next row 21 characters give an empty label, not one cut to 20.
        QTest::newRow("label of 20")
            << QByteArray(R"("group_label": " 12345678901234567890 ")") << QByteArray() << QString()
            << tokenT << waiting << 3 << 5 << QString() << u"12345678901234567890"_qs;
        QTest::newRow("label of 21")
            << QByteArray(R"("group_label": "123456789012345678901")") << QByteArray() << QString()
            << tokenT << waiting << 3 << 5 << QString() << QString();
        QTest::newRow("offered unknown")
            << QByteArray(
                   R"("status": "offered_unknown", "offer_expires_at": "2026-12-17T09:05:00Z")")
            << QByteArray() << QString() << tokenT << int(WaitQueueStatus::offeredUnknown) << 3 << 5
            << QString() << QString();
        // The blanks around the status are trimmed, but its letter case must match, as "Waiting"
        // is refused. This status needs no expiry.
        QTest::newRow("seat lost")
            << QByteArray(R"("status": " seat_lost ")") << QByteArray() << QString() << tokenT
            << int(WaitQueueStatus::seatLost) << 3 << 5 << QString() << QString();
    }

    void entryIsRead()
    {
        QFETCH(QByteArray, queueMembers);
        QFETCH(QByteArray, topMembers);
        QFETCH(QString, fallback);
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(int, position);
        QFETCH(int, pollDelay);
        QFETCH(QString, group);
        QFETCH(QString, groupLabel);
        const WaitQueueEntry entry =
            parseWaitQueueEntry(replyWith(queueMembers, topMembers), fallback);
        QCOMPARE(entry.token, token);
        QCOMPARE(int(entry.status), status);
        QCOMPARE(entry.position.value_or(0), position);
        // Needed beside the comparison above, because value_or(0) gives the same 0 for an empty
        // position and for a stored zero.
        QCOMPARE(entry.position.has_value(), position != 0);
        QCOMPARE(entry.revision, 7);
        QCOMPARE(entry.serverTime, QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC));
        QCOMPARE(entry.pollDelaySeconds, pollDelay);
        QCOMPARE(entry.group, group);
        QCOMPARE(entry.groupLabel, groupLabel);
    }

    // 18:00:00.250 at +09:00 is 09:00:00.250 UTC, and the offer ends five minutes later, at
    // 09:05:00.250.
    void timesAreTakenInUtc()
    {
        const WaitQueueEntry entry = parseWaitQueueEntry(
            replyWith(R"("status": "offered", "server_now": "2026-12-17T18:00:00.250+09:00",
                         "offer_expires_at": "2026-12-17T09:05:00.250Z")"),
            {});
        // QDateTime compares instants whatever their time zone, so the next check would pass for a
        // time kept at +09:00. The time spec has to be tested by itself.
        QCOMPARE(entry.serverTime.timeSpec(), Qt::UTC);
        QCOMPARE(entry.serverTime, QDateTime(QDate(2026, 12, 17), QTime(9, 0, 0, 250), Qt::UTC));
        // The expiry can be dereferenced because the parser refuses an offered status without one.
        // Measured from expiry back to server time, the result is -300000 ms, which also shows
        // that the milliseconds are kept.
        QCOMPARE(entry.offerExpiry->msecsTo(entry.serverTime), -300000);
    }

    void replyIsRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hasEntry");
        QTest::newRow("ok without queue") << QByteArray(R"({"ok": true, "code": "NO_QUEUE"})")
                                          << true << u"NO_QUEUE"_qs << QString() << false;
        // Success takes the JSON value true. Text and the number 1 are read as a refusal without
        // throwing.
        QTest::newRow("ok as text counts as not ok") << QByteArray(R"({"ok": "true", "msg": "m"})")
                                                     << false << QString() << u"m"_qs << false;
        QTest::newRow("ok as 1 counts as not ok")
            << QByteArray(R"({"ok": 1})") << false << QString() << QString() << false;
        QTest::newRow("message when msg is missing")
            << QByteArray(R"({"ok": false, "code": "X", "message": "다른 글"})") << false << u"X"_qs
            << u"다른 글"_qs << false;
        QTest::newRow("msg before message")
            << QByteArray(R"({"ok": false, "msg": "먼저", "message": "나중"})") << false
            << QString() << u"먼저"_qs << false;
        // A refusal can still carry the current queue state, so the entry must be read whatever
        // "ok" says.
        QTest::newRow("refusal with an entry")
            << QJsonDocument(replyWith({}, R"("ok": false, "code": "QUEUE_NOT_OFFERED")")).toJson()
            << false << u"QUEUE_NOT_OFFERED"_qs << QString() << true;
    }

    void replyIsRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, hasEntry);
        const WaitQueueReply reply = parseWaitQueueReply(parseObject(json), tokenT);
        QCOMPARE(reply.ok, ok);
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.message, message);
        QCOMPARE(reply.entry.has_value(), hasEntry);
    }

    // The presence of the key decides whether an entry is parsed. A null queue is therefore a
    // format error, while a reply without the key is read with no entry.
    void aQueueKeyOfAnyValueIsRead()
    {
        QVERIFY_THROWS_EXCEPTION(
            ServiceFormatError,
            parseWaitQueueReply(parseObject(R"({"ok": true, "queue": null})"), tokenT));
    }

    void operationFailuresBecomeCodes_data()
    {
        QTest::addColumn<int>("kind"); // -1: a reply with a broken entry
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The same text is passed to waitQueueReplyFrom by the test, so these rows check that the
        // caller's message comes back. The format message is not passed in and must come from the
        // function.
        const QString delayed = u"접속 대기 상태 확인이 지연되고 있습니다."_qs;
        const QString badFormat = u"접속 대기 응답 형식이 올바르지 않습니다."_qs;
        QTest::newRow("time-out") << int(TransportFailureKind::timeout) << u"NET_FAIL"_qs
                                  << delayed;
        QTest::newRow("http status")
            << int(TransportFailureKind::httpStatus) << u"NET_FAIL"_qs << delayed;
        QTest::newRow("connection")
            << int(TransportFailureKind::network) << u"NET_FAIL"_qs << delayed;
        QTest::newRow("not json") << int(TransportFailureKind::format) << u"BAD_QUEUE_RESPONSE"_qs
                                  << badFormat;
        QTest::newRow("broken entry") << -1 << u"BAD_QUEUE_RESPONSE"_qs << badFormat;
    }

    void operationFailuresBecomeCodes()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // A delay of 0 makes the entry unreadable, so the parser's exception must be turned into a
        // code inside waitQueueReplyFrom. The failure's own text "x" must not reach the reply's
        // message.
        const TransportResult result =
            kind < 0 ? TransportResult(replyWith(R"("poll_after_sec": 0)"))
                     : TransportResult(TransportFailure{TransportFailureKind(kind), u"x"_qs});
        const WaitQueueReply reply =
            waitQueueReplyFrom(result, tokenT, u"접속 대기 상태 확인이 지연되고 있습니다."_qs);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.message, message);
        QVERIFY(!reply.entry);
    }

    // The statuses are given as plain numbers, which pins the values of the enumerators: inserting
    // or reordering one breaks rows here. The wire text and the name differ where a status has
    // more than one word.
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("offered");
        QTest::newRow("waiting") << 0 << u"waiting"_qs << u"waiting"_qs << false << false;
        QTest::newRow("notifying") << 2 << u"notifying"_qs << u"notifying"_qs << false << false;
        QTest::newRow("offered") << 3 << u"offered"_qs << u"offered"_qs << false << true;
        QTest::newRow("offered unknown")
            << 4 << u"offered_unknown"_qs << u"offeredUnknown"_qs << false << true;
        QTest::newRow("claimed") << 5 << u"claimed"_qs << u"claimed"_qs << true << false;
        QTest::newRow("seat lost") << 9 << u"seat_lost"_qs << u"seatLost"_qs << true << false;
        QTest::newRow("system off")
            << 10 << u"cancelled_system_off"_qs << u"cancelledSystemOff"_qs << true << false;
    }

    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, wire);
        QFETCH(QString, name);
        QFETCH(bool, terminal);
        QFETCH(bool, offered);
        const auto value = WaitQueueStatus(status);
        QCOMPARE(queueStatusWireText(value), wire);
        // Reads the wire text back, so the two conversions must be changed together. The result is
        // an optional, hence the wrapped value on the right.
        QCOMPARE(queueStatusFromWireText(wire), std::optional(value));
        QCOMPARE(queueStatusName(value), name);
        QCOMPARE(isTerminalQueueStatus(value), terminal);
        QCOMPARE(isOfferedQueueStatus(value), offered);
    }

    // A group label wins over the group letter, the letter is appended to the general text, and
    // the general text stands alone when both are empty.
    void label_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("groupLabel");
        QTest::addColumn<QString>("label");
        QTest::newRow("label wins") << u"B"_qs << u"VIP 대기"_qs << u"VIP 대기"_qs;
        QTest::newRow("group letter") << u"C"_qs << QString() << u"접속대기C"_qs;
        QTest::newRow("neither") << QString() << QString() << u"접속대기"_qs;
    }

    void label()
    {
        QFETCH(QString, group);
        QFETCH(QString, groupLabel);
        QFETCH(QString, label);
        WaitQueueEntry entry;
        entry.group = group;
        entry.groupLabel = groupLabel;
        QCOMPARE(queueLabel(entry), label);
    }

    // The offer lasts 300 seconds from the server clock. After 500 ms 299500 ms remain, and after
    // 301000 ms the result is held at 0 instead of going to -1000.
    void timeRemaining_data()
    {
        QTest::addColumn<bool>("hasEntry");
        QTest::addColumn<bool>("hasExpiry");
        QTest::addColumn<bool>("clockKnown");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("remainingMs"); // -1: none
        QTest::newRow("no entry") << false << true << true << qint64(0) << qint64(-1);
        QTest::newRow("no expiry") << true << false << true << qint64(0) << qint64(-1);
        QTest::newRow("no server clock") << true << true << false << qint64(0) << qint64(-1);
        QTest::newRow("fresh offer") << true << true << true << qint64(0) << qint64(300000);
        QTest::newRow("half a second in") << true << true << true << qint64(500) << qint64(299500);
        QTest::newRow("exactly at the end") << true << true << true << qint64(300000) << qint64(0);
        QTest::newRow("past the end is zero")
            << true << true << true << qint64(301000) << qint64(0);
    }

    void timeRemaining()
    {
        QFETCH(bool, hasEntry);
        QFETCH(bool, hasExpiry);
        QFETCH(bool, clockKnown);
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, remainingMs);
        const QDateTime serverTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
        WaitQueueEntry entry;
        entry.status = WaitQueueStatus::offered;
        if (hasExpiry)
            entry.offerExpiry = serverTime.addSecs(300);
        // The entry's own server time is not what counts: the clock of the last reply is.
        entry.serverTime = serverTime.addSecs(-60);
        // Counting from the entry's own server time, set 60 seconds earlier, would give 360000 ms
        // for the fresh offer instead of 300000. The elapsed time is an argument, so no row has to
        // wait.
        const auto remaining = offerTimeRemaining(
            hasEntry ? &entry : nullptr, clockKnown ? std::optional(serverTime) : std::nullopt,
            std::chrono::milliseconds(elapsedMs));
        // Keeps "ended", a value of 0, apart from "cannot be told", an empty result.
        QCOMPARE(remaining.has_value(), remainingMs >= 0);
        if (remaining)
            QCOMPARE(remaining->count(), remainingMs);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWaitQueueReply)
#include "tst_waitqueuereply.moc"
