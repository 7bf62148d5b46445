/*
 * Turns the raw text of the sign-up form into an account ready to send, or into the first reason
 * not to. The cleaning functions drop characters instead of rejecting them, so the checks measure
 * what is left and the account carries that same cleaned text. Only input that passes every check
 * fills `account`, and the request body is built from such an account without further tests.
 */
#include "account/registrationform.h"

#include "account/logininput.h"
#include "buildsettings.h"
#include "common/orderedjson.h"

#include <QRegularExpression>

namespace kavnir {

QList<RegistrationGame> featuredRegistrationGames()
{
    return {{200, u"리니지 클래식"_qs, u"NC소프트"_qs}, {201, u"리니지"_qs, u"NC소프트"_qs},
            {400, u"로스트아크"_qs, u"조이시티"_qs},    {100, u"피파온라인"_qs, u"넥슨"_qs},
            {108, u"메이플스토리"_qs, u"넥슨"_qs},      {113, u"서든어택"_qs, u"넥슨"_qs}};
}

namespace {

bool isAsciiWordCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// The block of precomposed syllables, from 가 to 힣; single jamo such as ㄱ lie outside it and are
// dropped from names.
bool isHangulSyllable(QChar c)
{
    return c >= QChar(0xAC00) && c <= QChar(0xD7A3);
}

bool startsWithAsciiLetter(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

std::optional<RegistrationGame> gameOf(const QList<RegistrationGame> &games,
                                       std::optional<int> code)
{
    if (!code)
        return std::nullopt;
    for (const RegistrationGame &game : games) {
        if (game.code == *code)
            return game;
    }
    return std::nullopt;
}

// `check` comes by value and goes back changed, so the cleaned member ID already in it travels
// with the refusal.
RegistrationCheck refuse(RegistrationCheck check, const char16_t *message,
                         RegistrationField focus = RegistrationField::None)
{
    check.message = QString::fromUtf16(message);
    check.focus = focus;
    return check;
}

} // namespace

QString cleanRegistrationName(const QString &name)
{
    QString kept;
    for (QChar c : name) {
        if (isAsciiWordCharacter(c) || isHangulSyllable(c))
            kept.append(c);
    }
    return kept;
}

// `02-123 4567` becomes `021234567`, nine digits, which the length check then turns down.
QString registrationPhoneDigits(const QString &phone)
{
    QString digits;
    for (QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

QString cleanRegistrationReferrer(const QString &referrer)
{
    QString kept;
    for (QChar c : referrer) {
        if (isAsciiWordCharacter(c) || isHangulSyllable(c) || c.isSpace() || c == u'-' ||
            c == u'.' || c == u'@')
            kept.append(c);
    }
    static const QRegularExpression blanks(u"\\s+"_qs);
    // Blanks are merged after the filter, since a dropped character can leave two runs side by
    // side: ` a *  b ` becomes `a b`.
    return kept.replace(blanks, u" "_qs).trimmed();
}

RegistrationCheck checkRegistration(const RegistrationInput &input)
{
    RegistrationCheck check;
    // Set before the first check, since every refusal below returns it.
    check.cleanedMemberId = sanitizeLoginInput(input.memberId);
    const QString name = cleanRegistrationName(input.name);
    const QString phone = registrationPhoneDigits(input.phone);
    const QString password = sanitizeLoginInput(input.password);
    // Lengths count after cleaning: `A-1!` leaves `A1`, two characters, and passes.
    if (name.size() < 2)
        return refuse(check, u"이름을 2자 이상 입력해 주세요.", RegistrationField::Name);
    if (phone.size() < 10)
        return refuse(check, u"휴대폰 번호를 10자리 이상 정확히 입력해 주세요.",
                      RegistrationField::Phone);
    if (check.cleanedMemberId.size() < 4 || !startsWithAsciiLetter(check.cleanedMemberId))
        return refuse(check, u"아이디는 영문으로 시작하는 4~15자로 입력해 주세요.",
                      RegistrationField::MemberId);
    if (password.size() < 4 || !startsWithAsciiLetter(password))
        return refuse(check, u"비밀번호는 영문으로 시작하는 4자 이상이어야 합니다.",
                      RegistrationField::Password);
    // The confirmation goes through the same cleaning, so both sides are compared in the form that
    // would be sent.
    if (password != sanitizeLoginInput(input.confirmation))
        return refuse(check, u"두 비밀번호가 서로 다릅니다.", RegistrationField::Confirmation);
    // Tested before the selection, because a list still empty while loading would otherwise read
    // as no game chosen.
    if (input.gamesLoading)
        return refuse(check, u"게임 목록을 불러오는 중입니다.");
    // The code must be in the list held now; a selection whose code is no longer there counts as
    // none.
    const std::optional<RegistrationGame> game = gameOf(input.games, input.selectedCode);
    if (!game)
        return refuse(check, u"이용할 게임을 선택해 주세요.");
    if (!input.termsAgreed)
        return refuse(check, u"이용약관과 개인정보 처리에 동의해 주세요.");
    check.account = RegistrationAccount{name,     phone, check.cleanedMemberId,
                                        password, *game, cleanRegistrationReferrer(input.referrer)};
    return check;
}

QByteArray registrationBody(const RegistrationAccount &account)
{
    OrderedJsonObject body;
    body.insert(u"딜러키"_qs, u"kavnir"_qs);
    body.insert(u"userid"_qs, account.memberId);
    body.insert(u"userpw"_qs, account.password);
    body.insert(u"고객명"_qs, account.name);
    body.insert(u"회원전화1"_qs, account.phoneDigits);
    body.insert(u"게임코드"_qs, account.game.code);
    body.insert(u"게임이름"_qs, account.game.name);
    body.insert(u"게임회사"_qs, account.game.company);
    body.insert(u"추천인"_qs, account.referrer);
    body.insert(u"myver"_qs, QString::fromLatin1(build::versionText));
    return body.toJson();
}

} // namespace kavnir
