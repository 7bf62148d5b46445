#pragma once

#include "platform/registry.h"

namespace kavnir::platform {

// HKEY_CURRENT_USER through the registry functions of advapi32.
class Win32Registry : public Registry
{
public:
    std::unique_ptr<RegistryKey> openKey(const std::string &path, RegistryAccess access) override;
    std::unique_ptr<RegistryKey> createKey(const std::string &path) override;
};

} // namespace kavnir::platform
