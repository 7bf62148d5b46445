/*
 * Pins the exact command line that buildConnectorArgumentList makes from a set of launch options,
 * entry by entry and in order, together with the helpers that settle the mode and make changed
 * copies. Rows begin with default options, change some fields and list the complete expected
 * arguments; an invalid or empty field either falls back to a default entry or adds none. The copy
 * tests compare whole option sets or whole lists, so an unwanted change in another field fails as
 * well.
 */
#include "engine/connectorlaunchoptions.h"

#include <QTest>

using namespace kavnir;

// QTest needs a meta type to carry the options in a data column. The macro specializes a Qt
// template, so it has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(kavnir::ConnectorLaunchOptions)

namespace {

// The ports lie at fixed distances from the base 38989: HTTP on the base itself, HTTPS 5 below,
// RTSP 21 above, and video, control and audio 9, 10 and 11 above. This is also the set used when
// neither the given ports nor the given base are usable.
const QStringList defaultPortEntries{u"/baseport=38989"_qs,        u"--tcp-https-port=38984"_qs,
                                     u"--tcp-http-port=38989"_qs,  u"--tcp-rtsp-port=39010"_qs,
                                     u"--udp-video-port=38998"_qs, u"--udp-control-port=38999"_qs,
                                     u"--udp-audio-port=39000"_qs};

// Everything but the base port keeps its default. In the expected lists those defaults show as
// attempt 1, engine legacy, preset 7 and mode 11.
ConnectorLaunchOptions bareOptions()
{
    ConnectorLaunchOptions options;
    options.basePort = 38989;
    return options;
}

} // namespace

class TestConnectorArgumentList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void argumentList_data();
    void argumentList();
    void effectiveMode_data();
    void effectiveMode();
    void withGameModeChangesOnlyAmongDirectModes_data();
    void withGameModeChangesOnlyAmongDirectModes();
    void clientSafeCopyAddsTheLastEntry();
};

