/*
 * Picks one MAC address out of a list of network adapters. Unsuitable adapters are filtered out,
 * the bytes of the others become hex text that goes through normalizeMacText(), and the lowest
 * metric with a usable address wins.
 */
#include "platform/adapterchoice.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace kavnir::platform {

namespace {

bool isCandidate(const NetworkAdapter &adapter)
{
    return adapter.interfaceType != interfaceTypeSoftwareLoopback &&
           adapter.interfaceType != interfaceTypeTunnel && adapter.physicalAddress.size() == 6 &&
           adapter.operStatus == operStatusUp && adapter.hasGateway;
}

std::string lowerHex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

} // namespace

std::string normalizeMacText(const std::string &text)
{
    std::string digits;
    // Any character that is not a hex digit is dropped, so colons, hyphens and blanks are all
    // accepted as separators. Upper-casing here lets the all-ones test below match either case.
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 12 || digits == "000000000000" || digits == "FFFFFFFFFFFF")
        return {};
    std::string joined;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (i > 0)
            joined += '-';
        joined += digits.substr(i, 2);
    }
    return joined;
}

std::string chooseAdapterAddress(const std::vector<NetworkAdapter> &adapters)
{
    std::string chosen;
    // A metric of 2147483647 or more is never chosen. Metrics 25, 10, 10 pick the second adapter,
    // because the comparison is strict.
    std::uint32_t lowestMetric = std::numeric_limits<std::int32_t>::max();
    std::size_t examined = 0;
    for (const NetworkAdapter &adapter : adapters) {
        // Rejected adapters count towards the limit too.
        if (examined++ == maxAdaptersExamined)
            break;
        if (!isCandidate(adapter))
            continue;
        const std::string address = normalizeMacText(lowerHex(adapter.physicalAddress));
        if (!address.empty() && adapter.ipv4Metric < lowestMetric) {
            lowestMetric = adapter.ipv4Metric;
            chosen = address;
        }
    }
    return chosen;
}

} // namespace kavnir::platform
