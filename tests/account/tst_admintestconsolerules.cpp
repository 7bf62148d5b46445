/*
 * Checks the rules behind the admin test console as plain functions, with no window and no
 * network. Text and port rules are fed from tables of inputs and expected results. For the PIN
 * lookup, `json()` and `scrambleForClient()` build a reply body as the service would send it, and
 * `interpretAdminPinReply()` must turn it into a PIN with ports or into a failure text, plus a
 * decision about the remembered password. The last rules cover the delay that the test service
 * itself puts on repeated wrong passwords.
 */
#include "account/admintestconsolerules.h"
#include "engine/engineportset.h"
#include "standinadminpin.h"
#include "standinseathandlers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kavnir;

// Lets the enum travel through QVariant, which the test table needs for its `password` column.
Q_DECLARE_METATYPE(kavnir::AdminPasswordEffect)

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TestAdminTestConsoleRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The masked form appears for a list of exactly one argument that begins with `--ctx=`. A
    // second argument, a leading blank or an empty list all give the other label, so that label
    // does not prove that there were any arguments.
    void launchArgumentsAreMasked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sealed context")
            << QStringList{u"--ctx=v1.abc.def.ghi"_qs} << u"--ctx=<보호됨>"_qs;
        QTest::newRow("context and more")
            << QStringList{u"--ctx=v1.a"_qs, u"/pin=1234"_qs} << u"<보호되지 않은 인수>"_qs;
        QTest::newRow("plain options")
            << QStringList{u"/ip=10.0.0.1"_qs} << u"<보호되지 않은 인수>"_qs;
        QTest::newRow("nothing") << QStringList{} << u"<보호되지 않은 인수>"_qs;
        QTest::newRow("context not first in its word")
            << QStringList{u" --ctx=x"_qs} << u"<보호되지 않은 인수>"_qs;
    }

    void launchArgumentsAreMasked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shown);
        QCOMPARE(maskLaunchArguments(arguments), shown);
    }

    void runLogMasksAddressesAndKeepsItsNewestLines()
    {
        QString log = appendRunLogLine(QString(), u"[EXEC] target 192.168.10.20"_qs);
        QVERIFY(!log.contains(u"192.168.10.20"_qs));
        QVERIFY(log.startsWith(u"[EXEC] target "_qs));
        for (int i = 1; i <= 600; ++i)
            log = appendRunLogLine(log, u"line %1"_qs.arg(i));
        const QStringList lines = log.split(u'\n');
        QCOMPARE(lines.size(), runLogLineLimit);
        QCOMPARE(lines.last(), u"line 600"_qs);
        QCOMPARE(lines.first(), u"line 101"_qs);
    }

    // The accepted range is 1029 to 65514, both ends included. 47981 lies inside it and is refused
    // all the same. Blanks around the number are dropped, but a trailing letter spoils the whole
    // text.
    void basePortIsChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("default") << u"38989"_qs << true;
        QTest::newRow("blanks around") << u" 38989 "_qs << true;
        QTest::newRow("lowest") << u"1029"_qs << true;
        QTest::newRow("below") << u"1028"_qs << false;
        QTest::newRow("management port") << u"47981"_qs << false;
        QTest::newRow("highest") << u"65514"_qs << true;
        QTest::newRow("above") << u"65515"_qs << false;
        QTest::newRow("not a number") << u"38989a"_qs << false;
        QTest::newRow("empty") << QString() << false;
    }

    void basePortIsChecked()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Parsing and checking are tested as one chain, so a row does not say which of the two
        // refused a text.
        QCOMPARE(isValidBasePort(basePortFromText(text)), accepted);
    }

    void portsOfADirectStart()
    {
        const EnginePortSet looked = derivePortSet(40000);
        const QString address = u"10.0.0.7"_qs;
        // Same address and same base port as looked up: the looked-up set applies.
        QCOMPARE(directLaunchPortSet(looked, address, address, 40000), looked);
        // The base port or the address changed by hand: the ports follow the field.
        QCOMPARE(directLaunchPortSet(looked, address, address, 41000), derivePortSet(41000));
        QCOMPARE(directLaunchPortSet(looked, address, u"10.0.0.8"_qs, 40000), derivePortSet(40000));
        // With nothing looked up, base port 38989 must lead to exactly the default set, which ties
        // the default to the derivation rule.
        QCOMPARE(directLaunchPortSet(std::nullopt, QString(), address, 38989),
                 defaultEnginePortSet());
    }

    void optionsOfADirectStart()
    {
        // The last four numbers differ from each other, so two swapped fields would show: 3 has to
        // come out as /try=3 and 2 as /fullmode=2.
        DirectLaunchFields fields{
            u"10.0.0.7"_qs, u"pinletters"_qs, 40000, derivePortSet(40000), 3, 5, 13, 2};
        const ConnectorLaunchOptions options = directTestLaunchOptions(fields);
        QVERIFY(options.test);
        // A test start neither resumes a session nor names an owner to check against.
        QVERIFY(!options.resume && !options.ownerCheck && options.ownerIdentity.isEmpty());
        // The PIN is only checked for being there: letters reach the connector as typed.
        QCOMPARE(options.pairingPin, u"pinletters"_qs);
        const QStringList list = buildConnectorArgumentList(options);
        QVERIFY(list.contains(u"/try=3"_qs));
        QVERIFY(list.contains(u"/fullmode=2"_qs));
        QVERIFY(list.contains(u"/testmode"_qs));
    }

    // Each row pairs a reply with what becomes of the remembered password. AUTH_FAILED forgets it.
    // Replies about the PIN or the seat keep it, even on a 503 or when the PIN cannot be used. A
    // rate limit or a body that is no JSON object says nothing about it and gives `unchanged`.
    void pinLookupReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<AdminPasswordEffect>("password");
        using kavnir::standin::scrambleForClient;
        QTest::newRow("found") << 200
                               << json({{u"ok"_qs, true},
                                        {u"pin_enc"_qs, scrambleForClient(u"4821"_qs)},
                                        {u"sunshine_port"_qs, 40000}})
                               << true << u"4821"_qs << QString() << AdminPasswordEffect::keep;
        QTest::newRow("wrong password forgets it")
            << 403
            << json({{u"ok"_qs, false},
                     {u"code"_qs, u"AUTH_FAILED"_qs},
                     {u"msg"_qs, u"암호 오류"_qs}})
            << false << QString() << u"암호 오류"_qs << AdminPasswordEffect::forget;
        QTest::newRow("bad PIN keeps the password and shows the message")
            << 200
            << json({{u"ok"_qs, false},
                     {u"code"_qs, u"PIN_INVALID"_qs},
                     {u"msg"_qs, u"PIN 없음"_qs}})
            << false << QString() << u"PIN 없음"_qs << AdminPasswordEffect::keep;
        QTest::newRow("seat not ready on a 503 keeps it too")
            << 503 << json({{u"ok"_qs, false}, {u"code"_qs, u"SEAT_NOT_READY"_qs}}) << false
            << QString() << u"PIN 조회에 실패했습니다."_qs << AdminPasswordEffect::keep;
        QTest::newRow("other refusal leaves it")
            << 429 << json({{u"ok"_qs, false}, {u"code"_qs, u"RATE_LIMITED"_qs}}) << false
            << QString() << u"PIN 조회에 실패했습니다."_qs << AdminPasswordEffect::unchanged;
        // The reply says ok, yet the unscrambled text is still checked: 4821 passes, while 482 is
        // too short and 48a1 is not all digits.
        QTest::newRow("three digits")
            << 200 << json({{u"ok"_qs, true}, {u"pin_enc"_qs, scrambleForClient(u"482"_qs)}})
            << false << QString() << u"PIN 복호화 결과 오류"_qs << AdminPasswordEffect::keep;
        QTest::newRow("letters") << 200
                                 << json({{u"ok"_qs, true},
                                          {u"pin_enc"_qs, scrambleForClient(u"48a1"_qs)}})
                                 << false << QString() << u"PIN 복호화 결과 오류"_qs
                                 << AdminPasswordEffect::keep;
        // Eight digits with a line break before or after them. A regular expression that ends in
        // `$` also matches just before a final line feed, so a pattern written that way would
        // accept the first of these.
        for (const QString &pin : {u"12345678\n"_qs, u"12345678\r\n"_qs, u"\n12345678"_qs}) {
            // The line breaks are spelled out to keep the row name on one line; the second PIN
            // becomes "PIN 12345678CRLF".
            QTest::addRow(
                "PIN %s",
                qPrintable(QString(pin).replace(u'\n', u"LF"_qs).replace(u'\r', u"CR"_qs)))
                << 200 << json({{u"ok"_qs, true}, {u"pin_enc"_qs, scrambleForClient(pin)}}) << false
                << QString() << u"PIN 복호화 결과 오류"_qs << AdminPasswordEffect::keep;
        }
        // Valid JSON of the wrong shape has a fixed message of its own, unlike text that does not
        // parse at all.
        QTest::newRow("not an object")
            << 200 << QByteArray("[1,2]") << false << QString() << u"서버 응답 형식 오류"_qs
            << AdminPasswordEffect::unchanged;
    }

    void pinLookupReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(QString, pin);
        QFETCH(QString, failure);
        QFETCH(AdminPasswordEffect, password);
        const AdminPinAnswer answer = interpretAdminPinReply(status, body);
        QCOMPARE(answer.found, found);
        QCOMPARE(answer.pin, pin);
        QCOMPARE(answer.failure, failure);
        QCOMPARE(answer.password, password);
        // Ports are compared on success alone, and the one successful row carries base port 40000.
        if (found)
            QCOMPARE(answer.ports, derivePortSet(40000));
    }

    // The stand-in answers each wrong admin password in a row later than the one before,
    // up to a ceiling, so that guessing costs time.
    void standinSlowsRepeatedWrongPasswords()
    {
        using kavnir::standin::StandinAdminPin;
        using std::chrono::milliseconds;
        // The first wrong password costs nothing and the second 250 ms. The values fit a doubling
        // from there: 500 for the third, 4000 for the sixth (250 times 16), which is also the
        // ceiling still in force at the fiftieth.
        QCOMPARE(StandinAdminPin::refusalDelay(1), milliseconds(0));
        QCOMPARE(StandinAdminPin::refusalDelay(2), milliseconds(250));
        QCOMPARE(StandinAdminPin::refusalDelay(3), milliseconds(500));
        QCOMPARE(StandinAdminPin::refusalDelay(6), milliseconds(4000));
        QCOMPARE(StandinAdminPin::refusalDelay(50), milliseconds(4000));
    }

    void unparsableReplyFailsWithTheParsersMessage()
    {
        // The text comes from the JSON parser, so the test asks that there is one and does not fix
        // its wording.
        const AdminPinAnswer answer = interpretAdminPinReply(200, "{oops");
        QVERIFY(!answer.found);
        QVERIFY(!answer.failure.isEmpty());
        QCOMPARE(answer.password, AdminPasswordEffect::unchanged);
    }
};

// A core application is enough here, so the test runs without a display. The .moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAdminTestConsoleRules)
#include "tst_admintestconsolerules.moc"
