#pragma once

#include "platform/networkadapters.h"

#include <string>
#include <vector>

namespace kavnir::platform {

// Six pairs of upper-case hexadecimal digits joined with "-", or empty for anything that
// is not a usable address (wrong length, all zeros, all ones).
std::string normalizeMacText(const std::string &text);

// The address of the adapter that carries the PC's traffic: an up, gatewayed, physical
// adapter with the lowest IPv4 metric; the earlier one on a tie. Empty when none fits.
std::string chooseAdapterAddress(const std::vector<NetworkAdapter> &adapters);

inline constexpr std::size_t maxAdaptersExamined = 512;

} // namespace kavnir::platform
