/*
 * Tests how scrambled values are turned back into text, for two separate forms. For server values,
 * serverScramble builds the input and unscrambleServerValue must give back the plain text, or an
 * empty string when the input is unreadable. For local values, scrambleLocalValue is read back,
 * and the older XOR form from olderLocalForm is fed to readLocalValue, whose olderForm flag must
 * tell the two apart. The last test goes through the launcher settings, where reading an older
 * value replaces it with a protected one.
 */
#include "buildsettings.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"

#include <QTest>

using namespace kavnir;

namespace {

// The server's side of the scrambling, written out independently of the code under test.
QByteArray serverScramble(const QByteArray &plain)
{
    const QByteArray key(build::serverScrambleKey);
    QByteArray out = plain;
    // The key repeats: with 30 key characters, the byte at index 30 meets key[0] again. XOR undoes
    // itself, so the same loop would also unscramble.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

QString olderLocalForm(const QByteArray &plain)
{
    QByteArray out = plain;
    for (char &byte : out)
        byte = char(byte ^ build::localScrambleByte);
    return QString::fromLatin1(out.toBase64());
}

} // namespace

class TestValueScramblers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverKeyIsThirtyCharacters() { QCOMPARE(qstrlen(build::serverScrambleKey), 30u); }

    void handComputedServerVector()
    {
        // The development key starts with 'd', 'e', 'v': '1'^'d' = 0x55, '2'^'e' = 0x57,
        // '3'^'v' = 0x45, so "123" arrives as the base64 of 55 57 45, "VVdF".
        QCOMPARE(QByteArray(build::serverScrambleKey).left(3), QByteArray("dev"));
        QCOMPARE(unscrambleServerValue(u"VVdF"_qs), u"123"_qs);
    }

    void serverValueRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("one character") << QByteArray("7");
        QTest::newRow("pin") << QByteArray("482193");
        // 42 characters against a key of 30: the '4' at index 30 is XORed with key[0], 'd', and
        // the last twelve characters use key[0] to key[11].
        QTest::newRow("longer than the key, so the key wraps")
            << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDEF");
        QTest::newRow("bytes that give + and / in base64") << QByteArray("\xfb\xff\xfe\x3e\x3f", 5);
    }

    void serverValueRoundTrips()
    {
        QFETCH(QByteArray, plain);
        const QByteArray scrambled = serverScramble(plain);
        // The same bytes are tried in two base64 spellings. For "7", 0x37 ^ 0x64 is 0x53, which is
        // "Uw==" in the first and "Uw" in the second, and both must read alike.
        const QString standardPadded = QString::fromLatin1(scrambled.toBase64());
        const QString urlUnpadded = QString::fromLatin1(
            scrambled.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString expected = QString::fromLatin1(plain);
        QCOMPARE(unscrambleServerValue(standardPadded), expected);
        QCOMPARE(unscrambleServerValue(urlUnpadded), expected);
    }

    void serverBytesAboveAsciiStayLatin1()
    {
        const QByteArray plain("\xe9\x80\xff", 3);
        const QString scrambled = QString::fromLatin1(serverScramble(plain).toBase64());
        // Latin-1 maps a byte to the code point of the same number, so three bytes give three
        // characters; as UTF-8 these bytes would not be valid.
        QCOMPARE(unscrambleServerValue(scrambled), u"\u00e9\u0080\u00ff"_qs);
    }

    void serverUnreadableIsEmpty_data()
    {
        QTest::addColumn<QString>("scrambled");
        QTest::newRow("empty") << QString();
        QTest::newRow("not base64") << u"%%%%"_qs;
        // The first four characters alone decode to "123", but the fifth carries only 6 bits, too
        // few for a byte. The whole value must be refused, not cut down to its readable part.
        QTest::newRow("impossible length") << u"VVdFV"_qs;
        QTest::newRow("non-Latin-1 text") << u"VVdF가"_qs;
    }

    void serverUnreadableIsEmpty()
    {
        QFETCH(QString, scrambled);
        QCOMPARE(unscrambleServerValue(scrambled), QString());
    }

    void localRoundTrips_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("one character") << u"x"_qs;
        QTest::newRow("password") << u"demo5678"_qs;
        QTest::newRow("Korean") << u"비밀번호"_qs;
    }

    void localRoundTrips()
    {
        QFETCH(QString, plain);
        const QString stored = scrambleLocalValue(plain);
        QVERIFY(!stored.isEmpty());
        QVERIFY(stored.length() % 4 == 0); // standard base64 with padding
        const LocalValueRead read = readLocalValue(stored);
        QCOMPARE(read.value, plain);
        QVERIFY(!read.olderForm);
        QCOMPARE(unscrambleLocalValue(stored), plain);
    }

    void emptyStaysEmpty()
    {
        QCOMPARE(scrambleLocalValue(QString()), QString());
        QCOMPARE(unscrambleLocalValue(QString()), QString());
    }

    void olderFormIsStillRead_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password") << QByteArray("demo5678") << u"demo5678"_qs;
        // The older form is read byte by byte as Latin-1: 0xE9 alone is no valid UTF-8, yet it
        // must come back as U+00E9.
        QTest::newRow("byte above 127") << QByteArray("ab\xe9", 3) << u"ab\u00e9"_qs;
    }

    void olderFormIsStillRead()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QString, expected);
        const LocalValueRead read = readLocalValue(olderLocalForm(plain));
        QCOMPARE(read.value, expected);
        QVERIFY(read.olderForm);
    }

    void damagedProtectedValueReadsEmpty()
    {
        // A protected value that no longer unprotects (another user's, or damaged) must
        // not be decoded the older way: that garbage would go out as a password.
        QByteArray blob = QByteArray::fromBase64(scrambleLocalValue(u"demo5678"_qs).toLatin1());
        // XOR with 1 changes the byte whatever it was, while the length and the bytes before it
        // stay the same, so only the very end of the protected value is damaged.
        blob[blob.size() - 1] = char(blob.back() ^ 0x01);
        const LocalValueRead read = readLocalValue(QString::fromLatin1(blob.toBase64()));
        QCOMPARE(read.value, QString());
        QVERIFY(!read.olderForm);
    }

    void notBase64ReadsEmpty() { QCOMPARE(unscrambleLocalValue(u"edited by hand!"_qs), QString()); }

    void olderFormIsStoredAgainProtected()
    {
        const QString name = u"lastLoginPw"_qs;
        QVERIFY(writeLauncherSetting(name, olderLocalForm("demo5678")));
        QCOMPARE(readProtectedLauncherSetting(name), u"demo5678"_qs);
        // The raw stored text is needed here, because the value read above would be the same
        // whether or not it was stored again.
        const QString restored = readLauncherSetting(name);
        QVERIFY(restored != olderLocalForm("demo5678"));
        const LocalValueRead read = readLocalValue(restored);
        QCOMPARE(read.value, u"demo5678"_qs);
        QVERIFY(!read.olderForm);
        QCOMPARE(readProtectedLauncherSetting(name), u"demo5678"_qs);
    }
};

QTEST_GUILESS_MAIN(TestValueScramblers)
#include "tst_valuescramblers.moc"
