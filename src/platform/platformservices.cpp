/*
 * Guards an optional replacement of the native services with one mutex. Nested overrides must end
 * in reverse order, since each puts back the set it found.
 */
#include "platform/platformservices.h"

#include <mutex>
#include <optional>

namespace kavnir::platform {

namespace {
std::mutex servicesMutex;
std::optional<Services> replacedServices;
} // namespace

Services services()
{
    std::lock_guard lock(servicesMutex);
    if (replacedServices)
        return *replacedServices;
    return nativeServices();
}

// The previous set is read before the body takes the lock, because services() locks the same
// non-recursive mutex.
ScopedServicesOverride::ScopedServicesOverride(const Services &replacement)
    : m_previous(services())
{
    std::lock_guard lock(servicesMutex);
    replacedServices = replacement;
}

ScopedServicesOverride::~ScopedServicesOverride()
{
    std::lock_guard lock(servicesMutex);
    replacedServices = m_previous;
}

} // namespace kavnir::platform
