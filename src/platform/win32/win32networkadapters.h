#pragma once

#include "platform/networkadapters.h"

namespace kavnir::platform {

// GetAdaptersAddresses over every address family, with gateways.
class Win32NetworkAdapters : public NetworkAdapters
{
public:
    std::optional<std::vector<NetworkAdapter>> list() override;
};

} // namespace kavnir::platform
