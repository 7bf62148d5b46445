#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kavnir::platform {

// Value types as the registry numbers them, so the Win32 layer passes them through.
enum class RegistryValueType : std::uint32_t
{
    none = 0,
    string = 1,
    expandString = 2,
    binary = 3,
    dword = 4,
    link = 6,
    multiString = 7,
    qword = 11,
};

// A value as stored: text types carry UTF-8 text, every other type its raw bytes.
struct RegistryValue
{
    RegistryValueType type = RegistryValueType::none;
    std::string data;
};

enum class RegistryAccess
{
    read,
    fullAccess
};

// An open key; closed when destroyed.
class RegistryKey
{
public:
    virtual ~RegistryKey() = default;
    virtual std::optional<RegistryValue> readValue(const std::string &name) = 0;
    virtual bool writeString(const std::string &name, const std::string &value) = 0;
    // True when the value is gone afterwards, also when it was never there.
    virtual bool deleteValue(const std::string &name) = 0;
};

// A hive that could not be used at all and was set aside so that a fresh one could start.
struct RegistryRepair
{
    std::string hivePath;
    std::string setAsidePath;
};

using RegistryRepairListener = std::function<void(const RegistryRepair &)>;

// The current user's registry hive. Key paths use backslashes, as Windows spells them.
class Registry
{
public:
    virtual ~Registry() = default;
    // Told once per hive that had to be set aside; a repair made before a listener was
    // set is told to the first listener. The system registry repairs itself and never
    // calls it.
    virtual void setRepairListener(RegistryRepairListener) {}
    virtual std::unique_ptr<RegistryKey> openKey(const std::string &path,
                                                 RegistryAccess access) = 0;
    // Creates the key and its parents when missing and opens it with full access.
    virtual std::unique_ptr<RegistryKey> createKey(const std::string &path) = 0;
};

} // namespace kavnir::platform
