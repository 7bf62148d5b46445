/*
 * Checks the functions that turn loosely typed values, such as numbers or text in a QVariant, into
 * the integers, ports, modes and owner strings used for a launch. A _data function fills a table,
 * and Qt Test calls the function of the same name once per row, where QFETCH reads the columns by
 * name. The class holds no state, so rows and tests do not depend on their order. Port sets and
 * owner identities are built by one function and then passed to the matching checker, so builder
 * and checker have to agree.
 */
#include "common/launchererror.h"
#include "engine/engineportset.h"
#include "engine/launchvaluenormalizers.h"
#include "engine/reconnectowneridentity.h"

#include <QTest>

#include <cmath>

using namespace kavnir;

using OptionalInt = std::optional<qint64>;
using OptionalPortSet = std::optional<EnginePortSet>;
// addColumn and QFETCH identify a column by its meta-type, so the types that Qt does not know
// itself are declared here. The aliases give the optional types one plain name for the
// declaration, the column and the fetch.
Q_DECLARE_METATYPE(OptionalInt)
Q_DECLARE_METATYPE(OptionalPortSet)
Q_DECLARE_METATYPE(kavnir::EnginePortSet)

class TestLaunchValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looseInt_data();
    void looseInt();
    void portNumber_data();
    void portNumber();
    void streamPreset_data();
    void streamPreset();
    void gameMode_data();
    void gameMode();
    void streamEngine_data();
    void streamEngine();
    void basePort_data();
    void basePort();
    void portSetValidity_data();
    void portSetValidity();
    void defaultPortSetIsDerivedFrom38989();
    void ownerIdentity_data();
    void ownerIdentity();
    void ownerIdentityOverLongFails();
    void canonicalOwnerIdentity_data();
    void canonicalOwnerIdentity();
};

void TestLaunchValues::looseInt_data()
{
    // An empty OptionalInt means that the value is refused. It differs from OptionalInt(0), so a
    // refused value cannot be mistaken for a real zero.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<OptionalInt>("expected");
    QTest::newRow("int") << QVariant(42) << OptionalInt(42);
    QTest::newRow("negative long long") << QVariant(qint64(-7)) << OptionalInt(-7);
    QTest::newRow("whole double") << QVariant(38989.0) << OptionalInt(38989);
    // A double counts when it is whole, as 38989.0 is. 1.5 is refused, not rounded to 1 or 2.
    QTest::newRow("fractional double") << QVariant(1.5) << OptionalInt();
    // Infinity, NaN and 1e300 have no qint64 value, and casting them would be undefined behaviour
    // in C++, so the range has to be checked before the conversion.
    QTest::newRow("infinite double") << QVariant(INFINITY) << OptionalInt();
    QTest::newRow("nan") << QVariant(NAN) << OptionalInt();
    QTest::newRow("huge double") << QVariant(1e300) << OptionalInt();
    QTest::newRow("padded text") << QVariant(u"  123 "_qs) << OptionalInt(123);
    QTest::newRow("signed text") << QVariant(u"-12"_qs) << OptionalInt(-12);
    QTest::newRow("plus text") << QVariant(u"+12"_qs) << OptionalInt(12);
    // Hexadecimal text: 0x1F is 1 * 16 + 15 = 31. In the next row the sign stands before the
    // prefix and the case is mixed: FF is 255, negated to -255.
    QTest::newRow("hex text") << QVariant(u"0x1F"_qs) << OptionalInt(31);
    QTest::newRow("upper hex text") << QVariant(u"-0XfF"_qs) << OptionalInt(-255);
    // 0xC0000005 is above the largest 32-bit signed number. It has to stay positive as 3221225477
    // and not wrap to -1073741819.
    QTest::newRow("access violation hex")
        << QVariant(u"0xC0000005"_qs) << OptionalInt(3221225477LL);
    // Text is held to a stricter rule than a double: 12.0 as a number would pass as whole, but the
    // text with a point is refused.
    QTest::newRow("decimal text with point") << QVariant(u"12.0"_qs) << OptionalInt();
    QTest::newRow("bare prefix") << QVariant(u"0x"_qs) << OptionalInt();
    // White space is dropped at the ends only. Joining the digits here would turn two numbers into
    // 12.
    QTest::newRow("inner space") << QVariant(u"1 2"_qs) << OptionalInt();
    QTest::newRow("empty text") << QVariant(QString()) << OptionalInt();
    // The largest qint64 is 9223372036854775807. Text beyond it gives no value, neither a wrapped
    // nor a clamped one.
    QTest::newRow("beyond 64 bits") << QVariant(u"99999999999999999999"_qs) << OptionalInt();
    // QVariant itself would convert true to 1, so the type has to be looked at before any
    // conversion.
    QTest::newRow("bool") << QVariant(true) << OptionalInt();
    QTest::newRow("absent") << QVariant() << OptionalInt();
}

