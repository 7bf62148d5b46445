#pragma once

#include <cstdint>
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

// The current user's registry hive. Key paths use backslashes, as Windows spells them.
class Registry
{
public:
    virtual ~Registry() = default;
    virtual std::unique_ptr<RegistryKey> openKey(const std::string &path,
                                                 RegistryAccess access) = 0;
    // Creates the key and its parents when missing and opens it with full access.
    virtual std::unique_ptr<RegistryKey> createKey(const std::string &path) = 0;
};

} // namespace kavnir::platform
