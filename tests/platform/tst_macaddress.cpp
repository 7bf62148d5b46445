/*
 * Checks how a MAC address is normalised, chosen from a list of adapters and cached, and how a
 * routing table is reduced to one metric per interface. The table-driven tests feed plain data to
 * functions that need no system access. The cache tests install a FakeNetworkAdapters through
 * ScopedServicesOverride and count how often it is asked. The last test runs against the real
 * adapters of the machine, so it can only check the form of the result and that it stays the same.
 */
#include "fakeplatform.h"
#include "platform/adapterchoice.h"
#include "platform/posix/posixnetworkadapters.h"
#include "system/clientmacaddresscache.h"
#include "system/macaddress.h"
#include "taskwait.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using kavnir::platform::NetworkAdapter;
using Adapters = std::vector<NetworkAdapter>;
using RouteMap = std::map<std::string, std::uint32_t>;

// The aliases are needed as well as the registration: a std::map type written out here would have
// its comma taken as a separator between macro arguments.
Q_DECLARE_METATYPE(Adapters)
Q_DECLARE_METATYPE(RouteMap)

namespace {

// The defaults describe an adapter that qualifies: Ethernet, up and with a gateway. A table row
// then changes just the property it is about.
NetworkAdapter adapter(std::vector<std::uint8_t> address, std::uint32_t metric,
                       std::uint32_t type = kavnir::platform::interfaceTypeEthernet,
                       bool gateway = true, std::uint32_t status = kavnir::platform::operStatusUp)
{
    return NetworkAdapter{type, std::move(address), status, gateway, metric};
}

// The addresses differ so that the result tells which adapter was chosen. The virtualBox one
// serves as a decoy that has to lose in each row using it.
const std::vector<std::uint8_t> wired{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
const std::vector<std::uint8_t> wireless{0xa4, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5};
const std::vector<std::uint8_t> virtualBox{0x0a, 0x00, 0x27, 0x00, 0x00, 0x0c};

} // namespace

class TestMacAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data();
    void normalize();
    void choice_data();
    void choice();
    void defaultRoutes_data();
    void defaultRoutes();
    void computedOnceAndShared();
    void emptyStaysEmptyForTheRun();
    void failedEnumerationGivesEmpty();
    void thisMachinesAddressIsNormalisedOrEmpty();
};

void TestMacAddress::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colons lower case") << u"00:1a:2b:3c:4d:5e"_qs << u"00-1A-2B-3C-4D-5E"_qs;
    QTest::newRow("bare digits") << u"001A2B3C4D5E"_qs << u"00-1A-2B-3C-4D-5E"_qs;
    QTest::newRow("dashes kept") << u"A4-B1-C2-D3-E4-F5"_qs << u"A4-B1-C2-D3-E4-F5"_qs;
    // Everything but hex digits is dropped and exactly twelve digits must remain, so the
    // separators do not matter.
    QTest::newRow("junk between digits") << u" 00.1a_2b 3c/4d+5e "_qs << u"00-1A-2B-3C-4D-5E"_qs;
    // All zeros and all ones are well formed but identify no adapter, so both come out empty.
    QTest::newRow("zeros") << u"00-00-00-00-00-00"_qs << QString();
    QTest::newRow("broadcast") << u"ff:ff:ff:ff:ff:ff"_qs << QString();
    // Five pairs leave ten digits and seven pairs leave fourteen; neither is padded or cut to
    // twelve.
    QTest::newRow("too short") << u"00:1a:2b:3c:4d"_qs << QString();
    QTest::newRow("too long") << u"00:1a:2b:3c:4d:5e:6f"_qs << QString();
    QTest::newRow("empty") << QString() << QString();
    // Dropping g and h leaves 001a2b3c4d5e, which is twelve digits and therefore accepted.
    QTest::newRow("non-hex letters dropped") << u"0g0h1a2b3c4d5e"_qs << u"00-1A-2B-3C-4D-5E"_qs;
}

void TestMacAddress::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(kavnir::normalizeMacAddress(text), expected);
}