void TestLaunchValues::looseInt()
{
    QFETCH(QVariant, value);
    QFETCH(OptionalInt, expected);
    QCOMPARE(looseIntOrNull(value), expected);
}

void TestLaunchValues::portNumber_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected"); // 0 for none
    // The accepted range is 1024 to 65535 with both ends included; the rows sit on each bound and
    // one step outside it.
    QTest::newRow("lowest") << QVariant(1024) << 1024;
    QTest::newRow("below") << QVariant(1023) << 0;
    QTest::newRow("highest text") << QVariant(u"65535"_qs) << 65535;
    QTest::newRow("above") << QVariant(65536) << 0;
    // 9 * 4096 + 8 * 256 + 4 * 16 + 9 = 38985, so ports take the same hexadecimal text as
    // looseIntOrNull.
    QTest::newRow("hex") << QVariant(u"0x9849"_qs) << 38985;
    QTest::newRow("garbage") << QVariant(u"port"_qs) << 0;
}

void TestLaunchValues::portNumber()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    // 0 can stand for "no port" because it lies below 1024 and so is never a valid result.
    QCOMPARE(parsePortNumber(value).value_or(0), expected);
}

void TestLaunchValues::streamPreset_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << QVariant(1) << 1;
    QTest::newRow("13") << QVariant(13) << 13;
    // 1 to 13 pass unchanged. Anything else gives the default 7 and not the nearest bound: 14
    // becomes 7, not 13.
    QTest::newRow("0") << QVariant(0) << 7;
    QTest::newRow("14") << QVariant(14) << 7;
    QTest::newRow("text 3") << QVariant(u" 3 "_qs) << 3;
    QTest::newRow("non-numeric") << QVariant(u"high"_qs) << 7;
    QTest::newRow("fractional") << QVariant(2.5) << 7;
    QTest::newRow("absent") << QVariant() << 7;
}

void TestLaunchValues::streamPreset()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(normalizeStreamPreset(value), expected);
}

void TestLaunchValues::gameMode_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    // The accepted modes are a set with gaps, not a range: 14 and 20 lie between accepted numbers
    // and still fall back to 11. A plain check for 10 to 22 would let them through.
    for (int mode : {10, 11, 12, 13, 21, 22}) {
        // addRow formats the row name from the number, which newRow cannot do.
        QTest::addRow("%d", mode) << QVariant(mode) << mode;
    }
    QTest::newRow("text 21") << QVariant(u"21"_qs) << 21;
    QTest::newRow("whole double") << QVariant(12.0) << 12;
    QTest::newRow("14") << QVariant(14) << 11;
    QTest::newRow("20") << QVariant(20) << 11;
    QTest::newRow("absent") << QVariant() << 11;
}

void TestLaunchValues::gameMode()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(normalizeGameMode(value), expected);
}

void TestLaunchValues::streamEngine_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("gd") << QVariant(u"gd"_qs) << u"gd"_qs;
    QTest::newRow("padded gd") << QVariant(u" gd\t"_qs) << u"gd"_qs;
    // The value is trimmed but its case is kept, so GD is not gd and falls back to legacy. The
    // longer gdx shows that a matching start is not enough.
    QTest::newRow("upper GD") << QVariant(u" GD "_qs) << u"legacy"_qs;
    QTest::newRow("legacy") << QVariant(u"legacy"_qs) << u"legacy"_qs;
    QTest::newRow("other") << QVariant(u"gdx"_qs) << u"legacy"_qs;
    QTest::newRow("absent") << QVariant() << u"legacy"_qs;
}

void TestLaunchValues::streamEngine()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(normalizeStreamEngine(value), expected);
}

