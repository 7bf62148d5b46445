/*
 * Keeps the remember flag and the protected password in step in the launcher settings: storing the
 * flag as off also deletes the password, whether that comes from the checkbox or from a login.
 */
#include "account/rememberedpassword.h"

#include "account/loginformstate.h"
#include "common/launchererror.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"

namespace kavnir {

namespace {

QString flagText(bool remember)
{
    return remember ? u"1"_qs : u"0"_qs;
}

} // namespace

void forgetRememberedPassword()
{
    deleteLauncherSetting(QString::fromUtf16(lastLoginPwSetting));
}

bool setRememberPassword(LoginFormState &form, bool remember)
{
    if (form.rememberPassword == remember)
        return false;
    form.rememberPassword = remember;
    // Switching on stores only the flag; the password follows through
    // `storeRememberedCredentials`, which is given its text.
    writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting), flagText(remember));
    if (!remember)
        forgetRememberedPassword();
    return true;
}

void storeRememberedCredentials(bool remember, const QString &password)
{
    writeLauncherSetting(QString::fromUtf16(rememberLoginPwSetting), flagText(remember));
    if (!remember) {
        forgetRememberedPassword();
        return;
    }
    try {
        // Scrambling runs before the write, so when it throws, nothing is written.
        writeLauncherSetting(QString::fromUtf16(lastLoginPwSetting), scrambleLocalValue(password));
    } catch (const LauncherError &) {
        // Never stored in the clear; the member types it again next time.
    }
}

} // namespace kavnir
