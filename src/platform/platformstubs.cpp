// Temporary stand-ins so the layers above can be built before the real platform
// services land. Replaced file by file.
#include "common/launchererror.h"
#include "platform/dataprotection.h"
#include "platform/launchersettings.h"
#include "platform/macaddress.h"

#include <QFile>
#include <QHash>

#include <cstdio>

namespace kavnir {

namespace {
QHash<QString, QString> &settingsStore()
{
    static QHash<QString, QString> store;
    return store;
}
} // namespace

QString launcherSettingValueName(const QString &name)
{
    return u"kavnir_launcher_kavnir_"_qs + name.trimmed();
}

QString readLauncherSetting(const QString &name)
{
    return settingsStore().value(launcherSettingValueName(name));
}

bool writeLauncherSetting(const QString &name, const QString &value)
{
    if (name.trimmed().isEmpty())
        return false;
    settingsStore().insert(launcherSettingValueName(name), value);
    return true;
}

QByteArray protectWithDpapi(const QByteArray &input)
{
    if (input.isEmpty())
        throw InvalidArgumentError(u"input"_qs);
    // A trailing check byte stands in for the real format's integrity check, so that a
    // damaged blob fails to unprotect here too.
    char check = 0;
    for (char byte : input)
        check = char(check ^ byte);
    return QByteArray("stub:") + input + check;
}

QByteArray unprotectWithDpapi(const QByteArray &input)
{
    if (input.isEmpty())
        throw InvalidArgumentError(u"input"_qs);
    const QByteArray body = input.mid(5, input.size() - 6);
    char check = 0;
    for (char byte : body)
        check = char(check ^ byte);
    if (!input.startsWith("stub:") || input.size() < 7 || input.back() != check)
        throw LauncherError(u"Windows DPAPI 처리에 실패했습니다."_qs);
    return body;
}

bool isProtectedBlob(const QByteArray &bytes)
{
    return bytes.startsWith("stub:");
}

bool replaceFileAtomically(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QCoro::Task<QString> getClientMacAddress()
{
    co_return QString();
}

QString normalizeMacAddress(const QString &)
{
    return {};
}

} // namespace kavnir

#include "platform/stafflevel.h"

namespace kavnir {

int probeStaffLevel()
{
    return 0;
}

int staffLevel()
{
    return 0;
}

bool staffFlag()
{
    return false;
}

QCoro::Task<bool> hasTestModeMarker()
{
    co_return false;
}

} // namespace kavnir
