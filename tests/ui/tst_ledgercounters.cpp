/*
 * Checks the counters over the session event list and the tiles that show them. countLedgerEntries
 * reduces a list of events to four numbers, and deriveLedgerCounterTiles turns such numbers into
 * texts, colours and the state of the copy button. The two steps are tested apart, so the tile
 * rows can use numbers without building events.
 */
#include "ui/ledgercounters.h"

#include <QTest>

using namespace kavnir;

namespace {

// Sets the two fields that the expected counts depend on and leaves the others at their defaults.
SessionEvent entry(const QString &category, SessionEventLevel level)
{
    SessionEvent event;
    event.category = category;
    event.level = level;
    return event;
}

} // namespace

class TestLedgerCounters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts();
    void tiles_data();
    void tiles();
};

void TestLedgerCounters::counts()
{
    // One event can count twice: the REMOTE_CLOSE warning raises both the remote close and the
    // warning count. The lower-case category counts only towards the total.
    const QList<SessionEvent> entries{
        entry(u"APP"_qs, SessionEventLevel::system),
        entry(u"REMOTE_CLOSE"_qs, SessionEventLevel::warning),
        entry(u"REMOTE_CLOSE"_qs, SessionEventLevel::info),
        entry(u"remote_close"_qs, SessionEventLevel::info),
        entry(u"ENGINE"_qs, SessionEventLevel::error),
        entry(u"ENGINE"_qs, SessionEventLevel::warning),
        entry(u"SEAT"_qs, SessionEventLevel::success),
    };
    // The order is total, remote close, warnings, errors. The extra parentheses keep the macro
    // from splitting the braces at their commas.
    QCOMPARE(countLedgerEntries(entries), (LedgerCounters{7, 2, 2, 1}));
    QCOMPARE(countLedgerEntries({}), (LedgerCounters{0, 0, 0, 0}));
    QCOMPARE(countLedgerEntries(QList<SessionEvent>(500, entry(u"APP"_qs, SessionEventLevel::info)))
                 .total,
             500);
}

void TestLedgerCounters::tiles_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("remoteClose");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("warnErrorText");
    QTest::addColumn<QColor>("remoteCloseColor");
    QTest::addColumn<QColor>("warnErrorColor");
    QTest::addColumn<bool>("copyEnabled");

    const QColor text(u"#F4F6F7"_qs), amber(u"#FFB84D"_qs), red(u"#FF5454"_qs);
    // An empty list is the one case that disables copying; a single plain entry is enough to
    // enable it.
    QTest::newRow("empty") << 0 << 0 << 0 << 0 << u"0 / 0"_qs << text << text << false;
    QTest::newRow("one plain entry") << 1 << 0 << 0 << 0 << u"0 / 0"_qs << text << text << true;
    // A remote close colours its own tile amber and leaves the other tile plain.
    QTest::newRow("one remote close") << 1 << 1 << 0 << 0 << u"0 / 0"_qs << amber << text << true;
    // Three warnings do not change the colour; it takes an error, as in the next row, to turn the
    // shared tile red.
    QTest::newRow("warnings alone stay plain")
        << 3 << 0 << 3 << 0 << u"3 / 0"_qs << text << text << true;
    QTest::newRow("one error turns red") << 2 << 0 << 1 << 1 << u"1 / 1"_qs << text << red << true;
}

void TestLedgerCounters::tiles()
{
    QFETCH(int, total);
    QFETCH(int, remoteClose);
    QFETCH(int, warnings);
    QFETCH(int, errors);
    // The braces follow the field order of LedgerCounters. All four are integers, so a swap would
    // compile unnoticed.
    const LedgerCounterTiles tiles =
        deriveLedgerCounterTiles({total, remoteClose, warnings, errors});
    QCOMPARE(tiles.totalText, QString::number(total));
    QCOMPARE(tiles.remoteCloseText, QString::number(remoteClose));
    QTEST(tiles.warnErrorText, "warnErrorText");
    QTEST(tiles.remoteCloseColor, "remoteCloseColor");
    QTEST(tiles.warnErrorColor, "warnErrorColor");
    QTEST(tiles.copyEnabled, "copyEnabled");
}

QTEST_GUILESS_MAIN(TestLedgerCounters)
#include "tst_ledgercounters.moc"
