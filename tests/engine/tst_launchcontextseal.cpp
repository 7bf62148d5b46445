#include "buildsettings.h"
#include "common/clock.h"
#include "common/launchererror.h"
#include "engine/chacha20poly1305.h"
#include "engine/launchcontextseal.h"
#include "standinlaunchcontext.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kavnir;
using standin::openLaunchContext;

Q_DECLARE_METATYPE(kavnir::ConnectorLaunchOptions)

namespace {

// The key and label that this build seals with, so that the opening side can be given the same
// pair or a slightly altered one.
const QByteArray developmentKey(build::launchContextKey);
const QByteArray developmentLabel(build::launchContextLabel);

// A baseline that passes validation: a new connection, a lower-case owner and mouse speeds inside
// 0 to 20. The refusal rows start from it, so what they change is what causes the refusal.
ConnectorLaunchOptions seatOptions()
{
    ConnectorLaunchOptions options;
    options.targetAddress = u"10.1.2.3"_qs;
    options.pairingPin = u"9876"_qs;
    options.basePort = 38989;
    options.gameMode = 12;
    options.streamEngine = u"gd"_qs;
    options.ownerIdentity = u"kavnir\u2605abc12"_qs;
    options.mouseSpeedAbsolute = 7;
    options.mouseSpeedRelative = 20;
    return options;
}

// Gives the sealed argument, or an empty string if there is not exactly one. Refused options are
// not turned into an empty string: the exception passes through to the caller.
QString sealOf(const ConnectorLaunchOptions &options)
{
    const QStringList arguments = test::waitForTask(buildConnectorArguments(options));
    if (arguments.size() != 1) {
        return {};
    }
    return arguments.first();
}

// Reads the system clock directly and so is not moved by shiftWallClock(), which is what lets a
// shifted seal look old to the opener.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

class TestLaunchContextSeal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aeadMatchesTheRfc8439Vector();
    void plaintextKeepsTheConnectorsKeyOrder();
    void connectorOpensWhatTheLauncherSeals();
    void everySealIsFresh();
    void changingAnyCharacterFailsTheOpen();
    void wrongLabelOrKeyFailsTheOpen();
    void expiredContextIsRefused();
    void refusedOptions_data();
    void refusedOptions();
    void acceptedEdges_data();
    void acceptedEdges();
    void emptyOptionListIsAnArgumentError();
    void tokenLengthLimit();
};

