#include "common/jsonfields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <limits>
#include <optional>

using namespace kavnir;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TstJsonFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumber_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        QTest::newRow("zero") << QJsonValue(0) << std::optional<qint64>(0);
        QTest::newRow("whole double") << QJsonValue(3.0) << std::optional<qint64>(3);
        QTest::newRow("negative") << QJsonValue(-42) << std::optional<qint64>(-42);
        QTest::newRow("largest") << QJsonValue(9.0e15) << std::optional<qint64>(9000000000000000);
        QTest::newRow("smallest") << QJsonValue(-9.0e15)
                                  << std::optional<qint64>(-9000000000000000);
        QTest::newRow("past the largest") << QJsonValue(9.0e15 + 2.0) << none;
        QTest::newRow("past the smallest") << QJsonValue(-9.0e15 - 2.0) << none;
        QTest::newRow("fraction") << QJsonValue(1.5) << none;
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << none;
        QTest::newRow("digits as text") << QJsonValue(u"12"_qs) << none;
        QTest::newRow("true") << QJsonValue(true) << none;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << none;
    }

    void wholeNumber()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(jsonWholeNumber(value), expected);
    }

    void texts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("exact");
        QTest::newRow("text") << QJsonValue(u"kavnir 1"_qs) << u"kavnir 1"_qs << u"kavnir 1"_qs;
        QTest::newRow("whole number") << QJsonValue(12345) << u"12345"_qs << u"12345"_qs;
        QTest::newRow("tenth") << QJsonValue(0.1) << u"0.1"_qs << u"0.10000000000000001"_qs;
        QTest::newRow("true") << QJsonValue(true) << u"true"_qs << u"true"_qs;
        QTest::newRow("false") << QJsonValue(false) << u"false"_qs << u"false"_qs;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString() << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString() << QString();
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"a"_qs, 1}}) << QString() << QString();
        QTest::newRow("list") << QJsonValue(QJsonArray{u"a"_qs}) << QString() << QString();
    }

    void texts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shortText);
        QFETCH(QString, exact);
        QCOMPARE(shortJsonText(value), shortText);
        QCOMPARE(exactJsonText(value), exact);
    }
};

QTEST_GUILESS_MAIN(TstJsonFields)
#include "tst_jsonfields.moc"
