/*
 * Checks that AnchoredPattern accepts a text only when the pattern covers all of it, from the
 * first character to the last. The data rows add line breaks and stray characters to valid texts;
 * the other tests check that capture groups and pattern options survive the anchoring.
 */
#include "common/anchoredpattern.h"

#include <QTest>

using namespace kavnir;

class TstAnchoredPattern : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeTextOnly_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        const QString commandId = u"[a-z0-9-]{8,64}"_qs;
        // Eight characters, the shortest length the shape allows. One more character still fits
        // the length limit, so the rows that add one can fail only because of that character.
        const QString id = u"cm-000zb"_qs;
        QTest::newRow("valid") << commandId << id << true;
        // In a regular expression a plain $ also matches before a final line feed, so anchoring
        // with it would accept this text.
        QTest::newRow("valid + LF") << commandId << id + u'\n' << false;
        QTest::newRow("valid + CR LF") << commandId << id + u"\r\n"_qs << false;
        QTest::newRow("LF + valid") << commandId << u'\n' + id << false;
        QTest::newRow("valid + LF + valid") << commandId << id + u'\n' + id << false;
        // One character over the limit of 64.
        QTest::newRow("longer than the shape") << commandId << QString(65, u'a') << false;
        QTest::newRow("a prefix of the text") << commandId << id + u'_' << false;
        QTest::newRow("empty") << commandId << QString() << false;

        const QString pin = u"[0-9]{4,64}"_qs;
        QTest::newRow("PIN") << pin << u"12345678"_qs << true;
        QTest::newRow("PIN + LF") << pin << u"12345678\n"_qs << false;
        QTest::newRow("PIN + CR LF") << pin << u"12345678\r\n"_qs << false;
        QTest::newRow("LF + PIN") << pin << u"\n12345678"_qs << false;

        // Alternatives stay inside the anchors: neither side may match a part alone.
        const QString either = u"ab|cd"_qs;
        QTest::newRow("first alternative") << either << u"ab"_qs << true;
        // Without a group around the alternatives, ^ab|cd$ would accept abcd through its left side
        // and xcd through its right.
        QTest::newRow("first alternative with more") << either << u"abcd"_qs << false;
        QTest::newRow("second alternative after more") << either << u"xcd"_qs << false;
    }

    void wholeTextOnly()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        const AnchoredPattern shape(pattern);
        QCOMPARE(shape.matches(text), matches);
        QCOMPARE(shape.match(text).hasMatch(), matches);
    }

    void capturesTheGroups()
    {
        // The numbers count the pattern's own groups, so the anchoring must not add a capturing
        // group in front.
        const AnchoredPattern version(u"v([0-9]{2})([a-z]?)"_qs);
        const QRegularExpressionMatch match = version.match(u"v26c"_qs);
        QVERIFY(match.hasMatch());
        QCOMPARE(match.captured(1), u"26"_qs);
        QCOMPARE(match.captured(2), u"c"_qs);
        QVERIFY(!version.match(u"v26c\n"_qs).hasMatch());
    }

    void keepsTheOptions()
    {
        const AnchoredPattern upper(u"[a-z]+"_qs, QRegularExpression::CaseInsensitiveOption);
        QVERIFY(upper.matches(u"ABC"_qs));
        QVERIFY(!upper.matches(u"ABC\n"_qs));
    }
};

QTEST_GUILESS_MAIN(TstAnchoredPattern)
#include "tst_anchoredpattern.moc"