void TestLaunchContextSeal::aeadMatchesTheRfc8439Vector()
{
    // RFC 8439, section 2.8.2.
    const QByteArray plaintext(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.");
    const QByteArray aad = QByteArray::fromHex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray key =
        QByteArray::fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const QByteArray nonce = QByteArray::fromHex("070000004041424344454647");
    const QByteArray ciphertext =
        QByteArray::fromHex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
                            "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
                            "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                            "3ff4def08e4b7a9de576d26586cec64b6116");
    const QByteArray tag = QByteArray::fromHex("1ae10b594f09e26a7e902ecbd0600691");

    // Key and nonce are passed in, so the output is fixed and can be compared with the published
    // vector. The tag is returned apart from the ciphertext.
    const AeadSealed sealed = sealChaCha20Poly1305(key, nonce, aad, plaintext);
    QCOMPARE(sealed.ciphertext.toHex(), ciphertext.toHex());
    QCOMPARE(sealed.tag.toHex(), tag.toHex());
}

void TestLaunchContextSeal::plaintextKeepsTheConnectorsKeyOrder()
{
    const QByteArray json = launchContextPlaintext(
        {u"/try=1"_qs, u"/pincode=\"1\""_qs}, 1767225600123, u"kavnir\u2605abc12"_qs, true, 3, 20);
    // Compares raw bytes because key order matters; a QJsonObject would sort its keys and put args
    // first. Quotes are escaped, while the star stays as three UTF-8 bytes. The literal is split
    // after \x85 because "abc12" consists of hex digits and would be read as part of the escape.
    QCOMPARE(json, QByteArray("{\"v\":1,\"exp\":1767225600123,\"args\":[\"/try=1\","
                              "\"/pincode=\\\"1\\\"\"],\"owner_identity\":\"kavnir\xe2\x98\x85"
                              "abc12\",\"reconnect_owner_check\":true,\"mouse_speed_absolute\":3,"
                              "\"mouse_speed_relative\":20}"));
}

void TestLaunchContextSeal::connectorOpensWhatTheLauncherSeals()
{
    ConnectorLaunchOptions options = seatOptions();
    // Resume and owner check have to be set together, as either one alone is refused.
    options.resume = true;
    options.ownerCheck = true;
    // The times before and after enclose the moment of sealing, so the expiry can be bounded
    // without knowing that moment exactly.
    const qint64 before = wallClockMsecsSinceEpoch();
    const QString argument = sealOf(options);
    const qint64 after = wallClockMsecsSinceEpoch();

    QVERIFY(argument.startsWith(u"--ctx=v1."_qs));
    // Skips the six characters of "--ctx=". What remains is the version, nonce, ciphertext and
    // tag: a 12-byte nonce takes 16 base64 characters and a 16-byte tag takes 22 without padding.
    const QStringList parts = argument.mid(6).split(u'.');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(1).size(), 16);
    QCOMPARE(parts.at(3).size(), 22);

    const auto opening = openLaunchContext(argument, developmentKey, developmentLabel, now());
    // The context has to be checked before it is dereferenced below; on failure the opener's error
    // text is printed.
    QVERIFY2(opening.context, qPrintable(opening.error));
    const standin::OpenedLaunchContext &context = *opening.context;
    QCOMPARE(context.optionList, buildConnectorArgumentList(options));
    QCOMPARE(context.ownerIdentity, options.ownerIdentity);
    QCOMPARE(context.ownerCheck, true);
    QCOMPARE(context.mouseSpeedAbsolute, 7);
    QCOMPARE(context.mouseSpeedRelative, 20);
    // The token lives for 90 seconds from the moment of sealing, measured on the launcher's wall
    // clock.
    QVERIFY(context.expiresAtMs >= before + 90000);
    QVERIFY(context.expiresAtMs <= after + 90000);
    QVERIFY(context.json.startsWith("{\"v\":1,\"exp\":"));
}

void TestLaunchContextSeal::everySealIsFresh()
{
    const QString first = sealOf(seatOptions());
    const QString second = sealOf(seatOptions());
    // An empty first result would differ from a real second one and pass the comparisons below as
    // fresh.
    QVERIFY(!first.isEmpty());
    // Section 1 is the nonce, section 0 being "--ctx=v1". The same options must never give the
    // same nonce twice under one key, as that would break the cipher's secrecy.
    QVERIFY(first.section(u'.', 1, 1) != second.section(u'.', 1, 1));
    QVERIFY(first != second);
}

void TestLaunchContextSeal::changingAnyCharacterFailsTheOpen()
{
    const QString argument = sealOf(seatOptions());
    // Shows that the untouched argument opens, so the failures in the loop come from the changed
    // character alone.
    QVERIFY(openLaunchContext(argument, developmentKey, developmentLabel, now()).context);
    for (qsizetype i = 6; i < argument.size(); ++i) {
        QString tampered = argument;
        // Swapping between two letters that differ only in their low bit also tests
        // the unused bits of a segment's last character.
        const char16_t c = tampered.at(i).unicode();
        // 'A' is paired with 'B' because flipping its low bit gives '@', which is not a base64
        // character. A dot becomes a letter, which joins two segments into one.
        tampered[i] = QChar(c == u'A' ? u'B' : (c == u'.' ? u'A' : (c ^ 1)));
        if (tampered[i] == u'.' || tampered[i] == u'/') {
            tampered[i] = u'Z';
        }
        // The 22 characters of the tag carry 132 bits for its 128, so a change in the last
        // character may touch only spare bits. The opener has to reject those too, or the altered
        // token would still decode to the right tag.
        const auto opening = openLaunchContext(tampered, developmentKey, developmentLabel, now());
        QVERIFY2(!opening.context, qPrintable(u"character %1 changed and still opened"_qs.arg(i)));
    }
}

