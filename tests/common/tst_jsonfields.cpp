/*
 * Checks how JSON values are turned into integers and text. jsonInteger takes only whole numbers
 * that fit the target type, jsonWholePart drops a fraction first, and both answer with an empty
 * optional otherwise. Each number row is tried as int and as qint64, so a value can pass for one
 * and fail for the other. The two text functions differ in how many digits of a fraction they
 * keep.
 */
#include "common/jsonfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <climits>
#include <limits>
#include <optional>

using namespace kavnir;

using Int = std::optional<int>;
using Int64 = std::optional<qint64>;
// Test columns and QFETCH handle values through Qt's metatype system, so both optional types are
// declared to it.
Q_DECLARE_METATYPE(Int)
Q_DECLARE_METATYPE(Int64)

namespace {

// A number as Qt's reader keeps it when it reads the text from a reply or a record.
QJsonValue json(const char *number)
{
    // The number is wrapped in an array because fromJson takes an array or an object at the top
    // level, not a bare number.
    return QJsonDocument::fromJson(QByteArray("[") + number + ']').array().at(0);
}

// Both number tables share these columns, so each row gives the value, then the int result, then
// the qint64 result.
void addNumberColumns()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<Int>("asInt");
    QTest::addColumn<Int64>("asInt64");
}

} // namespace

class TstJsonFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integers_data()
    {
        addNumberColumns();
        const Int none;
        const Int64 none64;
        QTest::newRow("zero") << json("0") << Int(0) << Int64(0);
        // What counts is the value, not the spelling: 3.0 and 1e2 are whole numbers.
        QTest::newRow("whole double") << json("3.0") << Int(3) << Int64(3);
        QTest::newRow("exponent") << json("1e2") << Int(100) << Int64(100);
        QTest::newRow("negative") << json("-42") << Int(-42) << Int64(-42);
        QTest::newRow("fraction") << json("2.5") << none << none64;
        QTest::newRow("2^31 - 1") << json("2147483647") << Int(2147483647) << Int64(2147483647);
        // One past the largest int, so only the 64-bit reading succeeds.
        QTest::newRow("2^31") << json("2147483648") << none << Int64(2147483648);
        QTest::newRow("-2^31") << json("-2147483648") << Int(INT_MIN) << Int64(INT_MIN);
        QTest::newRow("-2^31 - 1") << json("-2147483649") << none << Int64(-2147483649LL);
        QTest::newRow("8888888888") << json("8888888888") << none << Int64(8888888888LL);
        QTest::newRow("2^53") << json("9007199254740992") << none << Int64(9007199254740992LL);
        // A double cannot hold this value and would round it up to 2^63, so the result is right
        // only if the number stays an integer all the way.
        QTest::newRow("2^63 - 1") << json("9223372036854775807") << none
                                  << Int64(std::numeric_limits<qint64>::max());
        QTest::newRow("2^63") << json("9223372036854775808") << none << none64;
        QTest::newRow("-2^63 + 1") << json("-9223372036854775807") << none
                                   << Int64(std::numeric_limits<qint64>::min() + 1);
        // Refused although it fits qint64. As doubles, -2^63 and -2^63 - 1 are the same value, so
        // the two cannot be told apart in that form.
        QTest::newRow("-2^63") << json("-9223372036854775808") << none << none64;
        QTest::newRow("-2^63 - 1") << json("-9223372036854775809") << none << none64;
        // 1e19 is too large for qint64 but would fit an unsigned 64-bit integer; 2.8e19 below is
        // beyond that as well.
        QTest::newRow("1e19") << json("1e19") << none << none64;
        QTest::newRow("-1e19") << json("-1e19") << none << none64;
        QTest::newRow("2.8e19") << json("2.8e19") << none << none64;
        QTest::newRow("1e308") << json("1e308") << none << none64;
        // Built straight from a double, so these rows do not depend on how the reader stores a
        // number.
        QTest::newRow("double 2^63") << QJsonValue(0x1p63) << none << none64;
        QTest::newRow("double -2^63") << QJsonValue(-0x1p63) << none << none64;
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << none
                                  << none64;
        // Digits in a string are not converted, and true does not count as 1.
        QTest::newRow("digits as text") << QJsonValue(u"12"_qs) << none << none64;
        QTest::newRow("true") << QJsonValue(true) << none << none64;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none << none64;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << none << none64;
    }

    void integers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(Int, asInt);
        QFETCH(Int64, asInt64);
        QCOMPARE(jsonInteger<int>(value), asInt);
        QCOMPARE(jsonInteger<qint64>(value), asInt64);
    }

    void wholeParts_data()
    {
        addNumberColumns();
        const Int none;
        const Int64 none64;
        QTest::newRow("whole") << json("7") << Int(7) << Int64(7);
        QTest::newRow("fraction cut") << json("2.9") << Int(2) << Int64(2);
        // Rounding down would give -3 here; the cut goes toward zero.
        QTest::newRow("negative fraction cut toward zero") << json("-2.9") << Int(-2) << Int64(-2);
        // The value is above INT_MAX, but its whole part is not. A range check on the uncut number
        // against INT_MAX would wrongly refuse it.
        QTest::newRow("2^31 - 0.5") << json("2147483647.5") << Int(INT_MAX) << Int64(INT_MAX);
        QTest::newRow("8888888888") << json("8888888888") << none << Int64(8888888888LL);
        QTest::newRow("2^53") << json("9007199254740992") << none << Int64(9007199254740992LL);
        QTest::newRow("2^63 - 1") << json("9223372036854775807") << none
                                  << Int64(std::numeric_limits<qint64>::max());
        QTest::newRow("2^63") << json("9223372036854775808") << none << none64;
        QTest::newRow("-2^63") << json("-9223372036854775808") << none << none64;
        QTest::newRow("-2^63 - 1") << json("-9223372036854775809") << none << none64;
        QTest::newRow("1e19") << json("1e19") << none << none64;
        QTest::newRow("2.8e19") << json("2.8e19") << none << none64;
        // NaN compares false with every limit, so a check that only looks for values outside the
        // range would let it through.
        QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << none
                             << none64;
        QTest::newRow("digits as text") << QJsonValue(u"12"_qs) << none << none64;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none << none64;
    }

    void wholeParts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(Int, asInt);
        QFETCH(Int64, asInt64);
        QCOMPARE(jsonWholePart<int>(value), asInt);
        QCOMPARE(jsonWholePart<qint64>(value), asInt64);
    }

    void texts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("exact");
        QTest::newRow("text") << QJsonValue(u"kavnir 1"_qs) << u"kavnir 1"_qs << u"kavnir 1"_qs;
        QTest::newRow("whole number") << QJsonValue(12345) << u"12345"_qs << u"12345"_qs;
        // The short form keeps just the digits needed to name the number. The exact form shows 17
        // significant digits, enough to tell any two doubles apart.
        QTest::newRow("tenth") << QJsonValue(0.1) << u"0.1"_qs << u"0.10000000000000001"_qs;
        QTest::newRow("true") << QJsonValue(true) << u"true"_qs << u"true"_qs;
        QTest::newRow("false") << QJsonValue(false) << u"false"_qs << u"false"_qs;
        // Null, a missing value, an object and a list have no text form here and give an empty
        // string from both functions.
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
