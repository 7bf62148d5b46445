/*
 * Checks parseServerTimestamp against one table of values it answers and one of values it refuses.
 * The outcomes are a UTC date, an empty optional for text or a null value that gives no usable
 * date, and an InvalidArgumentError for a number out of range. The first table marks the empty
 * outcome with an invalid QDateTime, so one method covers both answers.
 */
#include "common/launchererror.h"
#include "common/servertimestamp.h"

#include <QTest>

using namespace kavnir;

class TestServerTimestamp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsNumbersAndText_data();
    void readsNumbersAndText();
    void refusesInstantsOutOfRange_data();
    void refusesInstantsOutOfRange();
};

namespace {
QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
} // namespace

void TestServerTimestamp::readsNumbersAndText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime noon = QDateTime(QDate(2026, 9, 15), QTime(12, 0), Qt::UTC);

    QTest::newRow("seconds") << QVariant(1700000000) << utc(1700000000000);
    QTest::newRow("milliseconds") << QVariant(qint64(1700000000000)) << utc(1700000000000);
    QTest::newRow("seconds as JSON double") << QVariant(1700000000.0) << utc(1700000000000);
    // The fraction is dropped, neither rounded up to the next second nor kept as 900 ms.
    QTest::newRow("fraction cut toward zero") << QVariant(1700000000.9) << utc(1700000000000);
    // The size of a number tells its unit. 99999999999 is still seconds and is multiplied by 1000,
    // while 100000000000, one more, is taken as milliseconds.
    QTest::newRow("largest seconds") << QVariant(qint64(99999999999)) << utc(99999999999000);
    QTest::newRow("smallest milliseconds") << QVariant(qint64(100000000000)) << utc(100000000000);
    QTest::newRow("last millisecond of year 9999")
        << QVariant(qint64(253402300799999)) << utc(253402300799999);
    // Negative numbers lie below that limit and so count as seconds; as milliseconds this one
    // would fall in 1968.
    QTest::newRow("first second of year 1 in seconds")
        << QVariant(qint64(-62135596800)) << utc(-62135596800000);
    QTest::newRow("ISO in UTC") << QVariant(u"2026-09-15T12:00:00Z"_qs) << noon;
    QTest::newRow("ISO with offset") << QVariant(u"2026-09-15T21:00:00+09:00"_qs) << noon;
    QTest::newRow("ISO with milliseconds")
        << QVariant(u"2026-09-15T12:00:00.250Z"_qs) << noon.addMSecs(250);
    // 23:59:59 at -14:00 is 13:59:59 UTC on the first day of year 10000. Text beyond the range
    // gives an empty result, where a number beyond it throws.
    QTest::newRow("ISO past year 9999 in UTC")
        << QVariant(u"9999-12-31T23:59:59-14:00"_qs) << QDateTime();
    QTest::newRow("numeric text is text") << QVariant(u"1700000000"_qs) << QDateTime();
    QTest::newRow("not a date") << QVariant(u"tomorrow"_qs) << QDateTime();
    QTest::newRow("empty text") << QVariant(QString()) << QDateTime();
    QTest::newRow("none") << QVariant() << QDateTime();
}

void TestServerTimestamp::readsNumbersAndText()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);

    const std::optional<QDateTime> parsed = parseServerTimestamp(value);
    if (!expected.isValid()) {
        QVERIFY(!parsed.has_value());
        return;
    }
    QVERIFY(parsed.has_value());
    // QDateTime equality compares only the instant and would accept a local time for the same
    // moment, so the time spec is checked separately.
    QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

void TestServerTimestamp::refusesInstantsOutOfRange_data()
{
    QTest::addColumn<QVariant>("value");
    // 8640000000000000 ms is 100,000,000 days from the epoch; this is one millisecond more.
    QTest::newRow("after the latest instant") << QVariant(qint64(8640000000000001));
    // Read as seconds in spite of its size, because it is negative. As milliseconds it would be a
    // date in 1696 and would not be refused.
    QTest::newRow("before the earliest instant in seconds") << QVariant(qint64(-8640000000001));
    // Inside the range, but no record could write these back.
    QTest::newRow("latest instant") << QVariant(qint64(8640000000000000));
    QTest::newRow("earliest instant in seconds") << QVariant(qint64(-8640000000000));
    // One millisecond after the last value the first table accepts; the next row is one second
    // before the earliest one accepted there.
    QTest::newRow("first millisecond of year 10000") << QVariant(qint64(253402300800000));
    QTest::newRow("last second of year 0 in seconds") << QVariant(qint64(-62135596801));
    // Converting infinity or NaN to an integer is undefined in C++, so both have to be refused
    // while they are still doubles.
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN());
}

void TestServerTimestamp::refusesInstantsOutOfRange()
{
    QFETCH(QVariant, value);
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError, parseServerTimestamp(value));
}

QTEST_GUILESS_MAIN(TestServerTimestamp)
#include "tst_servertimestamp.moc"
