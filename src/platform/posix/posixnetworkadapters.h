#pragma once

#include "platform/networkadapters.h"

#include <map>
#include <string>

namespace kavnir::platform {

// Adapters from getifaddrs, with gateways and metrics taken from the kernel's IPv4
// routing table: an interface has a gateway when a default route leaves through it, and
// its metric is the lowest such route's.
class PosixNetworkAdapters : public NetworkAdapters
{
public:
    explicit PosixNetworkAdapters(std::string routeTablePath = "/proc/net/route");

    std::optional<std::vector<NetworkAdapter>> list() override;

private:
    std::string m_routeTablePath;
};

// Interface name → lowest metric of its default routes, from /proc/net/route's text.
std::map<std::string, std::uint32_t> parseDefaultRoutes(const std::string &routeTable);

} // namespace kavnir::platform