void TestLaunchValues::basePort_data()
{
    QTest::addColumn<QVariant>("base");
    QTest::addColumn<OptionalPortSet>("expected");
    // The six ports are the base plus -5, 0, 21, 9, 10 and 11, in the member order of
    // EnginePortSet. The first three are TCP ports and the last three UDP ports, so a changed
    // member order would silently mix up these rows.
    QTest::newRow("default base") << QVariant(38989)
                                  << OptionalPortSet(
                                         EnginePortSet{38984, 38989, 39010, 38998, 38999, 39000});
    // The offsets narrow the usable bases: 1029 - 5 = 1024 is the lowest port allowed and 65514 +
    // 21 = 65535 the highest. One step further, 1028 and 65515 give no set at all.
    QTest::newRow("lowest base 1029")
        << QVariant(1029) << OptionalPortSet(EnginePortSet{1024, 1029, 1050, 1038, 1039, 1040});
    QTest::newRow("highest base 65514")
        << QVariant(u"65514"_qs)
        << OptionalPortSet(EnginePortSet{65509, 65514, 65535, 65523, 65524, 65525});
    QTest::newRow("1028") << QVariant(1028) << OptionalPortSet();
    QTest::newRow("65515") << QVariant(65515) << OptionalPortSet();
    // These three bases would put a UDP port on 47991, which is refused: 47980 + 11, 47981 + 10
    // and 47982 + 9. With 47979 the highest UDP port is 47990, so that base passes again.
    QTest::newRow("47980") << QVariant(47980) << OptionalPortSet();
    QTest::newRow("47981") << QVariant(47981) << OptionalPortSet();
    QTest::newRow("47982") << QVariant(47982) << OptionalPortSet();
    QTest::newRow("47979 is fine")
        << QVariant(47979)
        << OptionalPortSet(EnginePortSet{47974, 47979, 48000, 47988, 47989, 47990});
    QTest::newRow("not a number") << QVariant(u"x"_qs) << OptionalPortSet();
}

void TestLaunchValues::basePort()
{
    QFETCH(QVariant, base);
    QFETCH(OptionalPortSet, expected);
    QCOMPARE(portSetFromBase(base), expected);
    // The set is read only when the row expects one. It also has to pass isValidPortSet, which
    // ties the derivation to the validity rules.
    if (expected) {
        QVERIFY(isValidPortSet(*expected));
    }
}

void TestLaunchValues::portSetValidity_data()
{
    QTest::addColumn<EnginePortSet>("set");
    QTest::addColumn<bool>("valid");
    QTest::newRow("derived") << derivePortSet(40000) << true;
    // Two ports of the same protocol must differ.
    QTest::newRow("tcp ports equal")
        << EnginePortSet{40000, 40000, 40021, 40009, 40010, 40011} << false;
    QTest::newRow("udp ports equal")
        << EnginePortSet{39995, 40000, 40021, 40009, 40009, 40011} << false;
    // TCP and UDP ports are counted apart, so 40009 and 40010 may each appear once on either side.
    QTest::newRow("tcp may equal udp")
        << EnginePortSet{40009, 40000, 40010, 40009, 40010, 40011} << true;
    QTest::newRow("control 47991")
        << EnginePortSet{39995, 40000, 40021, 40009, 47991, 40011} << false;
    QTest::newRow("video 47991") << EnginePortSet{39995, 40000, 40021, 47991, 40010, 40011}
                                 << false;
    // 47991 is barred for the UDP ports alone; as a TCP port it passes.
    QTest::newRow("tcp 47991 is fine")
        << EnginePortSet{47991, 40000, 40021, 40009, 40010, 40011} << true;
    QTest::newRow("https below range")
        << EnginePortSet{1023, 40000, 40021, 40009, 40010, 40011} << false;
    QTest::newRow("audio above range")
        << EnginePortSet{39995, 40000, 40021, 40009, 40010, 65536} << false;
}

void TestLaunchValues::portSetValidity()
{
    QFETCH(EnginePortSet, set);
    QFETCH(bool, valid);
    QCOMPARE(isValidPortSet(set), valid);
}

void TestLaunchValues::defaultPortSetIsDerivedFrom38989()
{
    // The numbers are written out instead of calling derivePortSet, so a change to the default
    // base or to an offset shows here.
    const EnginePortSet expected{38984, 38989, 39010, 38998, 38999, 39000};
    QCOMPARE(defaultEnginePortSet(), expected);
}

