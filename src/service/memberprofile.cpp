#include "service/memberprofile.h"

#include "service/jsonmembertexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace kavnir {

namespace {

constexpr int defaultGameMode = 11;
constexpr int lockedGameMode = 21;

bool isKnownGameMode(qint64 mode)
{
    return mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 21 || mode == 22;
}

std::optional<qint64> modeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number && std::abs(number) < 1e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

class ModeSet
{
public:
    void add(std::optional<qint64> mode)
    {
        if (mode && isKnownGameMode(*mode) && !m_modes.contains(int(*mode)))
            m_modes.append(int(*mode));
    }
    bool isEmpty() const { return m_modes.isEmpty(); }
    QList<int> result() const { return m_modes.isEmpty() ? QList<int>{defaultGameMode} : m_modes; }

private:
    QList<int> m_modes;
};

void addDigitRuns(ModeSet &modes, const QString &text, const QRegularExpression &pattern)
{
    for (const auto &match : pattern.globalMatch(text))
        modes.add(modeNumber(QJsonValue(match.captured(1))));
}

class ProfileReader
{
public:
    ProfileReader(const QJsonObject &object, const QHash<QString, QByteArray> &texts)
        : m_object(object)
        , m_texts(texts)
    {}

    std::optional<QString> text(const QString &key) const
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return QString();
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }

    // A JSON integer: written without fraction or exponent.
    std::optional<qint64> integer(const QString &key) const
    {
        static const QRegularExpression integerForm(u"^-?(0|[1-9][0-9]*)$"_qs);
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return 0;
        const QString written = QString::fromLatin1(m_texts.value(key));
        if (!value.isDouble() || !integerForm.match(written).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 number = written.toLongLong(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }

    bool isTrue(const QString &key) const { return m_object.value(key) == QJsonValue(true); }

    const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
    QHash<QString, QByteArray> m_texts;
};

QString typeError(const QString &key)
{
    return u"회원 정보 형식 오류: "_qs + key;
}

} // namespace

MemberProfile &memberProfile()
{
    static MemberProfile profile;
    return profile;
}

void resetMemberProfile()
{
    memberProfile() = MemberProfile{};
}

MemberProfileParse parseMemberProfile(QByteArrayView dataJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(dataJson.toByteArray());
    const auto texts = topLevelMemberTexts(dataJson);
    if (!document.isObject() || !texts)
        return {std::nullopt, u"회원 정보 형식 오류: data"_qs};
    const ProfileReader reader(document.object(), *texts);
    MemberProfile profile;

#define KAVNIR_CHECK(expression, key)                                                              \
    if (!(expression))                                                                             \
        return {std::nullopt, typeError(key)};

    const QString service = u"서비스"_qs, rights = u"고객권한"_qs, shopCode = u"할당피방코드"_qs,
                  shopName = u"할당피방이름"_qs, uservv = u"uservv"_qs, name = u"고객명"_qs,
                  nickname = u"닉네임"_qs, phone = u"회원전화1"_qs, game = u"할당게임"_qs,
                  gameCode = u"게임코드"_qs, minutes = u"남은분"_qs, days = u"남은일"_qs;

    KAVNIR_CHECK(reader.integer(service), service)
    KAVNIR_CHECK(reader.text(rights), rights)
    KAVNIR_CHECK(reader.text(shopCode), shopCode)
    KAVNIR_CHECK(reader.text(shopName), shopName)
    KAVNIR_CHECK(reader.integer(uservv), uservv)
    const auto customerName = reader.text(name);
    KAVNIR_CHECK(customerName, name)
    KAVNIR_CHECK(reader.text(nickname), nickname)
    const auto phoneText = reader.text(phone);
    KAVNIR_CHECK(phoneText, phone)
    const auto gameText = reader.text(game);
    KAVNIR_CHECK(gameText, game)
    const auto gameCodeNumber = reader.integer(gameCode);
    KAVNIR_CHECK(gameCodeNumber, gameCode)
    profile.customerName = *customerName;
    profile.phone = *phoneText;
    profile.assignedGame = *gameText;
    profile.gameCode = *gameCodeNumber;
    profile.modeLock = reader.isTrue(u"접속모드잠금"_qs);
    profile.logoutOnRemoteClose = reader.isTrue(u"원격창닫기로그아웃"_qs);
    profile.allowedGameModes = profile.modeLock
                                   ? QList<int>{lockedGameMode}
                                   : parseAllowedGameModes(reader.object().value(u"허용모드"_qs));
    const auto remaining = reader.integer(minutes);
    KAVNIR_CHECK(remaining, minutes)
    profile.remainingMinutes = *remaining;
    KAVNIR_CHECK(reader.integer(days), days)
#undef KAVNIR_CHECK

    return {profile, {}};
}

QList<int> parseAllowedGameModes(const QJsonValue &value)
{
    static const QRegularExpression parenthesised(u"\\((\\d+)\\)"_qs);
    static const QRegularExpression digitRun(u"(\\d+)"_qs);
    ModeSet modes;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            modes.add(modeNumber(element));
    } else if (value.isString()) {
        addDigitRuns(modes, value.toString(), parenthesised);
        if (modes.isEmpty())
            addDigitRuns(modes, value.toString(), digitRun);
    } else if (!value.isNull() && !value.isUndefined()) {
        modes.add(modeNumber(value));
    }
    return modes.result();
}

int firstAllowedGameMode(const QList<int> &modes)
{
    return modes.isEmpty() ? defaultGameMode : modes.first();
}

} // namespace kavnir
