/*
 * Tests how an answer to a login becomes one of three outcomes, with a message and, on acceptance,
 * a member profile. A table feeds raw texts to parseLoginReply; two further tests go through
 * interpretLoginResult, which takes either a transport failure or a reply with an HTTP status. A
 * JSON object whose ok is not true is a refusal. A text that is no JSON object, or an ok of true
 * with unusable member data, is a failure.
 */
#include "account/loginreply.h"

#include <QTest>

using namespace kavnir;

Q_DECLARE_METATYPE(kavnir::LoginReply::Outcome)

namespace {

// This is a fragment without the outer braces, so a row can put its own ok value in front of
// complete member data. The modes stand as 12, 11 so that a parser that sorted them would be
// noticed.
const QString member = uR"("data": {"고객명": "홍길동", "할당게임": "게임", "게임코드": 3,
    "허용모드": [12, 11], "남은분": 45})"_qs;

} // namespace

class TestLoginReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcome_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<LoginReply::Outcome>("outcome");
        QTest::addColumn<QString>("message");
        using Outcome = LoginReply::Outcome;

        QTest::newRow("accepted") << u"{\"ok\": true, "_qs + member + u"}"_qs << Outcome::accepted
                                  << QString();
        QTest::newRow("refused with msg") << uR"({"ok": false, "msg": "비밀번호가 틀립니다."})"_qs
                                          << Outcome::refused << u"비밀번호가 틀립니다."_qs;
        // The member data is complete here, so the refusal comes from ok alone: the number 1 does
        // not count as true.
        QTest::newRow("ok 1 is a refusal")
            << u"{\"ok\": 1, \"msg\": \"거절\", "_qs + member + u"}"_qs << Outcome::refused
            << u"거절"_qs;
        QTest::newRow("ok as the text true is a refusal")
            << u"{\"ok\": \"true\", "_qs + member + u"}"_qs << Outcome::refused
            << u"로그인 실패"_qs;
        QTest::newRow("no msg") << uR"({"ok": false})"_qs << Outcome::refused << u"로그인 실패"_qs;
        QTest::newRow("null msg") << uR"({"ok": false, "msg": null})"_qs << Outcome::refused
                                  << u"로그인 실패"_qs;
        QTest::newRow("empty msg")
            << uR"({"ok": false, "msg": ""})"_qs << Outcome::refused << u"로그인 실패"_qs;
        // A missing ok is treated like a false one, and the service's own text is still shown.
        QTest::newRow("no ok at all")
            << uR"({"msg": "점검 중"})"_qs << Outcome::refused << u"점검 중"_qs;
        // In the raw string \n is a backslash and an n; the JSON parser turns it into a line
        // break, which the message shows as a bar.
        QTest::newRow("two-line msg") << uR"({"ok": false, "msg": "첫째 줄\n둘째 줄"})"_qs
                                      << Outcome::refused << u"첫째 줄|둘째 줄"_qs;
        // CR LF counts as one break, so three words get two bars and not three.
        QTest::newRow("CR LF and CR line breaks") << uR"({"ok": false, "msg": "하나\r\n둘\r셋"})"_qs
                                                  << Outcome::refused << u"하나|둘|셋"_qs;
        QTest::newRow("numeric msg")
            << uR"({"ok": false, "msg": 42})"_qs << Outcome::refused << u"42"_qs;

        // An ok of true without data is no refusal. The msg about a successful login is dropped
        // and the message names the part that could not be read.
        QTest::newRow("accepted without data")
            << uR"({"ok": true, "msg": "로그인 성공"})"_qs << Outcome::failed
            << u"회원 정보 형식 오류: data"_qs;
        QTest::newRow("data is a list") << uR"({"ok": true, "data": []})"_qs << Outcome::failed
                                        << u"회원 정보 형식 오류: data"_qs;
        // Text is not converted to a number. The other member fields are absent too, yet the
        // message names the minutes.
        QTest::newRow("minutes as a string")
            << uR"({"ok": true, "data": {"남은분": "30"}})"_qs << Outcome::failed
            << u"회원 정보 형식 오류: 남은분"_qs;
        // 30.0 equals 30 in value but still fails, so the way the number is written counts, not
        // just its value.
        QTest::newRow("minutes written with a fraction")
            << uR"({"ok": true, "data": {"남은분": 30.0}})"_qs << Outcome::failed
            << u"회원 정보 형식 오류: 남은분"_qs;
        QTest::newRow("JSON list")
            << u"[1, 2]"_qs << Outcome::failed << u"로그인 API JSON 객체 응답이 아닙니다."_qs;
    }

    void outcome()
    {
        QFETCH(QString, body);
        QFETCH(LoginReply::Outcome, outcome);
        QFETCH(QString, message);
        const LoginReply reply = parseLoginReply(body);
        QCOMPARE(reply.outcome, outcome);
        QCOMPARE(reply.message, message);
    }

    void acceptedCarriesTheProfile()
    {
        const LoginReply reply = parseLoginReply(u"{\"ok\": true, "_qs + member + u"}"_qs);
        QCOMPARE(reply.outcome, LoginReply::Outcome::accepted);
        QCOMPARE(reply.profile.customerName, u"홍길동"_qs);
        QCOMPARE(reply.profile.assignedGame, u"게임"_qs);
        QCOMPARE(reply.profile.gameCode, 3);
        QCOMPARE(reply.profile.allowedGameModes, (QList<int>{12, 11}));
        QCOMPARE(reply.profile.remainingMinutes, 45);
    }

    // An error page in place of JSON has to fail with some text to show; the wording itself is
    // left open.
    void htmlPageFailsAsFormat()
    {
        const LoginReply reply = parseLoginReply(u"<html><body>502</body></html>"_qs);
        QCOMPARE(reply.outcome, LoginReply::Outcome::failed);
        QVERIFY(!reply.message.isEmpty());
    }

    void failedExchangeIsAFailure()
    {
        // The text of the transport failure is passed on unchanged as the message.
        const LoginReply reply = interpretLoginResult(
            TransportFailure{TransportFailureKind::timeout, u"로그인 API 응답 시간 초과"_qs});
        QCOMPARE(reply.outcome, LoginReply::Outcome::failed);
        QCOMPARE(reply.message, u"로그인 API 응답 시간 초과"_qs);
    }

    void statusDoesNotDecide()
    {
        // The body wins over the status: a 403 with a readable refusal comes out as refused with
        // the service's text, not as a failed exchange.
        const LoginReply reply =
            interpretLoginResult(ServiceFormReply{403, uR"({"ok": false, "msg": "차단"})"_qs});
        QCOMPARE(reply.outcome, LoginReply::Outcome::refused);
        QCOMPARE(reply.message, u"차단"_qs);
    }
};

QTEST_GUILESS_MAIN(TestLoginReply)
#include "tst_loginreply.moc"
