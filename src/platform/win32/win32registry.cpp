/*
 * Reads, writes and deletes values under the current user's registry hive. Win32Registry opens or
 * creates a key and hands it over as an owning object, through which the values are then reached.
 * Text is UTF-8 on the caller's side and UTF-16 in the registry, while data of other types passes
 * through as raw bytes.
 */
#include "platform/win32/win32registry.h"

#include "platform/win32/widetext.h"

#include <windows.h>

#include <vector>

namespace kavnir::platform {

namespace {

// REG_MULTI_SZ is left out: its inner NULs separate strings, so it is returned as bytes.
bool isTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK;
}

// Owns one open key and closes it when destroyed; copying is deleted so that it is closed only
// once.
class Win32RegistryKey : public RegistryKey
{
public:
    explicit Win32RegistryKey(HKEY key)
        : m_key(key)
    {}
    ~Win32RegistryKey() override { RegCloseKey(m_key); }
    Win32RegistryKey(const Win32RegistryKey &) = delete;
    Win32RegistryKey &operator=(const Win32RegistryKey &) = delete;

    std::optional<RegistryValue> readValue(const std::string &name) override
    {
        const std::wstring wideName = toWide(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(m_key, wideName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        // The value may grow between the two calls; ask again with the size it then needs.
        std::vector<BYTE> data;
        // Starts as "more data" so that the loop runs at least once. After four tries a value that
        // keeps growing counts as unreadable.
        LSTATUS status = ERROR_MORE_DATA;
        for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
            // One spare character is added: a measured size of 10 gives a 12-byte buffer. A failed
            // try leaves the newly needed size in `size` for the next round.
            data.assign(size + sizeof(wchar_t), 0);
            size = DWORD(data.size());
            status = RegQueryValueExW(m_key, wideName.c_str(), nullptr, &type, data.data(), &size);
        }
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        // Cuts the spare room off again, down to what was really read.
        data.resize(size);
        RegistryValue value{static_cast<RegistryValueType>(type), {}};
        if (isTextType(type)) {
            // Stored text may or may not end in NUL characters; they are not part of it.
            std::size_t units = data.size() / sizeof(wchar_t);
            // The unit count is rounded down, so 7 bytes give 3 units and an odd last byte is
            // dropped.
            const auto *text = reinterpret_cast<const wchar_t *>(data.data());
            while (units > 0 && text[units - 1] == L'\0')
                --units;
            value.data = toUtf8(text, units);
        } else {
            value.data.assign(data.begin(), data.end());
        }
        return value;
    }

    bool writeString(const std::string &name, const std::string &value) override
    {
        const std::wstring wideName = toWide(name);
        const std::wstring wideValue = toWide(value);
        // The registry wants the size in bytes with the NUL included: "ab" is 3 units, so 6 bytes.
        const DWORD bytes = DWORD((wideValue.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(m_key, wideName.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE *>(wideValue.c_str()),
                              bytes) == ERROR_SUCCESS;
    }

    bool deleteValue(const std::string &name) override
    {
        const LSTATUS status = RegDeleteValueW(m_key, toWide(name).c_str());
        // A value that was not there counts as deleted, so repeating the call does no harm.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }

private:
    HKEY m_key;
};

} // namespace

std::unique_ptr<RegistryKey> Win32Registry::openKey(const std::string &path, RegistryAccess access)
{
    HKEY key = nullptr;
    // A key opened for reading lacks the rights to set or delete values, so writeString and
    // deleteValue fail on it.
    const REGSAM rights = access == RegistryAccess::read ? KEY_READ : KEY_ALL_ACCESS;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, toWide(path).c_str(), 0, rights, &key) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<Win32RegistryKey>(key);
}

// Opens the key if it already exists, and otherwise creates it so that it survives a restart.
std::unique_ptr<RegistryKey> Win32Registry::createKey(const std::string &path)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, toWide(path).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<Win32RegistryKey>(key);
}

} // namespace kavnir::platform