void TestLaunchValues::ownerIdentity_data()
{
    QTest::addColumn<QString>("ownerNamespace");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("expected"); // empty: the format error
    // Both parts are lower-cased and joined by the star U+2605; the white space around the member
    // is dropped.
    QTest::newRow("trimmed and lower-cased")
        << u"kavnir"_qs << u" Abc12 "_qs << u"kavnir\u2605abc12"_qs;
    QTest::newRow("punctuation kept")
        << u"KAVNIR"_qs << u"a.b-c_D!~"_qs << u"kavnir\u2605a.b-c_d!~"_qs;
    QTest::newRow("inner space") << u"kavnir"_qs << u"ab c"_qs << QString();
    QTest::newRow("hangul") << u"kavnir"_qs << u"회원"_qs << QString();
    // The star separates the parts. Inside a part it would give an identity that splits in three,
    // which isCanonicalOwnerIdentity refuses.
    QTest::newRow("star inside") << u"kavnir"_qs << u"a\u2605b"_qs << QString();
    QTest::newRow("empty member") << u"kavnir"_qs << u"   "_qs << QString();
    QTest::newRow("empty namespace") << QString() << u"abc"_qs << QString();
    QTest::newRow("control character") << u"kavnir"_qs << u"a\u0007b"_qs << QString();
}

void TestLaunchValues::ownerIdentity()
{
    QFETCH(QString, ownerNamespace);
    QFETCH(QString, member);
    QFETCH(QString, expected);
    if (expected.isEmpty()) {
        // A refusal is an exception, not an empty result. QFAIL returns from the test, so a call
        // that does not throw cannot pass.
        try {
            buildReconnectOwnerIdentity(ownerNamespace, member);
            QFAIL("a bad part was accepted");
        } catch (const FormatError &error) {
            // The length error is a FormatError too, so only the message tells which check refused
            // the parts.
            QCOMPARE(error.message(), u"재연결 소유자 식별값 형식 오류"_qs);
        }
        return;
    }
    QCOMPARE(buildReconnectOwnerIdentity(ownerNamespace, member), expected);
    // What the builder returns has to count as canonical, or an identity made here would be
    // refused when it is checked later.
    QVERIFY(isCanonicalOwnerIdentity(expected));
}

void TestLaunchValues::ownerIdentityOverLongFails()
{
    // "kavnir" (6) + the star (3 bytes in UTF-8) + the member: 503 fits, 504 does not.
    QCOMPARE(buildReconnectOwnerIdentity(u"kavnir"_qs, QString(503, u'a')).toUtf8().size(), 512);
    // One more character gives 6 + 3 + 504 = 513 bytes. The limit counts UTF-8 bytes, not
    // characters: the star is one character but three bytes.
    try {
        buildReconnectOwnerIdentity(u"kavnir"_qs, QString(504, u'a'));
        QFAIL("an identity over 512 bytes was accepted");
    } catch (const FormatError &error) {
        QCOMPARE(error.message(), u"재연결 소유자 식별값 길이 초과"_qs);
    }
}

void TestLaunchValues::canonicalOwnerIdentity_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("canonical");
    QTest::newRow("canonical") << u"kavnir\u2605abc12"_qs << true;
    // The checker does not repair its input: text that the builder would have lower-cased or
    // trimmed is refused as it stands.
    QTest::newRow("not lower-cased") << u"kavnir\u2605Abc12"_qs << false;
    // Exactly two parts are needed, and neither may be empty.
    QTest::newRow("three parts") << u"kavnir\u2605a\u2605b"_qs << false;
    QTest::newRow("one part") << u"kavnir"_qs << false;
    QTest::newRow("padded") << u"kavnir\u2605abc "_qs << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("empty member") << u"kavnir\u2605"_qs << false;
}

void TestLaunchValues::canonicalOwnerIdentity()
{
    QFETCH(QString, identity);
    QFETCH(bool, canonical);
    QCOMPARE(isCanonicalOwnerIdentity(identity), canonical);
}

// Makes the main function, with a QCoreApplication and no GUI. The .moc file has to be included
// after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestLaunchValues)
#include "tst_launchvalues.moc"