void TestMacAddress::choice_data()
{
    using namespace kavnir::platform;
    QTest::addColumn<Adapters>("adapters");
    QTest::addColumn<QString>("expected");

    // The lowest metric among the qualifying adapters wins. The wireless one is listed first, so
    // the list order cannot produce the expected answer.
    QTest::newRow("wired 25 beats wireless 35")
        << Adapters{adapter(wireless, 35, interfaceTypeWireless), adapter(wired, 25)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    // Metric 5 would beat 35, so only the missing gateway can keep this adapter out.
    QTest::newRow("host-only adapter without gateway never chosen")
        << Adapters{adapter(virtualBox, 5, interfaceTypeEthernet, false), adapter(wireless, 35)}
        << u"A4-B1-C2-D3-E4-F5"_qs;
    QTest::newRow("tunnel with the lowest metric skipped")
        << Adapters{adapter(virtualBox, 1, interfaceTypeTunnel), adapter(wired, 25)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    QTest::newRow("loopback skipped")
        << Adapters{adapter(virtualBox, 1, interfaceTypeSoftwareLoopback), adapter(wired, 25)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    // A rejected address must not end the search: 5 is skipped, then 35 beats 45.
    QTest::newRow("all-zero address skipped, next best taken")
        << Adapters{adapter({0, 0, 0, 0, 0, 0}, 5), adapter(wireless, 35), adapter(wired, 45)}
        << u"A4-B1-C2-D3-E4-F5"_qs;
    QTest::newRow("all-ones address skipped")
        << Adapters{adapter({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 5), adapter(wired, 45)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    QTest::newRow("down adapter skipped")
        << Adapters{adapter(wireless, 5, interfaceTypeEthernet, true, operStatusDown),
                    adapter(wired, 45)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    // Only six-byte addresses qualify; a longer one is skipped, not shortened.
    QTest::newRow("eight-byte address skipped")
        << Adapters{adapter({1, 2, 3, 4, 5, 6, 7, 8}, 5), adapter(wired, 45)}
        << u"00-1A-2B-3C-4D-5E"_qs;
    // A later adapter has to be strictly better to replace the current choice, so a tie stays with
    // the first.
    QTest::newRow("equal metrics keep the earlier")
        << Adapters{adapter(wireless, 25), adapter(wired, 25)} << u"A4-B1-C2-D3-E4-F5"_qs;
    // The search starts from this value, the largest signed 32-bit number, and needs a metric
    // below it. An adapter exactly at the bound gives an empty result even when it is the only
    // one.
    QTest::newRow("metric at the starting bound never chosen")
        << Adapters{adapter(wired, 2147483647u)} << QString();
    QTest::newRow("no adapters") << Adapters{} << QString();

    // Fills the list to the examination limit with tunnels, which never qualify, so that any
    // result must come from the one adapter placed at the edge.
    Adapters capped(kavnir::platform::maxAdaptersExamined, adapter(wired, 25, interfaceTypeTunnel));
    // The copy is taken before capped grows, so its last element sits exactly on the limit.
    Adapters lastExamined = capped;
    lastExamined.back() = adapter(wireless, 60);
    // This adapter would win on every count, but it lies one place beyond the limit.
    capped.push_back(adapter(wired, 10));
    QTest::newRow("adapter past the 512th never examined") << capped << QString();
    QTest::newRow("512th adapter still examined") << lastExamined << u"A4-B1-C2-D3-E4-F5"_qs;
}

void TestMacAddress::choice()
{
    QFETCH(Adapters, adapters);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(kavnir::platform::chooseAdapterAddress(adapters)), expected);
}

void TestMacAddress::defaultRoutes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<RouteMap>("expected");
    // The column titles of the Linux routing table in /proc/net/route; the parser must not take
    // this line for a route.
    const QString titles =
        u"Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"_qs;
    // A destination of 00000000 marks a default route. The third line is a subnet route on eth0
    // and contributes nothing.
    QTest::newRow("wired and wireless defaults")
        << titles + u"eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                    "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                    "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"_qs
        << RouteMap{{"eth0", 100}, {"wlan0", 600}};
    // With metrics 700 and 20 for the same interface the smaller is kept, although it comes
    // second.
    QTest::newRow("lowest of two defaults on one interface")
        << titles + u"eth0\t00000000\t0100A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
                    "eth0\t00000000\t0200A8C0\t0003\t0\t0\t20\t00000000\t0\t0\t0\n"_qs
        << RouteMap{{"eth0", 20}};
    QTest::newRow("subnet route only: no gateway")
        << titles + u"vboxnet0\t0038A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"_qs
        << RouteMap{};
    // Flags are hexadecimal bits, 1 for up and 2 for gateway. 0002 lacks the first, whereas 0003
    // in the rows above has both.
    QTest::newRow("default route that is down")
        << titles + u"eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"_qs
        << RouteMap{};
    // One line is separated by a blank where tabs are expected, the other has flags that are not a
    // number. Each is passed over without failing the whole table.
    QTest::newRow("garbled lines ignored")
        << titles + u"eth0 00000000\nwlan0\t00000000\t0101A8C0\tzz\t0\t0\t600\n"_qs << RouteMap{};
    QTest::newRow("empty") << QString() << RouteMap{};
}

void TestMacAddress::defaultRoutes()
{
    QFETCH(QString, table);
    QFETCH(RouteMap, expected);
    QCOMPARE(kavnir::platform::parseDefaultRoutes(table.toStdString()), expected);
}

void TestMacAddress::computedOnceAndShared()
{
    // Declared before the override, so it is destroyed after the services stop pointing to it.
    kavnir::test::FakeNetworkAdapters fake;
    fake.adapters = Adapters{adapter(wired, 25)};
    kavnir::platform::Services services = kavnir::platform::services();
    services.networkAdapters = &fake;
    kavnir::platform::ScopedServicesOverride override(services);

    kavnir::ClientMacAddressCache cache;
    // Both requests are started before either is awaited, and the second is awaited first, so a
    // caller that joins late must still get the shared result.
    QCoro::Task<QString> first = cache.get();
    QCoro::Task<QString> second = cache.get();
    QCOMPARE(kavnir::test::waitForTask(std::move(second)), u"00-1A-2B-3C-4D-5E"_qs);
    QCOMPARE(kavnir::test::waitForTask(std::move(first)), u"00-1A-2B-3C-4D-5E"_qs);
    // A new enumeration would now return the wireless address; the unchanged answer shows that the
    // first one was kept.
    fake.adapters = Adapters{adapter(wireless, 1)};
    QCOMPARE(kavnir::test::waitForTask(cache.get()), u"00-1A-2B-3C-4D-5E"_qs);
    // Three requests, one enumeration.
    QCOMPARE(fake.calls, 1);
}

void TestMacAddress::emptyStaysEmptyForTheRun()
{
    kavnir::test::FakeNetworkAdapters fake;
    fake.adapters = Adapters{};
    kavnir::platform::Services services = kavnir::platform::services();
    services.networkAdapters = &fake;
    kavnir::platform::ScopedServicesOverride override(services);

    kavnir::ClientMacAddressCache cache;
    QCOMPARE(kavnir::test::waitForTask(cache.get()), QString());
    fake.adapters = Adapters{adapter(wired, 25)};
    // An empty result is cached like any other, so an adapter that appears later is not picked up
    // by this cache.
    QCOMPARE(kavnir::test::waitForTask(cache.get()), QString());
    QCOMPARE(fake.calls, 1);
}

void TestMacAddress::failedEnumerationGivesEmpty()
{
    // The list is left unset here, unlike the empty list in the test above; the caller sees the
    // same empty text for both.
    kavnir::test::FakeNetworkAdapters fake;
    kavnir::platform::Services services = kavnir::platform::services();
    services.networkAdapters = &fake;
    kavnir::platform::ScopedServicesOverride override(services);
    kavnir::ClientMacAddressCache cache;
    QCOMPARE(kavnir::test::waitForTask(cache.get()), QString());
}

void TestMacAddress::thisMachinesAddressIsNormalisedOrEmpty()
{
    kavnir::platform::PosixNetworkAdapters adapters;
    const std::optional<Adapters> listed = adapters.list();
    // An empty optional would mean that the enumeration itself failed, which is different from
    // finding no adapters.
    QVERIFY(listed);
    // The loopback interface is always there and never a candidate.
    QVERIFY(std::any_of(listed->begin(), listed->end(), [](const NetworkAdapter &a) {
        return a.interfaceType == kavnir::platform::interfaceTypeSoftwareLoopback;
    }));
    const QString address = kavnir::test::waitForTask(kavnir::getClientMacAddress());
    // Empty is accepted because a machine without a default route has no candidate.
    QVERIFY2(address.isEmpty() ||
                 QRegularExpression(u"^([0-9A-F]{2}-){5}[0-9A-F]{2}$"_qs).match(address).hasMatch(),
             qPrintable(address));
    QCOMPARE(kavnir::test::waitForTask(kavnir::getClientMacAddress()), address);
}

// Runs under a QCoreApplication, which gives the tasks an event loop without needing a display.
QTEST_GUILESS_MAIN(TestMacAddress)
#include "tst_macaddress.moc"
