/*
 * Works out this PC's MAC address on the first request and hands the stored answer to later ones.
 * A missing service, a failed listing or an exception gives an empty text, which is stored like
 * any other answer.
 */
#include "platform/clientmacaddresscache.h"

#include "platform/adapterchoice.h"
#include "platform/platformservices.h"

namespace kavnir {

namespace {

QString computeClientMacAddress()
{
    platform::NetworkAdapters *adapters = platform::services().networkAdapters;
    if (!adapters)
        return {};
    try {
        const std::optional<std::vector<platform::NetworkAdapter>> listed = adapters->list();
        if (!listed)
            return {};
        return QString::fromStdString(platform::chooseAdapterAddress(*listed));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

QCoro::Task<QString> ClientMacAddressCache::get()
{
    if (!m_address)
        m_address = computeClientMacAddress();
    co_return *m_address;
}

} // namespace kavnir
