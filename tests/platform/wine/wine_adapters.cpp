/*
 * Lists the network adapters through the Win32 class under Wine and checks that the address chosen
 * from them is either empty or normalised, and that a second listing leads to the same choice.
 */
#include "platform/adapterchoice.h"
#include "platform/win32/win32networkadapters.h"
#include "winetest.h"

#include <cctype>
#include <cstdio>

using namespace kavnir::platform;

namespace {

bool isNormalised(const std::string &address)
{
    // Six bytes as two hex digits each plus five dashes make 17 characters, with the dashes at
    // indexes 2, 5, 8, 11 and 14. Lower-case hex digits are refused.
    if (address.size() != 17)
        return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (i % 3 == 2 ? c != '-'
                       : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

WINE_TEST(enumerationGivesANormalisedAddressOrNone)
{
    Win32NetworkAdapters adapters;
    const std::optional<std::vector<NetworkAdapter>> listed = adapters.list();
    // A failed check does not leave the test, so an empty optional needs its own way out before it
    // is read.
    WINE_CHECK(listed.has_value());
    if (!listed)
        return;
    for (const NetworkAdapter &adapter : *listed) {
        WINE_CHECK(adapter.physicalAddress.size() <= 8);
        std::printf("adapter type %u, %zu-byte address, status %u, gateway %d, metric %u\n",
                    adapter.interfaceType, adapter.physicalAddress.size(), adapter.operStatus,
                    adapter.hasGateway ? 1 : 0, adapter.ipv4Metric);
    }
    const std::string chosen = chooseAdapterAddress(*listed);
    WINE_CHECK(chosen.empty() || isNormalised(chosen));
    // Asking twice gives the same answer.
    const std::optional<std::vector<NetworkAdapter>> again = adapters.list();
    WINE_CHECK(again && chooseAdapterAddress(*again) == chosen);
}

WINE_TEST_MAIN()
