/*
 * Gives the whole process one cached MAC address and normalizes address text through the platform
 * helper.
 */
#include "system/macaddress.h"

#include "platform/adapterchoice.h"
#include "system/clientmacaddresscache.h"

namespace kavnir {

QCoro::Task<QString> getClientMacAddress()
{
    // Static because the coroutine returned by get() still uses the cache after this function has
    // returned.
    static ClientMacAddressCache cache;
    return cache.get();
}

QString normalizeMacAddress(const QString &text)
{
    return QString::fromStdString(platform::normalizeMacText(text.toStdString()));
}

} // namespace kavnir
