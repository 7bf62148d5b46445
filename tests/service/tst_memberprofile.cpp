/*
 * Checks how a member's JSON profile becomes a MemberProfile, and the helpers that read allowed
 * game modes and raw member texts. dataWith() builds a valid object with one value swapped, so a
 * row's outcome can be put down to that one key. Values travel as raw JSON text because the parser
 * judges integers by how they are written: 11.0 is refused where 11 would do. The allowed modes
 * follow looser rules and fall back to mode 11 when nothing usable is left.
 */
#include "service/jsonmembertexts.h"
#include "service/memberprofile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kavnir;

namespace {

// A complete, valid `data` object with one key's value text replaced (or removed for
// an empty replacement).
QByteArray dataWith(const QString &key, const QByteArray &valueText)
{
    // Values are JSON source text, so an empty string is written as two quote characters and is
    // not mistaken for a removed key.
    const QList<std::pair<QString, QByteArray>> base{{u"서비스"_qs, "1"},
                                                     {u"고객권한"_qs, "\"일반\""},
                                                     {u"할당피방코드"_qs, "\"\""},
                                                     {u"할당피방이름"_qs, "null"},
                                                     {u"uservv"_qs, "0"},
                                                     {u"고객명"_qs, "\"홍길동\""},
                                                     {u"닉네임"_qs, "\"길동\""},
                                                     {u"회원전화1"_qs, "\"010-1234-5678\""},
                                                     {u"할당게임"_qs, "\"롤\""},
                                                     {u"게임코드"_qs, "7"},
                                                     {u"접속모드잠금"_qs, "false"},
                                                     {u"원격창닫기로그아웃"_qs, "true"},
                                                     {u"허용모드"_qs, "[12, 11]"},
                                                     {u"남은분"_qs, "90"},
                                                     {u"남은일"_qs, "3"}};
    QByteArray json("{");
    for (const auto &[name, text] : base) {
        // A null key matches no name, so dataWith({}, {}) returns the full object unchanged.
        const QByteArray value = name == key ? valueText : text;
        if (value.isEmpty())
            continue;
        // The size is 1 while just the opening brace is there, so no comma leads the object even
        // when its first key is removed.
        if (json.size() > 1)
            json += ',';
        json += '"' + name.toUtf8() + "\":" + value;
    }
    return json + '}';
}

} // namespace

class TestMemberProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAFullProfile()
    {
        const MemberProfileParse parse = parseMemberProfile(dataWith({}, {}));
        QVERIFY2(parse.profile.has_value(), qPrintable(parse.error));
        const MemberProfile &profile = *parse.profile;
        QCOMPARE(profile.customerName, u"홍길동"_qs);
        QCOMPARE(profile.phone, u"010-1234-5678"_qs);
        QCOMPARE(profile.assignedGame, u"롤"_qs);
        QCOMPARE(profile.gameCode, 7);
        QVERIFY(!profile.modeLock);
        QVERIFY(profile.logoutOnRemoteClose);
        // The modes keep the order of the JSON list; they are not sorted.
        QCOMPARE(profile.allowedGameModes, (QList<int>{12, 11}));
        QCOMPARE(profile.remainingMinutes, 90);
        // The object holds no member id, and parsing leaves the field empty.
        QCOMPARE(profile.memberId, QString());
    }

    void keysWrittenAsUnicodeEscapes()
    {
        // PHP's json_encode escapes every Korean character by default.
        const QByteArray json = QJsonDocument::fromJson(dataWith({}, {}))
                                    .toJson(QJsonDocument::Compact)
                                    .replace("\"남은분\"", "\"\\ub0a8\\uc740\\ubd84\"");
        // Proves the replacement took place; otherwise the plain key would still be there and the
        // test would pass without an escape in it.
        QVERIFY(json.contains("\\ub0a8"));
        const MemberProfileParse parse = parseMemberProfile(json);
        QVERIFY2(parse.profile.has_value(), qPrintable(parse.error));
        QCOMPARE(parse.profile->remainingMinutes, 90);
    }

    // In refused rows the two number columns are fillers, since typeTable() returns before
    // comparing them.
    void typeTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("gameCode");

        // The value is whole, yet refused for its decimal point; 1e2 and 2E1 below fail in the
        // same way for their exponent.
        QTest::newRow("minutes 11.0") << u"남은분"_qs << QByteArray("11.0") << false << 0ll << 7ll;
        QTest::newRow("minutes \"30\"")
            << u"남은분"_qs << QByteArray("\"30\"") << false << 0ll << 7ll;
        QTest::newRow("minutes 1e2") << u"남은분"_qs << QByteArray("1e2") << false << 0ll << 7ll;
        QTest::newRow("minutes true") << u"남은분"_qs << QByteArray("true") << false << 0ll << 7ll;
        // Null and a missing key both count as 0 and not as errors, while text, true and fractions
        // are refused.
        QTest::newRow("minutes null") << u"남은분"_qs << QByteArray("null") << true << 0ll << 7ll;
        QTest::newRow("minutes missing") << u"남은분"_qs << QByteArray() << true << 0ll << 7ll;
        QTest::newRow("minutes negative")
            << u"남은분"_qs << QByteArray("-5") << true << -5ll << 7ll;
        QTest::newRow("minutes zero") << u"남은분"_qs << QByteArray("0") << true << 0ll << 7ll;
        QTest::newRow("game code 7.5")
            << u"게임코드"_qs << QByteArray("7.5") << false << 0ll << 0ll;
        QTest::newRow("checked integer as text")
            << u"서비스"_qs << QByteArray("\"1\"") << false << 0ll << 0ll;
        QTest::newRow("checked integer 1.0")
            << u"uservv"_qs << QByteArray("1.0") << false << 0ll << 0ll;
        QTest::newRow("days 2E1") << u"남은일"_qs << QByteArray("2E1") << false << 0ll << 0ll;
        QTest::newRow("name as number") << u"고객명"_qs << QByteArray("5") << false << 0ll << 0ll;
        QTest::newRow("checked text as list")
            << u"고객권한"_qs << QByteArray("[]") << false << 0ll << 0ll;
        QTest::newRow("phone null") << u"회원전화1"_qs << QByteArray("null") << true << 90ll << 7ll;
        // This key has no type check at this stage: even an object is accepted.
        QTest::newRow("allowed modes anything")
            << u"허용모드"_qs << QByteArray("{\"a\":1}") << true << 90ll << 7ll;
    }

    void typeTable()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, valueText);
        QFETCH(bool, accepted);
        QFETCH(qint64, minutes);
        QFETCH(qint64, gameCode);
        const MemberProfileParse parse = parseMemberProfile(dataWith(key, valueText));
        QCOMPARE(parse.profile.has_value(), accepted);
        if (!accepted) {
            // The error has to name the offending key.
            QVERIFY(parse.error.contains(key));
            return;
        }
        // Minutes are compared just when their own key was swapped; the game code is compared in
        // every accepted row, which also shows that a swap leaves it alone.
        if (key == u"남은분")
            QCOMPARE(parse.profile->remainingMinutes, minutes);
        QCOMPARE(parse.profile->gameCode, gameCode);
    }

    void modeLock_data()
    {
        QTest::addColumn<QByteArray>("lockText");
        QTest::addColumn<QList<int>>("modes");
        // A lock replaces the list from the JSON: modes 11 and 12 are dropped and 21 alone
        // remains.
        QTest::newRow("true forces 21") << QByteArray("true") << QList<int>{21};
        // A wrong type is no error for this key. The profile is still accepted, unlocked, with its
        // own modes.
        QTest::newRow("1 is no lock") << QByteArray("1") << QList<int>{11, 12};
        QTest::newRow("\"1\" is no lock") << QByteArray("\"1\"") << QList<int>{11, 12};
    }

    void modeLock()
    {
        QFETCH(QByteArray, lockText);
        QFETCH(QList<int>, modes);
        QByteArray json = dataWith(u"접속모드잠금"_qs, lockText);
        // Matches the list exactly as dataWith() spells it, space included. If that text changes,
        // nothing is replaced and the two unlocked rows fail on the order.
        json.replace("[12, 11]", "[11, 12]");
        const MemberProfileParse parse = parseMemberProfile(json);
        QVERIFY(parse.profile.has_value());
        QCOMPARE(parse.profile->allowedGameModes, modes);
        QCOMPARE(parse.profile->modeLock, lockText == "true");
    }

    void notAnObjectFails()
    {
        // An array, empty input and an object without its closing brace all yield no profile.
        QVERIFY(!parseMemberProfile("[1,2]").profile.has_value());
        QVERIFY(!parseMemberProfile("").profile.has_value());
        QVERIFY(!parseMemberProfile("{\"남은분\": 3").profile.has_value());
    }

    void allowedModes_data()
    {
        QTest::addColumn<QByteArray>("valueText");
        QTest::addColumn<QList<int>>("expected");
        // Traced: 21 is taken, "22" is read from text, 11.0 counts as 11, 99 and "x" are dropped,
        // and the second 21 is a duplicate. First appearance sets the order.
        QTest::newRow("mixed list")
            << QByteArray("[21, \"22\", 11.0, 99, \"x\", 21]") << QList<int>{21, 22, 11};
        // 12.5 is not whole, " 13 " is trimmed, and the nested list is not searched, although 10
        // is a valid mode on its own.
        QTest::newRow("list with fraction and padded text")
            << QByteArray("[12.5, \" 13 \", true, null, [10]]") << QList<int>{13};
        QTest::newRow("groups between words")
            << QByteArray("\"기본(11) 고화질(13)\"") << QList<int>{11, 13};
        QTest::newRow("digits with a comma") << QByteArray("\"11,13\"") << QList<int>{11, 13};
        // The group in brackets holds no known mode, so the whole text is searched for runs of
        // digits: 99 is dropped again and 12 stays.
        QTest::newRow("unknown group falls back to digit runs")
            << QByteArray("\"모드(99) 12\"") << QList<int>{12};
        QTest::newRow("single number") << QByteArray("13") << QList<int>{13};
        QTest::newRow("single number with zero fraction") << QByteArray("22.0") << QList<int>{22};
        QTest::newRow("single number text") << QByteArray("\"10\"") << QList<int>{10};
        // From here on nothing usable is found, and the result is mode 11 instead of an empty
        // list.
        QTest::newRow("null") << QByteArray("null") << QList<int>{11};
        QTest::newRow("empty list") << QByteArray("[]") << QList<int>{11};
        QTest::newRow("empty text") << QByteArray("\"\"") << QList<int>{11};
        QTest::newRow("only unknown modes") << QByteArray("[1, 99]") << QList<int>{11};
        QTest::newRow("boolean") << QByteArray("true") << QList<int>{11};
    }

    void allowedModes()
    {
        QFETCH(QByteArray, valueText);
        QFETCH(QList<int>, expected);
        // The wrapping array lets a bare number, text or null be parsed as a document. A
        // QJsonValue no longer tells how a number was spelled, so 22.0 can pass as 22 here.
        const QJsonValue value = QJsonDocument::fromJson("[" + valueText + "]").array().at(0);
        QCOMPARE(parseAllowedGameModes(value), expected);
    }

    void firstAllowedMode()
    {
        // An empty list gives the same fallback, 11. Otherwise position decides and not size, so
        // {13, 11} gives 13.
        QCOMPARE(firstAllowedGameMode({}), 11);
        QCOMPARE(firstAllowedGameMode({13, 11}), 13);
    }

    void memberTextsKeepHowValuesWereWritten()
    {
        // The commas, braces, brackets and escaped quote inside strings must not end a value
        // early, and the nested object has to come back as one piece.
        const auto texts = topLevelMemberTexts(
            "{ \"a\" : 11.0, \"b\":\"x,}\\\"y\", \"c\": {\"d\": [1, \"]\"]}, \"e\":-3 }");
        QVERIFY(texts.has_value());
        QCOMPARE(texts->value(u"a"_qs), QByteArray("11.0"));
        QCOMPARE(texts->value(u"b"_qs), QByteArray("\"x,}\\\"y\""));
        QCOMPARE(texts->value(u"c"_qs), QByteArray("{\"d\": [1, \"]\"]}"));
        // The blank before the closing brace is not part of the value.
        QCOMPARE(texts->value(u"e"_qs), QByteArray("-3"));
        // Another root type, a missing closing brace and text after the object each make the whole
        // result empty, not partial.
        QVERIFY(!topLevelMemberTexts("[1]").has_value());
        QVERIFY(!topLevelMemberTexts("{\"a\":1").has_value());
        QVERIFY(!topLevelMemberTexts("{\"a\":1} x").has_value());
    }

    void resetRestoresInitialValues()
    {
        MemberProfile profile;
        profile.memberId = u"demo1234"_qs;
        profile.remainingMinutes = 30;
        profile.allowedGameModes = {21};
        resetMemberProfile(profile);
        QCOMPARE(profile.memberId, QString());
        QCOMPARE(profile.remainingMinutes, 0);
        // Reset brings back the fallback mode, not an empty list.
        QCOMPARE(profile.allowedGameModes, QList<int>{11});
    }
};

QTEST_GUILESS_MAIN(TestMemberProfile)
#include "tst_memberprofile.moc"
