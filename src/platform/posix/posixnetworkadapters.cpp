/*
 * Lists network interfaces by joining two sources on the interface name: getifaddrs gives type,
 * hardware address and state, and the routing table's text gives gateway and metric. list reads
 * the table once, then looks each interface up in the map that parseDefaultRoutes made. A table
 * that cannot be read counts as empty text, so the adapters are still listed, only without
 * gateways.
 */
#include "platform/posix/posixnetworkadapters.h"

#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sstream>

namespace kavnir::platform {

namespace {

constexpr unsigned long routeUp = 0x1;
constexpr unsigned long routeGateway = 0x2;

std::uint32_t interfaceType(const ifaddrs &entry, const sockaddr_ll &link)
{
    // Loopback is settled first, by flag or hardware type; any type not named below counts as
    // Ethernet.
    if (entry.ifa_flags & IFF_LOOPBACK || link.sll_hatype == ARPHRD_LOOPBACK)
        return interfaceTypeSoftwareLoopback;
    switch (link.sll_hatype) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_NONE:
        return interfaceTypeTunnel;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_RADIOTAP:
        return interfaceTypeWireless;
    default:
        return interfaceTypeEthernet;
    }
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

PosixNetworkAdapters::PosixNetworkAdapters(std::string routeTablePath)
    : m_routeTablePath(std::move(routeTablePath))
{}

std::optional<std::vector<NetworkAdapter>> PosixNetworkAdapters::list()
{
    ifaddrs *entries = nullptr;
    if (::getifaddrs(&entries) != 0)
        return std::nullopt;
    const std::map<std::string, std::uint32_t> routes =
        parseDefaultRoutes(readFile(m_routeTablePath));
    std::vector<NetworkAdapter> adapters;
    for (const ifaddrs *entry = entries; entry; entry = entry->ifa_next) {
        // getifaddrs gives an entry per address, so an interface can appear several times. The
        // AF_PACKET entry is the one with the hardware address; an entry may also have no address
        // at all.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto &link = *reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
        NetworkAdapter adapter;
        adapter.interfaceType = interfaceType(*entry, link);
        // The length is capped at the size of `sll_addr` so the copy stays inside the field; a
        // length of zero gives an empty address.
        adapter.physicalAddress.assign(
            link.sll_addr,
            link.sll_addr + std::min<std::size_t>(link.sll_halen, sizeof link.sll_addr));
        // IFF_UP says the interface is switched on, IFF_RUNNING that it is operational; up needs
        // both.
        const bool up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        adapter.operStatus = up ? operStatusUp : operStatusDown;
        if (const auto route = routes.find(entry->ifa_name); route != routes.end()) {
            adapter.hasGateway = true;
            adapter.ipv4Metric = route->second;
        }
        adapters.push_back(std::move(adapter));
    }
    ::freeifaddrs(entries);
    return adapters;
}

std::map<std::string, std::uint32_t> parseDefaultRoutes(const std::string &routeTable)
{
    std::map<std::string, std::uint32_t> routes;
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flagsText;
        unsigned long refCount = 0, use = 0;
        std::uint32_t metric = 0;
        if (!(fields >> name >> destination >> gateway >> flagsText >> refCount >> use >> metric))
            continue;
        unsigned long flags = 0;
        try {
            flags = std::stoul(flagsText, nullptr, 16);
        } catch (const std::exception &) {
            // stoul throws when the text is not hexadecimal or too large; that row is skipped and
            // the rest still count.
            continue;
        }
        // A default route has an all-zero destination. Flags of 0003 pass both tests, while 0001
        // lacks the gateway bit.
        if (destination != "00000000" || (flags & routeUp) == 0 || (flags & routeGateway) == 0)
            continue;
        const auto known = routes.find(name);
        // With metrics 600 and then 100 for one interface, 100 is kept, whatever the order of the
        // rows.
        if (known == routes.end() || metric < known->second)
            routes[name] = metric;
    }
    return routes;
}

} // namespace kavnir::platform
