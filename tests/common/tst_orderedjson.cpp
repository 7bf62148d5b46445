/*
 * Checks the JSON text that an insertion-ordered object produces: member order, replacement under
 * an existing key, and values that survive Qt's own parser. The first two tests compare exact
 * bytes, because a parsed QJsonObject sorts its keys and would hide a wrong order. The data-driven
 * test compares parsed values instead, so it does not depend on how a number or an escape is
 * spelled.
 */
#include "common/orderedjson.h"

#include <QJsonDocument>
#include <QTest>

using namespace kavnir;

class TstOrderedJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsInsertionOrder()
    {
        OrderedJsonObject object;
        object.insert(u"v"_qs, 1).insert(u"state"_qs, u"parked"_qs).insert(u"a"_qs, true);
        QCOMPARE(object.toJson(), QByteArray(R"({"v":1,"state":"parked","a":true})"));
    }

    void replacingAValueKeepsItsPlace()
    {
        OrderedJsonObject object;
        // The second z changes the value in the slot z already has, so three inserts give two
        // members and z stays ahead of a.
        object.insert(u"z"_qs, 1).insert(u"a"_qs, 2).insert(u"z"_qs, 3);
        QCOMPARE(object.size(), 2);
        QCOMPARE(object.toJson(), QByteArray(R"({"z":3,"a":2})"));
    }

    void writesValuesThatParseBack_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("quote and backslash") << QJsonValue(u"a\"b\\c"_qs);
        QTest::newRow("control characters") << QJsonValue(u"line\nbreak\ttab\u0001"_qs);
        QTest::newRow("korean") << QJsonValue(u"복구 정보"_qs);
        QTest::newRow("negative integer") << QJsonValue(-42);
        QTest::newRow("large integer") << QJsonValue(qint64(9007199254740991));
        QTest::newRow("fraction") << QJsonValue(1.5);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty text") << QJsonValue(u""_qs);
    }

    void writesValuesThatParseBack()
    {
        QFETCH(QJsonValue, value);
        OrderedJsonObject object;
        // The member in front forces a comma before the tested one, and the quote in the key
        // checks that keys are escaped like values.
        object.insert(u"first"_qs, 0).insert(u"k\"ey"_qs, value);
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(object.toJson(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(parsed.object(), object.toJsonObject());
        QCOMPARE(parsed.object().value(u"k\"ey"_qs), value);
    }
};

QTEST_GUILESS_MAIN(TstOrderedJson)
#include "tst_orderedjson.moc"
