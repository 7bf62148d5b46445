#pragma once

#include "platform/registry.h"

#include <map>
#include <mutex>

namespace kavnir::platform {

// The current user's hive kept in one file, for systems without a registry. Key and value
// names compare without regard to ASCII case, as the Windows registry compares them.
class FileRegistry : public Registry
{
public:
    enum Operation : unsigned
    {
        openOperation = 1,
        createOperation = 2,
        readOperation = 4,
        writeOperation = 8,
    };

    explicit FileRegistry(std::string filePath);

    std::unique_ptr<RegistryKey> openKey(const std::string &path, RegistryAccess access) override;
    std::unique_ptr<RegistryKey> createKey(const std::string &path) override;

    // Stores a value of any type, creating its key; what a program other than the
    // launcher may have left in the hive.
    bool storeValue(const std::string &keyPath, const std::string &name,
                    const RegistryValue &value);

    // Makes the given operations fail until called again, as a locked or damaged hive would.
    void failOperations(unsigned operations);

    std::optional<RegistryValue> readValue(const std::string &keyPath, const std::string &name);
    bool writeValue(const std::string &keyPath, const std::string &name,
                    const RegistryValue &value);
    bool removeValue(const std::string &keyPath, const std::string &name);

private:
    struct Key
    {
        // Lower-cased value name → spelled name and value.
        std::map<std::string, std::pair<std::string, RegistryValue>> values;
    };
    using Hive = std::map<std::string, Key>;

    bool failing(Operation operation) const;
    std::optional<Hive> load() const;
    bool save(const Hive &hive) const;

    std::mutex m_mutex;
    std::string m_filePath;
    unsigned m_failing = 0;
};

} // namespace kavnir::platform
