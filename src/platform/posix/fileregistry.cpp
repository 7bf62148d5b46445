#include "platform/posix/fileregistry.h"

#include "platform/posix/posixfilesystem.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kavnir::platform {

namespace {

std::string lowered(const std::string &text)
{
    std::string result = text;
    for (char &c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Key paths compare case-blind and without stray separators at either end.
std::string keyId(const std::string &path)
{
    std::string id = lowered(path);
    while (!id.empty() && id.front() == '\\')
        id.erase(id.begin());
    while (!id.empty() && id.back() == '\\')
        id.pop_back();
    return id;
}

std::string toHex(const std::string &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> fromHex(const std::string &text)
{
    if (text == "-")
        return std::string();
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = std::isxdigit(static_cast<unsigned char>(text[i]))
                             ? std::stoi(text.substr(i, 1), nullptr, 16)
                             : -1;
        const int low = std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                            ? std::stoi(text.substr(i + 1, 1), nullptr, 16)
                            : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string hexField(const std::string &bytes)
{
    return bytes.empty() ? std::string("-") : toHex(bytes);
}

class FileRegistryKey : public RegistryKey
{
public:
    FileRegistryKey(FileRegistry &registry, std::string path, RegistryAccess access)
        : m_registry(registry)
        , m_path(std::move(path))
        , m_access(access)
    {}

    std::optional<RegistryValue> readValue(const std::string &name) override
    {
        return m_registry.readValue(m_path, name);
    }

    bool writeString(const std::string &name, const std::string &value) override
    {
        if (m_access != RegistryAccess::fullAccess)
            return false;
        return m_registry.writeValue(m_path, name, RegistryValue{RegistryValueType::string, value});
    }

    bool deleteValue(const std::string &name) override
    {
        if (m_access != RegistryAccess::fullAccess)
            return false;
        return m_registry.removeValue(m_path, name);
    }

private:
    FileRegistry &m_registry;
    std::string m_path;
    RegistryAccess m_access;
};

} // namespace

FileRegistry::FileRegistry(std::string filePath)
    : m_filePath(std::move(filePath))
{}

std::unique_ptr<RegistryKey> FileRegistry::openKey(const std::string &path, RegistryAccess access)
{
    std::lock_guard lock(m_mutex);
    if (failing(openOperation))
        return nullptr;
    const std::optional<Hive> hive = load();
    if (!hive || !hive->contains(keyId(path)))
        return nullptr;
    return std::make_unique<FileRegistryKey>(*this, path, access);
}

std::unique_ptr<RegistryKey> FileRegistry::createKey(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    if (failing(createOperation) || keyId(path).empty())
        return nullptr;
    std::optional<Hive> hive = load();
    if (!hive)
        return nullptr;
    // Creating a key creates its parents, as the registry does.
    const std::string id = keyId(path);
    for (std::size_t end = id.find('\\'); end != std::string::npos; end = id.find('\\', end + 1))
        (*hive)[id.substr(0, end)];
    (*hive)[id];
    if (!save(*hive))
        return nullptr;
    return std::make_unique<FileRegistryKey>(*this, path, RegistryAccess::fullAccess);
}

bool FileRegistry::storeValue(const std::string &keyPath, const std::string &name,
                              const RegistryValue &value)
{
    if (!createKey(keyPath))
        return false;
    return writeValue(keyPath, name, value);
}

void FileRegistry::failOperations(unsigned operations)
{
    std::lock_guard lock(m_mutex);
    m_failing = operations;
}

std::optional<RegistryValue> FileRegistry::readValue(const std::string &keyPath,
                                                     const std::string &name)
{
    std::lock_guard lock(m_mutex);
    if (failing(readOperation))
        return std::nullopt;
    const std::optional<Hive> hive = load();
    if (!hive)
        return std::nullopt;
    const auto key = hive->find(keyId(keyPath));
    if (key == hive->end())
        return std::nullopt;
    const auto value = key->second.values.find(lowered(name));
    if (value == key->second.values.end())
        return std::nullopt;
    return value->second.second;
}

bool FileRegistry::writeValue(const std::string &keyPath, const std::string &name,
                              const RegistryValue &value)
{
    std::lock_guard lock(m_mutex);
    if (failing(writeOperation))
        return false;
    std::optional<Hive> hive = load();
    if (!hive)
        return false;
    const auto key = hive->find(keyId(keyPath));
    if (key == hive->end())
        return false;
    key->second.values[lowered(name)] = {name, value};
    return save(*hive);
}

bool FileRegistry::removeValue(const std::string &keyPath, const std::string &name)
{
    std::lock_guard lock(m_mutex);
    if (failing(writeOperation))
        return false;
    std::optional<Hive> hive = load();
    if (!hive)
        return false;
    const auto key = hive->find(keyId(keyPath));
    if (key == hive->end())
        return false;
    if (key->second.values.erase(lowered(name)) == 0)
        return true;
    return save(*hive);
}

bool FileRegistry::failing(Operation operation) const
{
    return (m_failing & operation) != 0;
}

// One line per key ("K path") and per value ("V path name type data"), every text hex-encoded
// so names and data may hold any byte.
std::optional<FileRegistry::Hive> FileRegistry::load() const
{
    if (m_filePath.empty())
        return std::nullopt;
    Hive hive;
    std::ifstream in(m_filePath, std::ios::binary);
    if (!in)
        return std::filesystem::exists(m_filePath) ? std::nullopt : std::optional<Hive>(hive);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, path, name, data;
        std::uint32_t type = 0;
        fields >> kind >> path;
        const std::optional<std::string> keyPath = fromHex(path);
        if (!keyPath)
            return std::nullopt;
        Key &key = hive[*keyPath];
        if (kind == "K")
            continue;
        if (kind != "V" || !(fields >> name >> type >> data))
            return std::nullopt;
        const std::optional<std::string> valueName = fromHex(name);
        const std::optional<std::string> valueData = fromHex(data);
        if (!valueName || !valueData)
            return std::nullopt;
        key.values[lowered(*valueName)] = {
            *valueName, RegistryValue{static_cast<RegistryValueType>(type), *valueData}};
    }
    return hive;
}

bool FileRegistry::save(const Hive &hive) const
{
    std::error_code error;
    const std::filesystem::path target(m_filePath);
    std::filesystem::create_directories(target.parent_path(), error);
    const std::string temporary = m_filePath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const auto &[id, key] : hive) {
            out << "K " << hexField(id) << '\n';
            for (const auto &[lowerName, entry] : key.values) {
                out << "V " << hexField(id) << ' ' << hexField(entry.first) << ' '
                    << static_cast<std::uint32_t>(entry.second.type) << ' '
                    << hexField(entry.second.data) << '\n';
            }
        }
        if (!out.flush())
            return false;
    }
    PosixFileSystem fileSystem;
    return fileSystem.replaceFileAtomically(temporary, m_filePath) == ReplaceOutcome::replaced;
}

} // namespace kavnir::platform
