#pragma once

#include "platform/registry.h"

#include <map>
#include <mutex>

namespace kavnir::platform {

// The current user's hive kept in one file, for systems without a registry. Key and value
// names compare without regard to ASCII case, as the Windows registry compares them.
// A line that cannot be read is skipped and the rest kept; a file that cannot be used at
// all is set aside beside itself and a fresh hive started, so that the settings keep
// working after a crash or a hand edit.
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
    void setRepairListener(RegistryRepairListener listener) override;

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
    std::optional<Hive> load();
    std::optional<Hive> setAside();
    bool save(const Hive &hive) const;
    // Tells the listener outside the lock, so that it may use the registry itself.
    void deliverRepair();

    std::mutex m_mutex;
    std::string m_filePath;
    unsigned m_failing = 0;
    RegistryRepairListener m_repairListener;
    std::optional<RegistryRepair> m_undeliveredRepair;
};

} // namespace kavnir::platform
