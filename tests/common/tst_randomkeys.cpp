/*
 * Checks the text form of random keys and tokens. The encoder is compared with fixed bytes, while
 * generated values can be checked just for shape and for not repeating.
 */
#include "common/randomkeys.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestRandomKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void base64UrlHasNoPaddingOrStandardSymbols_data();
    void base64UrlHasNoPaddingOrStandardSymbols();
    void eventKeysAreFreshAnd32UrlSafeCharacters();
    void ownerTokensAre64LowerHexCharacters();
};

void TestRandomKeys::base64UrlHasNoPaddingOrStandardSymbols_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray() << QString();
    // 0xfb is 11111011, which splits into 111110 and 110000 after zero bits are added. These are
    // 62 and 48, written as - and w; standard Base64 would give +w==.
    QTest::newRow("one byte, two pads dropped") << QByteArray("\xfb", 1) << u"-w"_qs;
    // The sixteen bits make 63, 63 and 56, so both underscores and the 4 come from data and one =
    // is dropped.
    QTest::newRow("two bytes, one pad dropped") << QByteArray("\xff\xfe", 2) << u"__4"_qs;
    QTest::newRow("three bytes, no pad") << QByteArray("\xfb\xff\xbf", 3) << u"-_-_"_qs;
}

void TestRandomKeys::base64UrlHasNoPaddingOrStandardSymbols()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(kavnir::encodeBase64UrlNoPad(bytes), expected);
}

void TestRandomKeys::eventKeysAreFreshAnd32UrlSafeCharacters()
{
    static const QRegularExpression shape(u"^[A-Za-z0-9_-]{32}$"_qs);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString key = kavnir::newEventKey();
        QVERIFY2(shape.match(key).hasMatch(), qPrintable(key));
        seen.insert(key);
    }
    // The set drops duplicates, so a single repeated key would leave fewer than 200 entries.
    QCOMPARE(seen.size(), 200);
}

void TestRandomKeys::ownerTokensAre64LowerHexCharacters()
{
    static const QRegularExpression shape(u"^[0-9a-f]{64}$"_qs);
    const QString a = kavnir::newOwnerToken();
    const QString b = kavnir::newOwnerToken();
    QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != b);
}

QTEST_GUILESS_MAIN(TestRandomKeys)
#include "tst_randomkeys.moc"
