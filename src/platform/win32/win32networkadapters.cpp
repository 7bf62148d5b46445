/*
 * Lists the network adapters by asking the system for the needed size, fetching the records and
 * copying the wanted fields out. No answer at all is kept apart from an empty list.
 */
#include "platform/win32/win32networkadapters.h"

#include "platform/adapterchoice.h"

#include <winsock2.h>

#include <iphlpapi.h>
#include <windows.h>

namespace kavnir::platform {

std::optional<std::vector<NetworkAdapter>> Win32NetworkAdapters::list()
{
    // With no buffer, "overflow" is the expected reply and carries the size; anything else, such
    // as no adapters found, ends the listing.
    ULONG size = 0;
    if (GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, nullptr, &size) !=
            ERROR_BUFFER_OVERFLOW ||
        size == 0)
        return std::nullopt;
    // Held as 8-byte units so the records inside are suitably aligned.
    std::vector<ULONGLONG> buffer((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
    auto *first = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data());
    // If the list has outgrown the buffer since it was measured, this fails and the caller gets no
    // list.
    if (GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_GATEWAYS, nullptr, first, &size) !=
        NO_ERROR)
        return std::nullopt;

    std::vector<NetworkAdapter> adapters;
    // The records are linked by pointers into the buffer, so their values are copied before it
    // goes.
    for (const IP_ADAPTER_ADDRESSES *entry = first; entry && adapters.size() < maxAdaptersExamined;
         entry = entry->Next) {
        NetworkAdapter adapter;
        adapter.interfaceType = entry->IfType;
        // Keeps the copy inside the record's fixed-size address array.
        const ULONG length =
            std::min<ULONG>(entry->PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH);
        adapter.physicalAddress.assign(entry->PhysicalAddress, entry->PhysicalAddress + length);
        adapter.operStatus = std::uint32_t(entry->OperStatus);
        adapter.hasGateway = entry->FirstGatewayAddress != nullptr;
        adapter.ipv4Metric = entry->Ipv4Metric;
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

} // namespace kavnir::platform
