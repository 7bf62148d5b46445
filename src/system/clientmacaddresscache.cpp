#include "system/clientmacaddresscache.h"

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
    // QCoro 0.8 moves from an lvalue given to co_return; hand it a copy so the cache keeps
    // its value.
    const QString address = *m_address;
    co_return address;
}

} // namespace kavnir
