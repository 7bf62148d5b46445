/*
 * Checks the reading of HTTP date headers and the clock offset worked out from them. parseHttpDate
 * is tested with the three date forms of HTTP and with near misses that must give an empty result.
 * readClockOffset is then given such a header with the local send and receive times in
 * milliseconds, and must return server time minus the middle of the round trip, or nothing when
 * the input can't support an estimate.
 */
#include "service/httpdate.h"

#include <QTest>

using namespace kavnir;

// Test columns are stored through QMetaType, which has to know these types. The macro must stand
// at global scope, ahead of the columns that use them.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestHttpDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesTheThreeForms_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QDateTime>("expected");
        // The first three rows write this one instant in the three forms, so they must all give
        // the same result.
        const QDateTime nov6(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << nov6;
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << nov6;
        QTest::newRow("asctime, one-digit day") << QByteArray("Sun Nov  6 08:49:37 1994") << nov6;
        QTest::newRow("asctime, two-digit day")
            << QByteArray("Sat Dec 17 23:59:59 2026")
            << QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("surrounding blanks") << QByteArray("  Thu, 01 Jan 2026 00:00:00 GMT \t")
                                            << QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        // The form has a two-digit year, so the century must be worked out: 26 becomes 2026 here,
        // while 94 above becomes 1994.
        QTest::newRow("RFC 850 year in this century")
            << QByteArray("Thursday, 17-Dec-26 05:00:00 GMT")
            << QDateTime(QDate(2026, 12, 17), QTime(5, 0), Qt::UTC);
    }

    void parsesTheThreeForms()
    {
        QFETCH(QByteArray, header);
        QFETCH(QDateTime, expected);
        const auto parsed = parseHttpDate(header);
        // QVERIFY leaves the function on failure, so the empty optional is not dereferenced below.
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, expected);
    }

    void refusesWhatIsNotAnHttpDate_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ISO 8601") << QByteArray("2026-12-17T05:00:00Z");
        QTest::newRow("zone other than GMT") << QByteArray("Sun, 06 Nov 1994 08:49:37 UTC");
        QTest::newRow("unknown month") << QByteArray("Sun, 06 Foo 1994 08:49:37 GMT");
        // Fits the pattern but names no real day, so matching the form is not enough.
        QTest::newRow("31 February") << QByteArray("Sun, 31 Feb 1994 08:49:37 GMT");
        QTest::newRow("hour 24") << QByteArray("Sun, 06 Nov 1994 24:00:00 GMT");
        // This form needs two digits for the day; a day padded with a blank belongs to asctime.
        QTest::newRow("one-digit day in IMF form") << QByteArray("Sun, 6 Nov 1994 08:49:37 GMT");
        QTest::newRow("lower-case month") << QByteArray("Sun, 06 nov 1994 08:49:37 GMT");
    }

    void refusesWhatIsNotAnHttpDate()
    {
        QFETCH(QByteArray, header);
        QVERIFY(!parseHttpDate(header).has_value());
    }

    void clockOffset_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("header");
        QTest::addColumn<qint64>("sendMs");
        QTest::addColumn<qint64>("receiveMs");
        QTest::addColumn<std::optional<qint64>>("expected");

        const qint64 noon =
            QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const QByteArray fiveAfter("Thu, 17 Dec 2026 12:00:05 GMT");
        const qint64 day = 86400000;
        // The middle of the 400 ms round trip is noon + 200 ms. The header says noon + 5000 ms, so
        // the offset is 5000 - 200 = 4800. In the next row half of 401 is cut to 200, which gives
        // 4800 again.
        QTest::newRow("worked example")
            << std::optional(fiveAfter) << noon << noon + 400 << std::optional<qint64>(4800);
        QTest::newRow("odd round trip rounds down")
            << std::optional(fiveAfter) << noon << noon + 401 << std::optional<qint64>(4800);
        // The longest round trip still used: 5000 - 7500 = -2500. One millisecond more gives no
        // offset.
        QTest::newRow("round trip exactly 15000 ms")
            << std::optional(fiveAfter) << noon << noon + 15000 << std::optional<qint64>(-2500);
        QTest::newRow("round trip 15001 ms")
            << std::optional(fiveAfter) << noon << noon + 15001 << std::optional<qint64>();
        // A negative round trip, as when the local clock is set back between the two readings.
        QTest::newRow("receive before send")
            << std::optional(fiveAfter) << noon << noon - 1 << std::optional<qint64>();
        QTest::newRow("no header")
            << std::optional<QByteArray>() << noon << noon + 10 << std::optional<qint64>();
        QTest::newRow("blank header")
            << std::optional(QByteArray(" \t")) << noon << noon + 10 << std::optional<qint64>();
        QTest::newRow("unreadable header") << std::optional(QByteArray("yesterday")) << noon
                                           << noon + 10 << std::optional<qint64>();
        // Server 30 days ahead with no round trip: kept; one millisecond more is not.
        const QByteArray thirtyDaysOn("Sat, 16 Jan 2027 12:00:00 GMT");
        // The product is 2592000000 ms, too large for 32 bits, which is why day is a qint64.
        QTest::newRow("exactly 30 days ahead")
            << std::optional(thirtyDaysOn) << noon << noon << std::optional<qint64>(30 * day);
        // The header holds whole seconds, so the extra millisecond comes from moving the local
        // times: earlier here, later for the limit behind.
        QTest::newRow("30 days and 1 ms ahead")
            << std::optional(thirtyDaysOn) << noon - 1 << noon - 1 << std::optional<qint64>();
        const QByteArray thirtyDaysBack("Tue, 17 Nov 2026 12:00:00 GMT");
        QTest::newRow("exactly 30 days behind")
            << std::optional(thirtyDaysBack) << noon << noon << std::optional<qint64>(-30 * day);
        QTest::newRow("30 days and 1 ms behind")
            << std::optional(thirtyDaysBack) << noon + 1 << noon + 1 << std::optional<qint64>();
    }

    void clockOffset()
    {
        QFETCH(std::optional<QByteArray>, header);
        QFETCH(qint64, sendMs);
        QFETCH(qint64, receiveMs);
        QFETCH(std::optional<qint64>, expected);
        const auto offset = readClockOffset(header, sendMs, receiveMs);
        // Stops on a mismatch, so the offset is known to be set when it is dereferenced below.
        QCOMPARE(offset.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(offset->count(), *expected);
    }
};

QTEST_GUILESS_MAIN(TestHttpDate)
#include "tst_httpdate.moc"