void TestConnectorArgumentList::argumentList_data()
{
    QTest::addColumn<ConnectorLaunchOptions>("options");
    QTest::addColumn<QStringList>("expected");

    {
        // An unset PIN and address leave out /pincode and /targetip altogether, rather than giving
        // entries with nothing after the equals sign.
        QStringList expected{u"/try=1"_qs, u"/streamengine=legacy"_qs};
        expected << defaultPortEntries << u"/preset=7"_qs << u"/gamemode=11"_qs;
        QTest::newRow("empty PIN and address") << bareOptions() << expected;
    }
    {
        ConnectorLaunchOptions options;
        options.targetAddress = u"10.0.0.7"_qs;
        options.pairingPin = u"0042"_qs;
        options.basePort = 40000;
        // The order is HTTPS, HTTP, RTSP, video, control, audio, so HTTPS and HTTP share 40000
        // here. Only the HTTPS port shows which source won, since 39995 is the base 40000 less 5
        // and the other five agree with the set.
        options.portSet = EnginePortSet{40000, 40000, 40021, 40009, 40010, 40011};
        options.attempt = 3;
        options.preset = 13;
        options.gameMode = 12;
        options.fullMode = 2;
        options.streamEngine = u"gd"_qs;
        options.test = true;
        options.resume = true;
        // The owner identity, the owner check and the two mouse speeds have no counterpart in the
        // expected list: setting them must not add an argument.
        options.ownerIdentity = u"kavnir\u2605abc12"_qs;
        options.ownerCheck = true;
        options.ownerClockOffsetMs = -1500;
        options.mouseSpeedAbsolute = 20;
        options.mouseSpeedRelative = 3;
        options.fileTransferEndpoint =
            u"https://svc.example/client/kavnirv4/api_file_transfer.php"_qs;
        options.fileTransferSession = u"sk_123"_qs;
        options.clientSafe = true;
        // The given set repeats a TCP port, so the base port decides.
        const QStringList expected{
            u"/try=3"_qs,
            u"/pincode=0042"_qs,
            u"/targetip=10.0.0.7"_qs,
            u"/streamengine=gd"_qs,
            u"/baseport=40000"_qs,
            u"--tcp-https-port=39995"_qs,
            u"--tcp-http-port=40000"_qs,
            u"--tcp-rtsp-port=40021"_qs,
            u"--udp-video-port=40009"_qs,
            u"--udp-control-port=40010"_qs,
            u"--udp-audio-port=40011"_qs,
            u"/preset=13"_qs,
            u"/gamemode=12"_qs,
            u"/fullmode=2"_qs,
            u"/testmode"_qs,
            u"/resume=1"_qs,
            u"/ownerclockoffsetms=-1500"_qs,
            u"/fileapi=https://svc.example/client/kavnirv4/api_file_transfer.php"_qs,
            u"/filesession=sk_123"_qs,
            u"/clientsafe=1"_qs};
        QTest::newRow("every entry, invalid set") << options << expected;
    }
    // Both ends of the usable range are tried. With base 1028 the HTTPS port would be 1023, inside
    // the system ports, and with 65515 the RTSP port would be 65536, one above the highest port
    // there is.
    for (int base : {47981, 47980, 47982, 1028, 65515}) {
        ConnectorLaunchOptions options = bareOptions();
        options.basePort = base;
        // The given set is unusable too, so that neither source can supply the ports and the
        // defaults have to.
        options.portSet = EnginePortSet{1, 2, 3, 4, 5, 6};
        QStringList expected{u"/try=1"_qs, u"/streamengine=legacy"_qs};
        expected << defaultPortEntries << u"/preset=7"_qs << u"/gamemode=11"_qs;
        QTest::addRow("base %d falls back to the default set", base) << options << expected;
    }
    {
        ConnectorLaunchOptions options = bareOptions();
        options.basePort = 50000;
        // Six different usable ports win over the base. /baseport then follows the set's HTTP
        // port, 41001, and not the 50000 given above.
        options.portSet = EnginePortSet{41000, 41001, 41002, 41003, 41004, 41005};
        // Preset 0 is replaced by 7, while a clock offset of 0 and empty file transfer values
        // produce no entry.
        options.preset = 0;
        options.ownerClockOffsetMs = 0;
        options.fileTransferEndpoint = QString();
        options.fileTransferSession = QString();
        QStringList expected{u"/try=1"_qs,
                             u"/streamengine=legacy"_qs,
                             u"/baseport=41001"_qs,
                             u"--tcp-https-port=41000"_qs,
                             u"--tcp-http-port=41001"_qs,
                             u"--tcp-rtsp-port=41002"_qs,
                             u"--udp-video-port=41003"_qs,
                             u"--udp-control-port=41004"_qs,
                             u"--udp-audio-port=41005"_qs,
                             u"/preset=7"_qs,
                             u"/gamemode=11"_qs};
        QTest::newRow("valid given set wins; empty endpoints left out") << options << expected;
    }
    {
        ConnectorLaunchOptions options = bareOptions();
        options.gameMode = 13;
        // The engine name has to match exactly: with its spaces and capitals this one counts as
        // legacy, which in turn lowers mode 13 to 11.
        options.streamEngine = u" GD "_qs;
        // Out of range and replaced by 7, whereas the 13 in the row with every entry is passed on.
        options.preset = 14;
        options.ownerClockOffsetMs = 30000;
        QStringList expected{u"/try=1"_qs, u"/streamengine=legacy"_qs};
        expected << defaultPortEntries << u"/preset=7"_qs << u"/gamemode=11"_qs
                 << u"/ownerclockoffsetms=30000"_qs;
        QTest::newRow("mode 13 without gd") << options << expected;
    }
}

