/*
 * Tests member registration from the filled-in form to the service's answer. checkRegistration
 * goes through the fields in a fixed order, stops at the first fault and otherwise yields a
 * cleaned account, from which registrationBody builds the JSON to send. Two parsers read the
 * replies: one gives the list of games to choose from, the other a message that is absent on
 * success. For the form, each table row starts from a valid input and spoils it, so the message
 * shows which check fired.
 */
#include "account/registrationform.h"
#include "account/registrationreplies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kavnir;

Q_DECLARE_METATYPE(kavnir::RegistrationField)
Q_DECLARE_METATYPE(kavnir::RegistrationInput)

namespace {

// A form that passes every check; each row spoils one thing.
RegistrationInput validInput()
{
    RegistrationInput input;
    input.name = u"홍길동"_qs;
    input.phone = u"010-1234-5678"_qs;
    input.memberId = u"newbie01"_qs;
    input.password = u"pass1234"_qs;
    input.confirmation = u"pass1234"_qs;
    // The selected code has to be found in this list. Rows below break that by clearing the
    // selection, choosing an unlisted code and emptying the list.
    input.games = {{200, u"리니지 클래식"_qs, u"NC소프트"_qs}, {201, u"리니지"_qs, u"NC소프트"_qs}};
    input.selectedCode = 200;
    input.termsAgreed = true;
    return input;
}

} // namespace

class TestRegistrationForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksInOrder_data()
    {
        QTest::addColumn<RegistrationInput>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<RegistrationField>("focus");

        const QString nameMessage = u"이름을 2자 이상 입력해 주세요."_qs;
        const QString phoneMessage = u"휴대폰 번호를 10자리 이상 정확히 입력해 주세요."_qs;
        const QString idMessage = u"아이디는 영문으로 시작하는 4~15자로 입력해 주세요."_qs;
        const QString passwordMessage = u"비밀번호는 영문으로 시작하는 4자 이상이어야 합니다."_qs;
        // One variable serves all rows. Streaming it into a row stores a copy, so later changes do
        // not reach rows already added, and validInput() undoes the previous row's fault.
        RegistrationInput input;

        input = validInput();
        // One Hangul syllable is a single UTF-16 unit, so the length is 1, below the minimum of 2.
        input.name = u"홍"_qs;
        QTest::newRow("one Hangul syllable") << input << nameMessage << RegistrationField::Name;
        input = validInput();
        // Four characters were typed, but the length is taken after cleaning, which leaves fewer
        // than two.
        input.name = u"!@ #"_qs;
        QTest::newRow("name of symbols only") << input << nameMessage << RegistrationField::Name;
        input = validInput();
        // Name and phone are both wrong here; only the name is reported, and it gets the focus.
        input.name = QString();
        input.phone = u"010-123"_qs;
        QTest::newRow("name before phone") << input << nameMessage << RegistrationField::Name;
        input = validInput();
        // Eleven characters, but only nine digits: the dashes do not count towards the ten.
        input.phone = u"010-123-456"_qs;
        QTest::newRow("nine phone digits") << input << phoneMessage << RegistrationField::Phone;
        input = validInput();
        input.memberId = u"1abc"_qs;
        QTest::newRow("ID starting with a digit")
            << input << idMessage << RegistrationField::MemberId;
        input = validInput();
        input.memberId = u"abc"_qs;
        QTest::newRow("ID of three characters")
            << input << idMessage << RegistrationField::MemberId;
        input = validInput();
        // Five characters typed, three left after cleaning, so the length rule applies to the
        // cleaned ID. The dashes alone are no fault, as cleansWhatItSends shows.
        input.memberId = u"a-b-c"_qs;
        QTest::newRow("ID that cleans down to three")
            << input << idMessage << RegistrationField::MemberId;
        input = validInput();
        // Both password fields are changed together, so that the leading digit is the fault and
        // not a mismatch between the two.
        input.password = input.confirmation = u"1pass"_qs;
        QTest::newRow("password starting with a digit")
            << input << passwordMessage << RegistrationField::Password;
        input = validInput();
        input.password = input.confirmation = u"abc"_qs;
        QTest::newRow("password of three")
            << input << passwordMessage << RegistrationField::Password;
        input = validInput();
        input.confirmation = u"pass12345"_qs;
        QTest::newRow("confirmation differs")
            << input << u"두 비밀번호가 서로 다릅니다."_qs << RegistrationField::Confirmation;
        input = validInput();
        // The games and the selection are still valid, so the loading flag alone blocks. No field
        // gets the focus for this fault or for those of game and terms.
        input.gamesLoading = true;
        QTest::newRow("games still loading")
            << input << u"게임 목록을 불러오는 중입니다."_qs << RegistrationField::None;
        input = validInput();
        input.selectedCode.reset();
        QTest::newRow("no game") << input << u"이용할 게임을 선택해 주세요."_qs
                                 << RegistrationField::None;
        input = validInput();
        // A selection alone is not enough: 400 is neither 200 nor 201, so it counts as no game
        // chosen.
        input.selectedCode = 400;
        QTest::newRow("featured game the service did not list")
            << input << u"이용할 게임을 선택해 주세요."_qs << RegistrationField::None;
        input = validInput();
        // The selection of 200 is still set but no longer matches anything, and the message is the
        // same as for no choice.
        input.games.clear();
        QTest::newRow("failed game list")
            << input << u"이용할 게임을 선택해 주세요."_qs << RegistrationField::None;
        input = validInput();
        input.termsAgreed = false;
        QTest::newRow("terms not agreed")
            << input << u"이용약관과 개인정보 처리에 동의해 주세요."_qs << RegistrationField::None;
        QTest::newRow("everything in order")
            << validInput() << QString() << RegistrationField::None;
    }

    void checksInOrder()
    {
        QFETCH(RegistrationInput, input);
        QFETCH(QString, message);
        QFETCH(RegistrationField, focus);
        const RegistrationCheck check = checkRegistration(input);
        QCOMPARE(check.message, message);
        QCOMPARE(check.focus, focus);
        // An account exists exactly when there is no message, so a form with a fault never yields
        // something to send.
        QCOMPARE(check.account.has_value(), message.isEmpty());
    }

    void cleansWhatItSends()
    {
        RegistrationInput input = validInput();
        input.name = u"홍 길동"_qs;
        // Ten digits once the dashes are gone, the smallest number that passes.
        input.phone = u"010-1234-567"_qs;
        input.memberId = u" new-bie01 "_qs;
        // The referrer is cleaned more gently than the name: the dash stays, the # goes, the ends
        // are trimmed and a run of blanks shrinks to one. In the name the blank is removed
        // altogether.
        input.referrer = u"  SHOP-77   친구 #1 "_qs;
        const RegistrationCheck check = checkRegistration(input);
        QVERIFY(check.account);
        QCOMPARE(check.account->name, u"홍길동"_qs);
        QCOMPARE(check.account->phoneDigits, u"0101234567"_qs);
        QCOMPARE(check.account->memberId, u"newbie01"_qs);
        // The cleaned ID is also given outside the account, next to the message and the focus.
        QCOMPARE(check.cleanedMemberId, u"newbie01"_qs);
        QCOMPARE(check.account->referrer, u"SHOP-77 친구 1"_qs);
        // The account carries the whole game entry, looked up in the list by the selected code.
        QCOMPARE(check.account->game.code, 200);
    }

    void bodyKeepsItsOrder()
    {
        const RegistrationAccount account{u"홍길동"_qs,
                                          u"01012345678"_qs,
                                          u"newbie01"_qs,
                                          u"pass1234"_qs,
                                          {200, u"리니지 클래식"_qs, u"NC소프트"_qs},
                                          QString()};
        const QByteArray body = registrationBody(account);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        // The code is sent as a JSON number, not as text.
        QCOMPARE(object.value(u"게임코드"_qs), QJsonValue(200));
        QCOMPARE(object.value(u"myver"_qs).toString(), u"v260915c"_qs);
        // A QJsonObject does not keep the order of its keys, so the order is checked in the raw
        // bytes. Starting at -1 lets a key at any position pass as the first.
        qsizetype at = -1;
        for (const char *key : {"딜러키", "userid", "userpw", "고객명", "회원전화1", "게임코드",
                                "게임이름", "게임회사", "추천인", "myver"}) {
            const qsizetype next = body.indexOf(QByteArray(QByteArray("\"") + key + "\""));
            // indexOf gives -1 for a missing key, which is never greater than the last position,
            // so this catches missing keys as well as misplaced ones.
            QVERIFY2(next > at, key);
            at = next;
        }
    }

    void gameList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("bonus");

        // Of seven entries two remain. " 201 " is trimmed to 201 and the second 201 is dropped; x
        // is no number, 0 is not a valid code, the entry with code 5 has a blank name, and the
        // last is no object. The rest is sorted, so 200 comes first. " Yes " turns the bonus on
        // despite its blanks and capital letter.
        QTest::newRow("sorted, first of a code, invalid dropped")
            << 200
            << uR"({"ok":true,"list":[{"게임코드":" 201 ","게임이름":"리니지","게임회사":"NC"},
                 {"게임코드":200,"게임이름":" 클래식 "},{"게임코드":"201","게임이름":"둘째"},
                 {"게임코드":"x","게임이름":"코드없음"},{"게임코드":"0","게임이름":"영"},
                 {"게임코드":"5","게임이름":"  "},"텍스트"],"referral_payout_on":" Yes "})"_qs
            << true << QList<int>{200, 201} << true;
        // Dropping every entry still leaves a usable reply with an empty list. The text "0"
        // switches the bonus off, as the number does in the next row.
        QTest::newRow("all without a name")
            << 200 << uR"({"ok":true,"list":[{"게임코드":"1"}],"referral_payout_on":"0"})"_qs
            << true << QList<int>{} << false;
        QTest::newRow("number 0 hides the promotion")
            << 200 << uR"({"ok":true,"list":[],"referral_payout_on":0})"_qs << true << QList<int>{}
            << false;
        // The body is fine, so it is the status that makes the reply unusable.
        QTest::newRow("status 500")
            << 500 << uR"({"ok":true,"list":[]})"_qs << false << QList<int>{} << false;
        QTest::newRow("ok 1 is not true")
            << 200 << uR"({"ok":1,"list":[]})"_qs << false << QList<int>{} << false;
        // A missing list makes the reply unusable, while an empty one, as above, does not.
        QTest::newRow("no list") << 200 << uR"({"ok":true})"_qs << false << QList<int>{} << false;
        QTest::newRow("HTML") << 200 << u"<html>"_qs << false << QList<int>{} << false;
    }

    void gameList()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, usable);
        QFETCH(QList<int>, codes);
        QFETCH(bool, bonus);
        const auto reply = parseRegistrationGames(status, body);
        // For an unusable reply the test ends after this check, since there is nothing to look
        // into.
        QCOMPARE(reply.has_value(), usable);
        if (!reply)
            return;
        QList<int> got;
        for (const RegistrationGame &game : reply->games)
            got.append(game.code);
        QCOMPARE(got, codes);
        QCOMPARE(reply->referralBonus, bonus);
        // The first game is the one with the lowest code, 200, and its name has lost the blanks
        // around it.
        if (!codes.isEmpty())
            QCOMPARE(reply->games.constFirst().name, u"클래식"_qs);
    }

    void accountReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("success") << 200 << uR"({"ok":true})"_qs << QString();
        // With both texts present, error is shown and msg is ignored; msg is used only when there
        // is no error text.
        QTest::newRow("error text")
            << 200 << uR"({"ok":false,"error":"중복","msg":"m"})"_qs << u"중복"_qs;
        QTest::newRow("msg text") << 200 << uR"({"ok":false,"msg":"m"})"_qs << u"m"_qs;
        QTest::newRow("neither") << 200 << uR"({"ok":false})"_qs << u"가입에 실패했습니다."_qs;
        QTest::newRow("ok as text") << 200 << uR"({"ok":"true"})"_qs << u"가입에 실패했습니다."_qs;
        // The status is judged before the body, so an ok of true does not help, and the number
        // appears in the message.
        QTest::newRow("status") << 503 << uR"({"ok":true})"_qs << u"가입 서버 오류 (503)"_qs;
        // Valid JSON that is no object gets its own message, unlike text that is not JSON at all,
        // which the last test covers.
        QTest::newRow("list") << 200 << u"[1]"_qs << u"가입 서버 응답을 확인할 수 없습니다."_qs;
    }

    void accountReply()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // Success is the absence of a message; value_or turns that into the empty text used in the
        // table.
        QCOMPARE(registrationReplyMessage(status, body).value_or(QString()), message);
    }

    void notJsonIsAConnectionFailure()
    {
        const QString message = registrationReplyMessage(200, u"<html>"_qs).value_or(QString());
        // Only the beginning is compared, so the detail after the colon may vary; on a mismatch
        // the full message is printed.
        QVERIFY2(message.startsWith(u"서버 연결 실패: "_qs), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestRegistrationForm)
#include "tst_registrationform.moc"
