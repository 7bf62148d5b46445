/*
 * Checks the control channel's pure functions: parsing command frames, remembering command ids,
 * spacing reconnects, judging endpoints, writing the hello and reading the service's replies.
 * Helpers build a valid message and the rows alter it, so an accepted row beside a refused one
 * marks the exact limit. The time is passed in as a number and no socket is opened, so the results
 * do not depend on the machine's clock or a network.
 */
#include "seat/controlcommand.h"
#include "seat/controlsocketoperations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Lets a frame travel through a QTest data column. It stands at file scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(kavnir::ControlFrame)

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// Lower case here, while frameChecks() passes the same key in capitals.
const QString sessionKey = u"3f2b8c1e-0a4d-4e7b-9c21-5d6e7f809a1b"_qs;
// A fixed time in milliseconds from which the stamps are counted forwards and backwards.
constexpr qint64 nowMs = 1'760'000'000'000;

// The ttl and id are JSON values, so a row can pass a wrong type. An undefined ttl leaves the
// field out altogether, which is a different case from a bad one.
QJsonObject terminateMessage(qint64 ts, QJsonValue ttl, QJsonValue commandId = u"cmd-00000001"_qs)
{
    QJsonObject data{{u"command_id"_qs, commandId},
                     {u"targets"_qs, QJsonObject{{u"session_key"_qs, sessionKey}}}};
    if (!ttl.isUndefined())
        data.insert(u"ttl_sec"_qs, ttl);
    return QJsonObject{{u"type"_qs, u"command"_qs},
                       {u"action"_qs, u"terminate_session"_qs},
                       {u"ts"_qs, double(ts)},
                       {u"data"_qs, data}};
}

// A release names its session in params, where a terminate command uses targets. The object is
// taken by value, so the key is added to a copy.
QJsonObject releaseMessage(QJsonObject params)
{
    params.insert(u"session_key"_qs, sessionKey);
    return QJsonObject{{u"type"_qs, u"command"_qs},
                       {u"action"_qs, u" Transfer_Release "_qs},
                       {u"ts"_qs, double(nowMs)},
                       {u"data"_qs, QJsonObject{{u"command_id"_qs, u"rel-00000001"_qs},
                                                {u"ttl_sec"_qs, 60},
                                                {u"params"_qs, params}}}};
}

ControlFrame textFrame(const QJsonObject &message)
{
    return {QJsonDocument(message).toJson(QJsonDocument::Compact), false};
}

// A terminate command whose stamp is written exactly as given.
ControlFrame stampedFrame(const QByteArray &ts)
{
    // terminateMessage() turns its stamp into a double, which cannot hold 2^63 - 1 exactly. Raw
    // text keeps every digit.
    return {"{\"type\":\"command\",\"action\":\"terminate_session\",\"ts\":" + ts +
                ",\"data\":{\"command_id\":\"cmd-00000001\",\"ttl_sec\":600,"
                "\"targets\":{\"session_key\":\"" +
                sessionKey.toUtf8() + "\"}}}",
            false};
}

} // namespace

class TestControlCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which frames become commands, judged against the service's clock.
    void frameChecks_data()
    {
        QTest::addColumn<ControlFrame>("frame");
        QTest::addColumn<qint64>("serverNow");
        QTest::addColumn<bool>("accepted");

        // Ten seconds old, which a ttl of 60 covers, so the rows that use both differ from the
        // fresh one in a single point.
        const qint64 ts = nowMs - 10'000;
        QTest::newRow("fresh") << textFrame(terminateMessage(ts, 60)) << nowMs << true;
        // The stamp plus 60,000 ms gives nowMs - 1, which has just passed. One millisecond later
        // in the next row, the sum equals nowMs and is still accepted.
        QTest::newRow("stale by one millisecond")
            << textFrame(terminateMessage(nowMs - 60'001, 60)) << nowMs << false;
        QTest::newRow("expiring exactly now")
            << textFrame(terminateMessage(nowMs - 60'000, 60)) << nowMs << true;
        QTest::newRow("ttl 4") << textFrame(terminateMessage(ts, 4)) << nowMs << false;
        // A stamp ten seconds old is well within 601 seconds, so the refusal comes from the upper
        // limit on the ttl itself.
        QTest::newRow("ttl 601") << textFrame(terminateMessage(ts, 601)) << nowMs << false;
        // Judged at its own stamp, because a ttl cut down to 5 seconds would not cover the ten
        // seconds that the other rows use.
        QTest::newRow("ttl 5.9 counts as 5") << textFrame(terminateMessage(ts, 5.9)) << ts << true;
        // There is no default lifetime: a command that does not say how long it is good for is
        // refused.
        QTest::newRow("ttl missing")
            << textFrame(terminateMessage(ts, QJsonValue::Undefined)) << nowMs << false;
        // The digits would make a valid ttl, but text is not converted to a number.
        QTest::newRow("ttl not a number")
            << textFrame(terminateMessage(ts, u"60"_qs)) << nowMs << false;
        // With 600 seconds to live and a clock at 1000 ms this would still be in time, so the zero
        // stamp itself is what is refused.
        QTest::newRow("ts zero") << textFrame(terminateMessage(0, 600)) << qint64(1000) << false;
        // The window reaches forward as far as back: 60,000 ms ahead passes with a ttl of 60, and
        // 60,001 ms in the next row does not.
        QTest::newRow("ahead within its ttl")
            << textFrame(terminateMessage(nowMs + 60'000, 60)) << nowMs << true;
        QTest::newRow("far future")
            << textFrame(terminateMessage(nowMs + 60'001, 60)) << nowMs << false;
        // The local clock runs an hour behind: the service's clock says the command is
        // old, so it is refused even though the local clock would take it.
        QTest::newRow("stale on the service's clock")
            << textFrame(terminateMessage(nowMs - 120'000, 60))
            << serverNowMs(nowMs - 3'600'000, 3'600'000ms) << false;
        // The local time plus the offset gives nowMs, and the stamp is ten seconds old. By the
        // local clock alone it would lie 3,590,000 ms ahead, far outside its 60 seconds.
        QTest::newRow("fresh on the service's clock")
            << textFrame(terminateMessage(nowMs - 10'000, 60))
            << serverNowMs(nowMs - 3'600'000, 3'600'000ms) << true;

        // Starts from a valid message and replaces one field, as the next block does with the
        // type.
        QJsonObject unknown = terminateMessage(ts, 60);
        unknown.insert(u"action"_qs, u"reboot_seat"_qs);
        QTest::newRow("unknown action") << textFrame(unknown) << nowMs << false;
        QJsonObject notCommand = terminateMessage(ts, 60);
        notCommand.insert(u"type"_qs, u"notice"_qs);
        QTest::newRow("not a command") << textFrame(notCommand) << nowMs << false;
        // One character too short: CMD12345, with eight, is accepted in a later test.
        QTest::newRow("id of 7 characters")
            << textFrame(terminateMessage(ts, 60, u"cmd-001"_qs)) << nowMs << false;
        QTest::newRow("id with underscore")
            << textFrame(terminateMessage(ts, 60, u"cmd_00000001"_qs)) << nowMs << false;
        QTest::newRow("id not text")
            << textFrame(terminateMessage(ts, 60, 12345678)) << nowMs << false;
        // Without the line feed this is eight permitted characters. A regular expression ending in
        // $ would also match before a final line feed, so this row guards the end of the check.
        QTest::newRow("id + LF") << textFrame(terminateMessage(ts, 60, u"cm-000zb\n"_qs)) << nowMs
                                 << false;
        QTest::newRow("id + CR LF")
            << textFrame(terminateMessage(ts, 60, u"cm-000zb\r\n"_qs)) << nowMs << false;
        // The same id with the line feed in front guards the start of the check.
        QTest::newRow("LF + id") << textFrame(terminateMessage(ts, 60, u"\ncm-000zb"_qs)) << nowMs
                                 << false;
        // A stamp near either end of 64 bits is refused without the window's arithmetic
        // running over.
        QTest::newRow("ts 2^63 - 1")
            << stampedFrame("9223372036854775807") << qint64(9'223'372'036'854'000'000) << false;
        // Taking this stamp from the current time would exceed the 64-bit maximum. In the row
        // above, adding the ttl of 600,000 ms to the stamp would do so.
        QTest::newRow("ts -2^63") << stampedFrame("-9223372036854775808") << nowMs << false;
        QJsonObject foreign = terminateMessage(ts, 60);
        // toObject() gives a copy, so the changed data has to be put back into the message below.
        QJsonObject data = foreign.value(u"data"_qs).toObject();
        data.insert(u"targets"_qs,
                    QJsonObject{{u"session_key"_qs, u"00000000-0000-0000-0000-000000000000"_qs}});
        foreign.insert(u"data"_qs, data);
        QTest::newRow("another session") << textFrame(foreign) << nowMs << false;
        // The same bytes as a text frame, marked as binary: the kind of frame does not matter as
        // long as the content is valid UTF-8.
        QTest::newRow("binary UTF-8")
            << ControlFrame{textFrame(terminateMessage(ts, 60)).bytes, true} << nowMs << true;
        // The byte ff cannot occur in UTF-8, so the frame is refused before its content counts.
        QTest::newRow("binary malformed")
            << ControlFrame{QByteArray("{\"type\":\"command\xff\"}"), true} << nowMs << false;
        QTest::newRow("not JSON") << ControlFrame{QByteArray("terminate"), false} << nowMs << false;

        // Capitals in the hand-off id are allowed here; releaseCarriesItsHandoff() shows that they
        // come out in lower case.
        QTest::newRow("release") << textFrame(releaseMessage(
                                        {{u"handoff_id"_qs,
                                          u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"_qs},
                                         {u"owner_generation"_qs, 3}}))
                                 << nowMs << true;
        // The last group has 11 digits instead of 12.
        QTest::newRow("release handoff id of 35")
            << textFrame(
                   releaseMessage({{u"handoff_id"_qs, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeee"_qs},
                                   {u"owner_generation"_qs, 3}}))
            << nowMs << false;
        // A release has to say which generation it is for, so a missing number is refused and not
        // read as 0.
        QTest::newRow("release without generation")
            << textFrame(
                   releaseMessage({{u"handoff_id"_qs, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_qs}}))
            << nowMs << false;
        QTest::newRow("release negative generation")
            << textFrame(
                   releaseMessage({{u"handoff_id"_qs, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_qs},
                                   {u"owner_generation"_qs, -1}}))
            << nowMs << false;
        // The line feed is refused here for the same reason as in a command id.
        QTest::newRow("release handoff id + LF")
            << textFrame(
                   releaseMessage({{u"handoff_id"_qs, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"_qs},
                                   {u"owner_generation"_qs, 3}}))
            << nowMs << false;
        // 1e19 is above the 64-bit maximum of about 9.22e18, so converting it would not give a
        // usable number. The swap is done in the compact JSON text, where the search string
        // matches because no space follows the colon.
        QTest::newRow("release generation 1e19")
            << ControlFrame{textFrame(releaseMessage({{u"handoff_id"_qs,
                                                       u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_qs},
                                                      {u"owner_generation"_qs, 7}}))
                                .bytes.replace("\"owner_generation\":7",
                                               "\"owner_generation\":1e19"),
                            false}
            << nowMs << false;
        // As with the ttl, digits in quotes are not taken for a number.
        QTest::newRow("release generation as text")
            << textFrame(
                   releaseMessage({{u"handoff_id"_qs, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_qs},
                                   {u"owner_generation"_qs, u"3"_qs}}))
            << nowMs << false;
    }

    void frameChecks()
    {
        QFETCH(ControlFrame, frame);
        QFETCH(qint64, serverNow);
        QFETCH(bool, accepted);
        // The key is given in capitals and the frames carry it in lower case, so an accepted row
        // also proves that case is ignored.
        QCOMPARE(parseControlFrame(frame, sessionKey.toUpper(), serverNow).has_value(), accepted);
    }

    void terminateTakesItsDefaultsAndLowerCasesTheId()
    {
        // The targets name the session and nothing else, so the code, detail and reason checked
        // below are the parser's own defaults.
        const auto command = parseControlFrame(
            textFrame(terminateMessage(nowMs, 60, u"CMD12345"_qs)), sessionKey, nowMs);
        QVERIFY(command);
        QCOMPARE(command->commandId, u"cmd12345"_qs);
        QCOMPARE(command->action, u"terminate_session"_qs);
        QCOMPARE(command->resultCode, 9);
        QCOMPARE(command->detailCode, u"ADMIN_REQUEST"_qs);
        QCOMPARE(command->reason, u"관리자에 의해 접속이 종료되었습니다."_qs);

        QJsonObject given = terminateMessage(nowMs, 60);
        QJsonObject data = given.value(u"data"_qs).toObject();
        data.insert(u"targets"_qs, QJsonObject{{u"session_key"_qs, sessionKey},
                                               {u"result_code"_qs, 4.7},
                                               {u"detail_code"_qs, u"OPERATOR_KICK"_qs},
                                               {u"reason"_qs, u"점검"_qs}});
        given.insert(u"data"_qs, data);
        const auto filled = parseControlFrame(textFrame(given), sessionKey, nowMs);
        QVERIFY(filled);
        QCOMPARE(filled->resultCode, 4);
        QCOMPARE(filled->detailCode, u"OPERATOR_KICK"_qs);
        QCOMPARE(filled->reason, u"점검"_qs);
    }

    void releaseCarriesItsHandoff()
    {
        // The generation 7.9 is cut to 7, in the same way as a terminate command's result code.
        const auto command =
            parseControlFrame(textFrame(releaseMessage(
                                  {{u"handoff_id"_qs, u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"_qs},
                                   {u"owner_generation"_qs, 7.9}})),
                              sessionKey, nowMs);
        QVERIFY(command);
        QCOMPARE(command->action, u"transfer_release"_qs);
        QCOMPARE(command->handoffId, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_qs);
        QCOMPARE(command->ownerGeneration, 7);
        // The message carries neither a result code nor a detail, so both values come from the
        // parser.
        QCOMPARE(command->resultCode, 0);
        QCOMPARE(command->detailCode, u"SESSION_TRANSFER_RELEASE"_qs);
    }

    // A repeat is refused until 64 other ids pushed it out.
    void seenIdsForgetTheOldestBeyond64()
    {
        SeenCommandIds seen;
        QVERIFY(rememberCommandId(seen, u"first-000"_qs));
        QVERIFY(!rememberCommandId(seen, u"first-000"_qs));
        // Adds other-000 to other-062, which makes 64 ids together with the first one. Nothing has
        // been pushed out yet.
        for (int i = 0; i < 63; ++i)
            QVERIFY(rememberCommandId(seen, u"other-%1"_qs.arg(i, 3, 10, QChar(u'0'))));
        QVERIFY(!rememberCommandId(seen, u"first-000"_qs));
        // The 65th id pushes out first-000, so that id counts as new again below. The refused
        // repeats before this did not move it to the young end of the list.
        QVERIFY(rememberCommandId(seen, u"other-063"_qs));
        QVERIFY(rememberCommandId(seen, u"first-000"_qs));
    }

    void reconnectWaits()
    {
        QList<qint64> waits;
        // The factors on the base of 1000 ms are 1, 2, 5, 10 and 15. From the fifth attempt on,
        // the wait stays at 15 seconds.
        for (int attempt = 0; attempt < 7; ++attempt)
            waits << reconnectDelay(attempt, 1000ms).count();
        QCOMPARE(waits, (QList<qint64>{1000, 2000, 5000, 10000, 15000, 15000, 15000}));
    }

    void usableEndpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<bool>("usable");
        QTest::newRow("three parts") << u"wss://h/ws"_qs << u"a.b.c"_qs << true;
        // Two dots make three parts even when nothing stands between them; the content of the
        // parts is not judged here.
        QTest::newRow("empty parts count") << u"wss://h/ws"_qs << u".."_qs << true;
        QTest::newRow("two parts") << u"wss://h/ws"_qs << u"a.b"_qs << false;
        QTest::newRow("four parts") << u"wss://h/ws"_qs << u"a.b.c.d"_qs << false;
        QTest::newRow("plain scheme") << u"ws://h/ws"_qs << u"a.b.c"_qs << false;
        // The scheme is compared with its case, so capitals are refused just as the unencrypted
        // scheme is in the row above.
        QTest::newRow("capital scheme") << u"WSS://h/ws"_qs << u"a.b.c"_qs << false;
    }

    void usableEndpoints()
    {
        QFETCH(QString, url);
        QFETCH(QString, ticket);
        QFETCH(bool, usable);
        QCOMPARE(isUsableEndpoint({url, ticket}), usable);
    }

    void helloKeepsItsKeyOrder()
    {
        // Compares the exact bytes. QJsonObject writes its keys in alphabetical order, which would
        // put nickname first, so the message cannot simply be built through it.
        QCOMPARE(controlHelloMessage(u"v1.a.b"_qs),
                 QByteArray(R"({"type":"hello","ticket":"v1.a.b","nickname":"kavnir-client"})"));
    }

    void socketAccessReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("endpoint");
        // What the session holds after the reply, having started at 1; an empty optional means
        // that the code was cleared.
        QTest::addColumn<std::optional<int>>("resultCode");
        QTest::newRow("granted") << QJsonObject{{u"ok"_qs, true},
                                                {u"socket_url"_qs, u"wss://h/ws"_qs},
                                                {u"socket_ticket"_qs, u"a.b.c"_qs}}
                                 << true << std::optional<int>(1);
        // The reply says ok, but the ticket has one part instead of three, so no endpoint comes
        // out of it.
        QTest::newRow("granted but unusable") << QJsonObject{{u"ok"_qs, true},
                                                             {u"socket_url"_qs, u"wss://h/ws"_qs},
                                                             {u"socket_ticket"_qs, u"ab"_qs}}
                                              << false << std::optional<int>(1);
        QTest::newRow("ended") << QJsonObject{{u"ok"_qs, true},
                                              {u"ended"_qs, true},
                                              {u"result_code"_qs, 3.5}}
                               << false << std::optional<int>(3);
        // A refusal that gives no code empties the stored one, while the granted rows, which give
        // none either, end with 1.
        QTest::newRow("refused without code")
            << QJsonObject{{u"ok"_qs, false}} << false << std::optional<int>();
        QTest::newRow("code not a number")
            << QJsonObject{{u"ok"_qs, false}, {u"result_code"_qs, u"x"_qs}} << false
            << std::optional<int>(1);
    }

    void socketAccessReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, endpoint);
        QFETCH(std::optional<int>, resultCode);
        ServiceSession session;
        // A known starting value makes it visible whether a reply changed or cleared the code.
        session.resultCode = 1;
        QCOMPARE(applySocketAccessReply(session, reply).has_value(), endpoint);
        QCOMPARE(session.resultCode, resultCode);
    }

    void ackCountsOnlyWhenAcknowledged_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("both") << QJsonObject{{u"ok"_qs, true}, {u"acknowledged"_qs, true}} << true;
        QTest::newRow("ok only") << QJsonObject{{u"ok"_qs, true}} << false;
        // The word true as text is not the JSON value true, so the acknowledgement does not count.
        QTest::newRow("as text") << QJsonObject{{u"ok"_qs, u"true"_qs}, {u"acknowledged"_qs, true}}
                                 << false;
    }

    void ackCountsOnlyWhenAcknowledged()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, confirmed);
        QCOMPARE(controlAckConfirmed(reply), confirmed);
    }
};

// No window is needed, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestControlCommand)
#include "tst_controlcommand.moc"