void TestConnectorArgumentList::argumentList()
{
    QFETCH(ConnectorLaunchOptions, options);
    QFETCH(QStringList, expected);
    // Comparing the lists checks the order as well as the content.
    QCOMPARE(buildConnectorArgumentList(options), expected);
}

void TestConnectorArgumentList::effectiveMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("effective");
    QTest::addColumn<bool>("fallback");
    // Modes 12 and 13 hold only with the engine "gd" and otherwise become 11; 10, 11, 21 and 22
    // stay as they are. Input fallback is allowed exactly where the effective mode is still 12 or
    // 13.
    QTest::newRow("12 legacy") << 12 << u"legacy"_qs << 11 << false;
    QTest::newRow("13 legacy") << 13 << u"legacy"_qs << 11 << false;
    QTest::newRow("12 upper GD") << 12 << u" GD "_qs << 11 << false;
    QTest::newRow("12 gd") << 12 << u"gd"_qs << 12 << true;
    QTest::newRow("13 gd") << 13 << u"gd"_qs << 13 << true;
    QTest::newRow("11 gd") << 11 << u"gd"_qs << 11 << false;
    QTest::newRow("10 legacy") << 10 << u"legacy"_qs << 10 << false;
    QTest::newRow("21 legacy") << 21 << u"legacy"_qs << 21 << false;
    QTest::newRow("22 gd") << 22 << u"gd"_qs << 22 << false;
}

void TestConnectorArgumentList::effectiveMode()
{
    QFETCH(int, mode);
    QFETCH(QString, engine);
    QFETCH(int, effective);
    QFETCH(bool, fallback);
    ConnectorLaunchOptions options = bareOptions();
    options.gameMode = mode;
    options.streamEngine = engine;
    QCOMPARE(effectiveGameMode(options), effective);
    QCOMPARE(allowsInputFallback(options), fallback);
}

void TestConnectorArgumentList::withGameModeChangesOnlyAmongDirectModes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("result");
    // The mode changes only if both the old and the new one are among 11, 12 and 13. From 21 to 11
    // it stays 21, and from 11 to 21 it stays 11.
    QTest::newRow("12 to 11") << 12 << 11 << 11;
    QTest::newRow("11 to 13") << 11 << 13 << 13;
    QTest::newRow("same") << 12 << 12 << 12;
    QTest::newRow("21 to 11") << 21 << 11 << 21;
    QTest::newRow("11 to 21") << 11 << 21 << 11;
    QTest::newRow("10 to 11") << 10 << 11 << 10;
    QTest::newRow("12 to 10") << 12 << 10 << 12;
}

void TestConnectorArgumentList::withGameModeChangesOnlyAmongDirectModes()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, result);
    ConnectorLaunchOptions options = bareOptions();
    options.gameMode = from;
    options.streamEngine = u"gd"_qs;
    // A value that is not the default, so that a copy which lost other fields would fail the
    // comparison of the whole options below.
    options.pairingPin = u"1234"_qs;
    const ConnectorLaunchOptions changed = withGameMode(options, to);
    QCOMPARE(changed.gameMode, result);
    ConnectorLaunchOptions expected = options;
    expected.gameMode = result;
    QVERIFY(changed == expected);
}

void TestConnectorArgumentList::clientSafeCopyAddsTheLastEntry()
{
    ConnectorLaunchOptions options = bareOptions();
    options.gameMode = 12;
    options.streamEngine = u"gd"_qs;
    const ConnectorLaunchOptions safe = clientSafeCopy(options);
    QVERIFY(safe.clientSafe);
    QCOMPARE(safe.gameMode, 12);
    // Built from the original options after the copy was made. If the copying had marked the
    // original too, the entry would appear twice in the expected list.
    QStringList expected = buildConnectorArgumentList(options);
    expected << u"/clientsafe=1"_qs;
    QCOMPARE(buildConnectorArgumentList(safe), expected);
}

QTEST_GUILESS_MAIN(TestConnectorArgumentList)
#include "tst_connectorargumentlist.moc"