void TestLaunchContextSeal::wrongLabelOrKeyFailsTheOpen()
{
    const QString argument = sealOf(seatOptions());
    QByteArray otherLabel = developmentLabel;
    // Changes one character and keeps the length. The label must have at least 13 bytes for this
    // index to be valid.
    otherLabel[12] = otherLabel.at(12) == '1' ? '2' : '1';
    QByteArray otherKey = developmentKey;
    otherKey[0] = otherKey.at(0) == 'x' ? 'y' : 'x';
    QVERIFY(!openLaunchContext(argument, developmentKey, otherLabel, now()).context);
    QVERIFY(!openLaunchContext(argument, developmentKey, QByteArray(), now()).context);
    QVERIFY(!openLaunchContext(argument, otherKey, developmentLabel, now()).context);
    // The same argument opens with the right pair, so the refusals above were due to the label or
    // key and not to the token.
    QVERIFY(openLaunchContext(argument, developmentKey, developmentLabel, now()).context);
}

void TestLaunchContextSeal::expiredContextIsRefused()
{
    // Declared before the shift so that its destructor also runs when a failed check returns
    // early.
    test::ScopedTimings restore;
    // The seal is dated 91 seconds back and lives for 90, so it expired one second before now()
    // reads the system time.
    shiftWallClock(std::chrono::milliseconds(-91000));
    const QString argument = sealOf(seatOptions());
    const auto opening = openLaunchContext(argument, developmentKey, developmentLabel, now());
    QVERIFY(!opening.context);
    QCOMPARE(opening.error, u"expired"_qs);
}

void TestLaunchContextSeal::refusedOptions_data()
{
    QTest::addColumn<ConnectorLaunchOptions>("options");
    QTest::addColumn<QString>("message");

    const QString resumeMismatch = u"재연결 모드와 소유자 확인 지시가 일치하지 않습니다."_qs;
    const QString noOwner = u"보호된 재연결 소유자 정보가 없습니다."_qs;
    const QString badOwner = u"보호된 재연결 소유자 정보 형식이 올바르지 않습니다."_qs;
    const QString badOffset = u"중앙 서버 시간 보정값 범위가 올바르지 않습니다."_qs;
    const QString badMouse = u"마우스 속도 정책 범위가 올바르지 않습니다."_qs;

    ConnectorLaunchOptions options = seatOptions();
    options.resume = true;
    QTest::newRow("resume without owner check") << options << resumeMismatch;
    options = seatOptions();
    options.ownerCheck = true;
    options.test = true;
    options.ownerIdentity.clear();
    // A test launch without an owner is otherwise accepted, as acceptedEdges shows, so only the
    // unequal flags cause this refusal.
    QTest::newRow("owner check without resume, even in a test") << options << resumeMismatch;
    options = seatOptions();
    options.ownerIdentity.clear();
    QTest::newRow("empty owner") << options << noOwner;
    options = seatOptions();
    options.ownerIdentity = u"kavnir\u2605Abc12"_qs;
    QTest::newRow("owner not lower-cased") << options << noOwner;
    // Keeps the owner from the row above on purpose. A normal launch reports such an owner as
    // missing, while a test launch may leave it out but reports a malformed one as a format error.
    options.test = true;
    QTest::newRow("test launch, owner not lower-cased") << options << badOwner;
    options = seatOptions();
    // One past the limit on either side; 30000 and -30000 themselves are accepted below.
    options.ownerClockOffsetMs = 30001;
    QTest::newRow("offset +30001") << options << badOffset;
    options.ownerClockOffsetMs = -30001;
    QTest::newRow("offset -30001") << options << badOffset;
    options = seatOptions();
    options.mouseSpeedAbsolute = 21;
    QTest::newRow("absolute mouse 21") << options << badMouse;
    options = seatOptions();
    options.mouseSpeedRelative = -1;
    QTest::newRow("relative mouse -1") << options << badMouse;
    options = seatOptions();
    options.ownerIdentity.clear();
    // Both the owner and the offset are wrong here. Expecting the owner message fixes the order of
    // the checks, and so which message the user sees.
    options.ownerClockOffsetMs = 40000;
    QTest::newRow("owner checked before the offset") << options << noOwner;
}

