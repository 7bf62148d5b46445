/*
 * Pins down which ISO texts parseIsoDateTime reads and which times formatIsoUtcMillis writes. Both
 * keep to instants that fall in the years 1 to 9999 in UTC, and a text that is read must survive
 * being written and read again. isWritableIsoTime has to draw the same line as the formatter.
 */
#include "common/isodatetime.h"

#include <QTest>

using namespace kavnir;

class TstIsoDateTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyWritableDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        // An invalid date-time in the expected column means that the text must be refused.
        const QDateTime none;
        const QDateTime nine(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC);
        const QString valid = u"2026-12-17T09:00:00.000Z"_qs;

        QTest::newRow("valid") << valid << nine;
        QTest::newRow("valid + LF") << valid + u'\n' << none;
        QTest::newRow("valid + CR LF") << valid + u"\r\n"_qs << none;
        QTest::newRow("LF + valid") << u'\n' + valid << none;
        // 18:00 at nine hours ahead of UTC is 09:00 UTC, so this row and the next expect the same
        // instant as the first.
        QTest::newRow("offset") << u"2026-12-17T18:00:00+09:00"_qs << nine;
        QTest::newRow("offset without colon") << u"2026-12-17T18:00+0900"_qs << nine;
        QTest::newRow("minutes only") << u"2026-12-17T09:00Z"_qs << nine;
        QTest::newRow("space for T") << u"2026-12-17 09:00:00Z"_qs << nine;
        QTest::newRow("fraction") << u"2026-12-17T09:00:00.25Z"_qs << nine.addMSecs(250);

        // The widest offsets decide on which side of year 9999 the instant falls.
        QTest::newRow("year 9999 at +14:00")
            << u"9999-12-31T23:59:59+14:00"_qs
            << QDateTime(QDate(9999, 12, 31), QTime(9, 59, 59), Qt::UTC);
        // In UTC this is 13:59:59 on 1 January 10000, although the text says 9999.
        QTest::newRow("year 9999 at -14:00") << u"9999-12-31T23:59:59-14:00"_qs << none;
        // Rounded to milliseconds, .9999 becomes a full second and carries into year 10000.
        QTest::newRow("year 9999 rounded into 10000") << u"9999-12-31T23:59:59.9999Z"_qs << none;
        QTest::newRow("year 10000") << u"10000-01-01T00:00:00Z"_qs << none;
        // In UTC this is 10:00 on the last day of the year before year 1.
        QTest::newRow("year 1 at +14:00") << u"0001-01-01T00:00:00+14:00"_qs << none;
        QTest::newRow("year 1") << u"0001-01-01T00:00:00Z"_qs
                                << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);

        QTest::newRow("bare date") << u"2026-12-17"_qs << none;
        // The end-of-day form is refused, not read as midnight of the next day.
        QTest::newRow("T24:00") << u"2026-12-17T24:00"_qs << none;
        QTest::newRow("T24:00:00Z") << u"2026-12-17T24:00:00Z"_qs << none;
        QTest::newRow("hour alone") << u"2026-12-17T09Z"_qs << none;
        QTest::newRow("no such day") << u"2026-02-30T09:00:00Z"_qs << none;
        QTest::newRow("leap second") << u"2026-12-31T23:59:60Z"_qs << none;
        QTest::newRow("blank around") << u" 2026-12-17T09:00:00Z "_qs << none;
        QTest::newRow("empty") << QString() << none;
    }

    void readsOnlyWritableDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        // A refused text has nothing to compare or write back.
        if (!parsed)
            return;
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        // Comparing QDateTime values compares instants, so the UTC form needs its own check.
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
        // What is read is what a record writes back, and it reads the same again.
        const QString written = formatIsoUtcMillis(*parsed);
        QVERIFY(!written.isEmpty());
        QCOMPARE(parseIsoDateTime(written), parsed);
    }

    void withoutOffsetIsLocalTime()
    {
        // The expected value is built in the zone of the machine too, so the test holds wherever
        // it runs.
        const QDateTime local(QDate(2026, 12, 17), QTime(9, 0), Qt::LocalTime);
        QCOMPARE(parseIsoDateTime(u"2026-12-17T09:00:00"_qs)->toMSecsSinceEpoch(),
                 local.toMSecsSinceEpoch());
    }

    void writableYears_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<bool>("writable");
        QTest::newRow("now") << QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC) << true;
        QTest::newRow("last millisecond of 9999")
            << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC) << true;
        QTest::newRow("first millisecond of 10000")
            << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC) << false;
        // The limit applies to the UTC time: 23:00 at 14 hours behind UTC is 13:00 on 1 January
        // 10000.
        QTest::newRow("year 9999 local, 10000 in UTC")
            << QDateTime(QDate(9999, 12, 31), QTime(23, 0), Qt::OffsetFromUTC, -14 * 3600) << false;
        QTest::newRow("first millisecond of year 1")
            << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC) << true;
        // QDate has no year 0, so the year before 1 is written as -1.
        QTest::newRow("before year 1")
            << QDateTime(QDate(-1, 12, 31), QTime(23, 59), Qt::UTC) << false;
        QTest::newRow("invalid") << QDateTime() << false;
    }

    void writableYears()
    {
        QFETCH(QDateTime, time);
        QFETCH(bool, writable);
        QCOMPARE(isWritableIsoTime(time), writable);
        // The formatter reports a time it cannot write by returning an empty string.
        QCOMPARE(!formatIsoUtcMillis(time).isEmpty(), writable);
    }
};

QTEST_GUILESS_MAIN(TstIsoDateTime)
#include "tst_isodatetime.moc"
