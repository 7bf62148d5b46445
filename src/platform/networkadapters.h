#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kavnir::platform {

// Interface types and operational status as Windows numbers them.
inline constexpr std::uint32_t interfaceTypeEthernet = 6;
inline constexpr std::uint32_t interfaceTypeWireless = 71;
inline constexpr std::uint32_t interfaceTypeSoftwareLoopback = 24;
inline constexpr std::uint32_t interfaceTypeTunnel = 131;
inline constexpr std::uint32_t operStatusUp = 1;
inline constexpr std::uint32_t operStatusDown = 2;

struct NetworkAdapter
{
    std::uint32_t interfaceType = 0;
    std::vector<std::uint8_t> physicalAddress;
    std::uint32_t operStatus = operStatusDown;
    bool hasGateway = false;
    std::uint32_t ipv4Metric = 0;
};

class NetworkAdapters
{
public:
    virtual ~NetworkAdapters() = default;
    // The adapters in the system's order; nothing when the system could not list them.
    virtual std::optional<std::vector<NetworkAdapter>> list() = 0;
};

} // namespace kavnir::platform