void TestLaunchContextSeal::refusedOptions()
{
    QFETCH(ConnectorLaunchOptions, options);
    QFETCH(QString, message);
    try {
        test::waitForTask(buildConnectorArguments(options));
        // Reached only if sealing succeeds. Refusal is an exception raised inside the task, which
        // the wait passes on to the handler below.
        QFAIL("the options were sealed");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestLaunchContextSeal::acceptedEdges_data()
{
    QTest::addColumn<ConnectorLaunchOptions>("options");
    ConnectorLaunchOptions options = seatOptions();
    options.ownerClockOffsetMs = 30000;
    QTest::newRow("offset +30000") << options;
    options.ownerClockOffsetMs = -30000;
    QTest::newRow("offset -30000") << options;
    options = seatOptions();
    options.mouseSpeedAbsolute = 20;
    options.mouseSpeedRelative = 0;
    QTest::newRow("mouse 20 and 0") << options;
    options = seatOptions();
    options.test = true;
    options.ownerIdentity.clear();
    QTest::newRow("test launch without owner") << options;
}

void TestLaunchContextSeal::acceptedEdges()
{
    QFETCH(ConnectorLaunchOptions, options);
    const auto opening =
        openLaunchContext(sealOf(options), developmentKey, developmentLabel, now());
    QVERIFY2(opening.context, qPrintable(opening.error));
    QCOMPARE(opening.context->ownerIdentity, options.ownerIdentity);
    const QJsonObject object = QJsonDocument::fromJson(opening.context->json).object();
    // The key stays in the JSON as a string even for a test launch without an owner. A missing key
    // would read as undefined and fail here.
    QVERIFY(object.value(u"owner_identity"_qs).isString());
}

void TestLaunchContextSeal::emptyOptionListIsAnArgumentError()
{
    try {
        // An empty list is a mistake by the caller, so it raises the argument error naming the
        // parameter, not the StateError used for options that are refused.
        test::waitForTask(sealLaunchContext({}, 0, 0, QString(), false));
        QFAIL("an empty option list was sealed");
    } catch (const InvalidArgumentError &error) {
        QCOMPARE(error.argument(), u"originalArgs"_qs);
        QCOMPARE(error.message(), u"접속 인수가 없습니다."_qs);
    }
}

void TestLaunchContextSeal::tokenLengthLimit()
{
    // Pad one option so that the JSON text is exactly the wanted size; the expiry always
    // has 13 digits in this century, so a sample expiry measures it exactly.
    const auto optionsOfJsonSize = [](qsizetype size) {
        // Measures the JSON with one empty option, then fills that option. An 'x' needs no
        // escaping, so each one adds exactly one byte.
        const QStringList probe{QString()};
        const qsizetype base =
            launchContextPlaintext(probe, 1767225600123, QString(), false, 0, 0).size();
        return QStringList{QString(size - base, u'x')};
    };
    const QStringList largest = optionsOfJsonSize(18399);
    const QString argument = test::waitForTask(sealLaunchContext(largest, 0, 0, QString(), false));
    // 18399 bytes are 6133 groups of three, which give 24532 base64 characters. The version adds
    // 2, the dots 3, the nonce 16 and the tag 22, making 24575.
    QCOMPARE(argument.size() - 6, 24575);
    const auto opening = openLaunchContext(argument, developmentKey, developmentLabel, now());
    QVERIFY2(opening.context, qPrintable(opening.error));
    QCOMPARE(opening.context->json.size(), 18399);

    try {
        // One more byte starts a new base64 group and costs two characters, so the token would be
        // 24577 long and is refused.
        test::waitForTask(sealLaunchContext(optionsOfJsonSize(18400), 0, 0, QString(), false));
        QFAIL("an over-long token was given");
    } catch (const StateError &error) {
        QCOMPARE(error.message(), u"암호화된 접속 정보가 허용 길이를 초과했습니다."_qs);
    }
}

QTEST_GUILESS_MAIN(TestLaunchContextSeal)
#include "tst_launchcontextseal.moc"
