/*
 * Reads, writes and deletes named text settings through the platform's registry service. Each of
 * the three trims the name, does nothing when it is blank or there is no registry, and swallows
 * standard exceptions.
 */
#include "system/launchersettings.h"

#include "platform/platformservices.h"
#include "platform/settingsstore.h"

namespace kavnir {

// Needs no registry and, unlike the calls below, neither turns away a blank name nor catches
// exceptions.
QString launcherSettingValueName(const QString &name)
{
    return QString::fromStdString(platform::settingValueName(name.trimmed().toStdString()));
}

QString readLauncherSetting(const QString &name)
{
    const QString trimmed = name.trimmed();
    platform::Registry *registry = platform::services().registry;
    if (trimmed.isEmpty() || !registry)
        return {};
    try {
        return QString::fromStdString(platform::readSetting(*registry, trimmed.toStdString()));
    } catch (const std::exception &) {
        // The caller cannot tell a failed read from a setting that holds the empty text.
        return {};
    }
}

bool writeLauncherSetting(const QString &name, const QString &value)
{
    const QString trimmed = name.trimmed();
    platform::Registry *registry = platform::services().registry;
    if (trimmed.isEmpty() || !registry)
        return false;
    try {
        return platform::writeSetting(*registry, trimmed.toStdString(), value.toStdString());
    } catch (const std::exception &) {
        return false;
    }
}

void deleteLauncherSetting(const QString &name)
{
    const QString trimmed = name.trimmed();
    platform::Registry *registry = platform::services().registry;
    if (trimmed.isEmpty() || !registry)
        return;
    try {
        platform::deleteSetting(*registry, trimmed.toStdString());
    } catch (const std::exception &) {
    }
}

} // namespace kavnir
