/*
 * Drives a JSON writer call by call and compares its UTF-8 output byte for byte. The caller opens
 * and closes containers and writes a key just before its value; commas and colons are left to the
 * writer, which has to place them from the order of the calls. Strings are also read back through
 * QJsonDocument, so an escape must be valid JSON as well as spelled as expected.
 */
#include "common/orderedjsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using kavnir::OrderedJsonWriter;

class TestOrderedJsonWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysKeepTheirWrittenOrder();
    void stringsAreEscaped_data();
    void stringsAreEscaped();
    void nestedContainersGetCommasOnlyBetweenMembers();
};

void TestOrderedJsonWriter::keysKeepTheirWrittenOrder()
{
    OrderedJsonWriter json;
    json.beginObject();
    json.writeKey(u"z");
    json.writeInteger(-3);
    json.writeKey(u"a");
    json.writeBool(false);
    json.writeKey(u"m");
    json.writeNull();
    json.endObject();
    QCOMPARE(json.utf8(), QByteArray(R"({"z":-3,"a":false,"m":null})"));
}

void TestOrderedJsonWriter::stringsAreEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("quote and backslash") << u"a\"b\\c"_qs << QByteArray(R"("a\"b\\c")");
    QTest::newRow("named controls") << u"\b\f\n\r\t"_qs << QByteArray(R"("\b\f\n\r\t")");
    QTest::newRow("other controls")
        << QString(QChar(0x01)) + QChar(0x1f) << QByteArray(R"("\u0001\u001f")");
    QTest::newRow("slash kept") << u"a/b"_qs << QByteArray(R"("a/b")");
    // Text outside ASCII is written as it is: three characters of three bytes each stand between
    // the quotes.
    QTest::newRow("hangul and star as UTF-8")
        << u"회원\u2605"_qs << QByteArray("\"\xed\x9a\x8c\xec\x9b\x90\xe2\x98\x85\"");
}

void TestOrderedJsonWriter::stringsAreEscaped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    OrderedJsonWriter json;
    json.writeString(text);
    QCOMPARE(json.utf8(), expected);
    // Whatever is written must read back as the same text.
    const QByteArray wrapped = '[' + json.utf8() + ']';
    // The brackets are needed because QJsonDocument holds an array or an object at the top, not a
    // lone string.
    QCOMPARE(QJsonDocument::fromJson(wrapped).array().at(0).toString(), text);
}

void TestOrderedJsonWriter::nestedContainersGetCommasOnlyBetweenMembers()
{
    OrderedJsonWriter json;
    json.beginObject();
    json.writeKey(u"empty");
    json.beginArray();
    json.endArray();
    json.writeKey(u"list");
    json.beginArray();
    json.writeString(u"x");
    // The object needs a comma before it but none before its first key, and the 2 after it needs
    // one again, so the outer array's state must outlast the inner object.
    json.beginObject();
    json.writeKey(u"k");
    json.writeInteger(1);
    json.endObject();
    json.writeInteger(2);
    json.endArray();
    json.writeKey(u"inner");
    json.beginObject();
    json.endObject();
    json.endObject();
    QCOMPARE(json.utf8(), QByteArray(R"({"empty":[],"list":["x",{"k":1},2],"inner":{}})"));
}

QTEST_GUILESS_MAIN(TestOrderedJsonWriter)
#include "tst_orderedjsonwriter.moc"
