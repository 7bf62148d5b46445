/*
 * Keeps text settings in the launcher key under prefixed names, with the legacy key and its bare
 * names as a fallback. readSetting tries the launcher key first and copies a value found only
 * under the legacy key through writeSetting, so that later reads end at the first lookup.
 */
#include "platform/settingsstore.h"

namespace kavnir::platform {

namespace {

bool isTextType(RegistryValueType type)
{
    return type == RegistryValueType::string || type == RegistryValueType::expandString ||
           type == RegistryValueType::link;
}

std::optional<std::string> readText(Registry &registry, const char *keyPath,
                                    const std::string &valueName)
{
    const std::unique_ptr<RegistryKey> key = registry.openKey(keyPath, RegistryAccess::read);
    if (!key)
        return std::nullopt;
    const std::optional<RegistryValue> value = key->readValue(valueName);
    // A value of another type, such as a number, counts as missing.
    if (!value || !isTextType(value->type))
        return std::nullopt;
    return value->data;
}

} // namespace

std::string settingValueName(const std::string &name)
{
    return std::string("kavnir_launcher") + "_" + "kavnir" + "_" + name;
}

std::string readSetting(Registry &registry, const std::string &name)
{
    if (name.empty())
        return {};
    // An empty text stored here still counts as found and hides the legacy value.
    if (std::optional<std::string> current =
            readText(registry, launcherKeyPath, settingValueName(name)))
        return *current;
    const std::optional<std::string> legacy = readText(registry, legacyKeyPath, name);
    if (!legacy)
        return {};
    // The result is ignored: if the copy fails, the value is still returned and the next read
    // tries again.
    writeSetting(registry, name, *legacy);
    return *legacy;
}

bool writeSetting(Registry &registry, const std::string &name, const std::string &value)
{
    if (name.empty())
        return false;
    std::unique_ptr<RegistryKey> key =
        registry.openKey(launcherKeyPath, RegistryAccess::fullAccess);
    if (!key)
        key = registry.createKey(launcherKeyPath);
    return key && key->writeString(settingValueName(name), value);
}

void deleteSetting(Registry &registry, const std::string &name)
{
    if (name.empty())
        return;
    if (auto key = registry.openKey(launcherKeyPath, RegistryAccess::fullAccess))
        key->deleteValue(settingValueName(name));
    // A value left here would be brought back by the next readSetting.
    if (auto key = registry.openKey(legacyKeyPath, RegistryAccess::fullAccess))
        key->deleteValue(name);
}

} // namespace kavnir::platform
