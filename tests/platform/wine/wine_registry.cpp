/*
 * Checks readSetting, writeSetting and deleteSetting against the real HKEY_CURRENT_USER hive. A
 * setting lives under the launcher key with a prefixed name, and may also sit under a legacy key
 * with its bare name; a read falls back to the legacy text and copies it forward. Values are
 * planted and inspected with plain registry calls, so an error in writing cannot be hidden by the
 * same error in reading. Every case calls clearKeys first, because the hive is shared and outlives
 * the run.
 */
#include "platform/settingsstore.h"
#include "platform/win32/win32registry.h"
#include "winetest.h"

#include <windows.h>

using namespace kavnir::platform;

namespace {

const wchar_t launcherKey[] = L"Software\\Ortelin\\kavnir_launcher";
const wchar_t legacyKey[] = L"Software\\Ortelin\\kavnir";

// Removes both keys, so every case starts from a hive without the launcher's values.
void clearKeys()
{
    // The call fails when the key is absent, which is the state wanted here, so the result is
    // dropped.
    RegDeleteTreeW(HKEY_CURRENT_USER, launcherKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, legacyKey);
}

bool setRaw(const wchar_t *keyPath, const wchar_t *name, DWORD type, const void *data, DWORD size)
{
    HKEY key = nullptr;
    // Opens the key or creates it when missing, so a test can plant a value straight after
    // clearKeys.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool set =
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

bool setText(const wchar_t *keyPath, const wchar_t *name, DWORD type, const std::wstring &text)
{
    // The size is in bytes and includes the ending NUL: "3" takes (1 + 1) * 2 = 4 bytes.
    return setRaw(keyPath, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}

// The value as the registry holds it, read without the launcher's code.
std::wstring rawText(const wchar_t *keyPath, const wchar_t *name, DWORD *type = nullptr)
{
    wchar_t buffer[512] = {};
    DWORD size = sizeof buffer;
    DWORD valueType = 0;
    // RRF_NOEXPAND keeps text such as %TEMP% as it is stored. Any failure gives "<absent>", and so
    // would a value too big for the 1024-byte buffer.
    if (RegGetValueW(HKEY_CURRENT_USER, keyPath, name, RRF_RT_ANY | RRF_NOEXPAND, &valueType,
                     buffer, &size) != ERROR_SUCCESS)
        return L"<absent>";
    if (type)
        *type = valueType;
    return buffer;
}

} // namespace

WINE_TEST(writeThenReadRoundTrips)
{
    clearKeys();
    Win32Registry registry;
    // Korean letters make the test cover the step from UTF-8 in the program to UTF-16 in the
    // registry.
    WINE_CHECK(writeSetting(registry, "lastLoginId", "회원01"));
    WINE_CHECK(readSetting(registry, "lastLoginId") == "회원01");
    DWORD type = 0;
    WINE_CHECK(rawText(launcherKey, L"kavnir_launcher_kavnir_lastLoginId", &type) == L"회원01");
    WINE_CHECK(type == REG_SZ);
    WINE_CHECK(writeSetting(registry, "lastLoginId", ""));
    WINE_CHECK(readSetting(registry, "lastLoginId").empty());
}

WINE_TEST(emptyNameWritesNothing)
{
    clearKeys();
    Win32Registry registry;
    WINE_CHECK(!writeSetting(registry, "", "x"));
    // The refused write must not leave an empty key behind either.
    WINE_CHECK(!registry.openKey("Software\\Ortelin\\kavnir_launcher", RegistryAccess::read));
}

WINE_TEST(textTypesCountAndOthersReadEmpty)
{
    clearKeys();
    Win32Registry registry;
    WINE_CHECK(setText(launcherKey, L"kavnir_launcher_kavnir_a", REG_EXPAND_SZ, L"%TEMP%\\x"));
    // The variable comes back unexpanded.
    WINE_CHECK(readSetting(registry, "a") == "%TEMP%\\x");
    const DWORD number = 7;
    WINE_CHECK(setRaw(launcherKey, L"kavnir_launcher_kavnir_lastStreamingPreset", REG_DWORD,
                      &number, sizeof number));
    WINE_CHECK(readSetting(registry, "lastStreamingPreset").empty());
    // As text these two bytes would read "7", so the empty result shows that the stored type
    // decides, not the content.
    const BYTE bytes[] = {'7', 0};
    WINE_CHECK(setRaw(launcherKey, L"kavnir_launcher_kavnir_b", REG_BINARY, bytes, sizeof bytes));
    WINE_CHECK(readSetting(registry, "b").empty());
    // A value stored without its terminating NUL still reads whole.
    WINE_CHECK(
        setRaw(launcherKey, L"kavnir_launcher_kavnir_c", REG_SZ, L"abc", 3 * sizeof(wchar_t)));
    WINE_CHECK(readSetting(registry, "c") == "abc");
}

WINE_TEST(legacyValueIsReturnedAndCopied)
{
    clearKeys();
    Win32Registry registry;
    WINE_CHECK(setText(legacyKey, L"lastLoginId", REG_SZ, L"old-member"));
    WINE_CHECK(readSetting(registry, "lastLoginId") == "old-member");
    DWORD type = 0;
    // The read above made this copy; nothing else has written to the launcher key since clearKeys.
    WINE_CHECK(rawText(launcherKey, L"kavnir_launcher_kavnir_lastLoginId", &type) == L"old-member");
    WINE_CHECK(type == REG_SZ);
    // The legacy value is copied, not moved, so it is still there.
    WINE_CHECK(rawText(legacyKey, L"lastLoginId") == L"old-member");
}

WINE_TEST(launcherValueWinsAndNothingIsCopied)
{
    clearKeys();
    Win32Registry registry;
    WINE_CHECK(setText(legacyKey, L"lastStreamingPreset", REG_SZ, L"3"));
    // REG_EXPAND_SZ doubles as a marker. A copy from the legacy key would arrive as REG_SZ, so
    // finding this type afterwards proves the value was not written over.
    WINE_CHECK(
        setText(launcherKey, L"kavnir_launcher_kavnir_lastStreamingPreset", REG_EXPAND_SZ, L"9"));
    WINE_CHECK(readSetting(registry, "lastStreamingPreset") == "9");
    DWORD type = 0;
    WINE_CHECK(rawText(launcherKey, L"kavnir_launcher_kavnir_lastStreamingPreset", &type) == L"9");
    WINE_CHECK(type == REG_EXPAND_SZ);
}

WINE_TEST(legacyNumberIsNeitherReadNorCopied)
{
    clearKeys();
    Win32Registry registry;
    const DWORD number = 1;
    WINE_CHECK(setRaw(legacyKey, L"rememberLoginPw", REG_DWORD, &number, sizeof number));
    WINE_CHECK(readSetting(registry, "rememberLoginPw").empty());
    // A number under the legacy key counts as no value, so there is nothing to carry forward.
    WINE_CHECK(rawText(launcherKey, L"kavnir_launcher_kavnir_rememberLoginPw") == L"<absent>");
}

WINE_TEST(missingKeysReadEmpty)
{
    clearKeys();
    Win32Registry registry;
    WINE_CHECK(readSetting(registry, "lastLoginId").empty());
    // The read must not create the key it looked in.
    WINE_CHECK(!registry.openKey("Software\\Ortelin\\kavnir", RegistryAccess::read));
}

WINE_TEST(deleteRemovesBothKeysWithoutCreatingAny)
{
    clearKeys();
    Win32Registry registry;
    // Deleting from a hive with neither key must leave it that way.
    deleteSetting(registry, "lastLoginPw");
    WINE_CHECK(!registry.openKey("Software\\Ortelin\\kavnir_launcher", RegistryAccess::read));
    WINE_CHECK(setText(legacyKey, L"lastLoginPw", REG_SZ, L"old"));
    WINE_CHECK(writeSetting(registry, "lastLoginPw", "new"));
    WINE_CHECK(writeSetting(registry, "lastLoginId", "member01"));
    deleteSetting(registry, "lastLoginPw");
    WINE_CHECK(rawText(launcherKey, L"kavnir_launcher_kavnir_lastLoginPw") == L"<absent>");
    // Had the legacy value stayed, the next read would fall back to it and bring the deleted
    // setting back.
    WINE_CHECK(rawText(legacyKey, L"lastLoginPw") == L"<absent>");
    WINE_CHECK(readSetting(registry, "lastLoginPw").empty());
    // Only the named value goes; its neighbour in the same key stays.
    WINE_CHECK(readSetting(registry, "lastLoginId") == "member01");
}

WINE_TEST_MAIN()
