/*
 * Turns JSON member data into a MemberProfile or an error that names the offending key. The text
 * is parsed twice: QJsonDocument gives the values, topLevelMemberTexts how the numbers were
 * written. ProfileReader joins the two and stops at the first wrong type, while the allowed game
 * modes go through ModeSet, which drops unusable entries instead of failing.
 */
#include "service/memberprofile.h"

#include "common/anchoredpattern.h"
#include "common/jsonfields.h"
#include "service/jsonmembertexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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
    if (value.isDouble())
        return jsonInteger<qint64>(value);
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

// Known modes without duplicates, in order of first appearance, which decides what
// firstAllowedGameMode returns.
class ModeSet
{
public:
    void add(std::optional<qint64> mode)
    {
        // The known-mode test comes before the narrowing to int; otherwise 4294967307 would turn
        // into 11.
        if (mode && isKnownGameMode(*mode) && !m_modes.contains(int(*mode)))
            m_modes.append(int(*mode));
    }
    bool isEmpty() const { return m_modes.isEmpty(); }
    // The default is put in only here, so isEmpty still tells whether a known mode was found.
    QList<int> result() const { return m_modes.isEmpty() ? QList<int>{defaultGameMode} : m_modes; }

private:
    QList<int> m_modes;
};

void addDigitRuns(ModeSet &modes, const QString &text, const QRegularExpression &pattern)
{
    for (const auto &match : pattern.globalMatch(text))
        modes.add(modeNumber(QJsonValue(match.captured(1))));
}

// Reads keys in order and remembers the first one whose value has the wrong type;
// after that every read gives the initial value, so the parse stops at that key.
class ProfileReader
{
public:
    ProfileReader(const QJsonObject &object, const QHash<QString, QByteArray> &texts)
        : m_object(object)
        , m_texts(texts)
    {}

    QString text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (failed() || value.isUndefined() || value.isNull())
            return {};
        if (!value.isString()) {
            fail(key);
            return {};
        }
        return value.toString();
    }

    // A JSON integer: written without fraction or exponent.
    qint64 integer(const QString &key)
    {
        static const AnchoredPattern integerForm(u"-?(0|[1-9][0-9]*)"_qs);
        const QJsonValue value = m_object.value(key);
        if (failed() || value.isUndefined() || value.isNull())
            return 0;
        const QString written = QString::fromLatin1(m_texts.value(key));
        // Checks the spelling, since 11, 11.0 and 1.1e1 are one double and only 11 may pass.
        // Converting the text also keeps values above 2^53 exact, and an overflow clears ok.
        bool ok = value.isDouble() && integerForm.matches(written);
        const qint64 number = ok ? written.toLongLong(&ok) : 0;
        if (!ok)
            fail(key);
        return ok ? number : 0;
    }

    // Other types are no failure here: 1, "true" and a missing key read as false.
    bool isTrue(const QString &key) const { return m_object.value(key) == QJsonValue(true); }
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    bool failed() const { return !m_failedKey.isEmpty(); }
    const QString &failedKey() const { return m_failedKey; }

private:
    // text and integer call this only while nothing has failed, so the first bad key stays.
    void fail(const QString &key) { m_failedKey = key; }

    QJsonObject m_object;
    QHash<QString, QByteArray> m_texts;
    QString m_failedKey;
};

QString typeError(const QString &key)
{
    return u"회원 정보 형식 오류: "_qs + key;
}

} // namespace

void resetMemberProfile(MemberProfile &profile)
{
    profile = MemberProfile{};
}

MemberProfileParse parseMemberProfile(QByteArrayView dataJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(dataJson.toByteArray());
    const auto texts = topLevelMemberTexts(dataJson);
    if (!document.isObject() || !texts)
        return {std::nullopt, typeError(u"data"_qs)};
    // The order of the reads decides which key the error names when several are wrong.
    ProfileReader reader(document.object(), *texts);
    MemberProfile profile;
    // Keys that are only checked are read for their type and dropped.
    reader.integer(u"서비스"_qs);
    reader.text(u"고객권한"_qs);
    reader.text(u"할당피방코드"_qs);
    reader.text(u"할당피방이름"_qs);
    reader.integer(u"uservv"_qs);
    profile.customerName = reader.text(u"고객명"_qs);
    reader.text(u"닉네임"_qs);
    profile.phone = reader.text(u"회원전화1"_qs);
    profile.assignedGame = reader.text(u"할당게임"_qs);
    profile.gameCode = reader.integer(u"게임코드"_qs);
    profile.modeLock = reader.isTrue(u"접속모드잠금"_qs);
    profile.logoutOnRemoteClose = reader.isTrue(u"원격창닫기로그아웃"_qs);
    // Needs modeLock from just above: when it is set, the data's own list is ignored and only 21
    // is allowed.
    profile.allowedGameModes = profile.modeLock
                                   ? QList<int>{lockedGameMode}
                                   : parseAllowedGameModes(reader.value(u"허용모드"_qs));
    profile.remainingMinutes = reader.integer(u"남은분"_qs);
    reader.integer(u"남은일"_qs);
    // One check at the end is enough: after a failure text and integer give blanks, and the
    // half-filled profile is dropped here.
    if (reader.failed())
        return {std::nullopt, typeError(reader.failedKey())};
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
        // Numbers in parentheses win: "10 (11)" gives just 11. Plain digit runs count only when no
        // parentheses hold a known mode, so "11,12" gives 11 and 12.
        addDigitRuns(modes, value.toString(), parenthesised);
        if (modes.isEmpty())
            addDigitRuns(modes, value.toString(), digitRun);
    } else if (!value.isNull() && !value.isUndefined()) {
        // A bare number is one mode; true or an object adds none and so leads to the default.
        modes.add(modeNumber(value));
    }
    return modes.result();
}

int firstAllowedGameMode(const QList<int> &modes)
{
    return modes.isEmpty() ? defaultGameMode : modes.first();
}

} // namespace kavnir
