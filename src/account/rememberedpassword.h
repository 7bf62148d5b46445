#pragma once

#include <QString>

namespace kavnir {

struct LoginFormState;

// Launcher settings of the remembered login.
inline constexpr char16_t lastLoginIdSetting[] = u"lastLoginId";
inline constexpr char16_t rememberLoginPwSetting[] = u"rememberLoginPw";
inline constexpr char16_t lastLoginPwSetting[] = u"lastLoginPw";

// Deletes the remembered password wherever it can live (the launcher key and the legacy
// key); anything missing or failing is skipped.
void forgetRememberedPassword();

// The checkbox action: stores a changed state and, when remembering is now off, forgets
// the password. True when the state changed.
bool setRememberPassword(LoginFormState &form, bool remember);

// After an accepted login: the remember flag, and the password protected when
// remembering, else forgotten. A password that cannot be protected is not stored.
void storeRememberedCredentials(bool remember, const QString &password);

} // namespace kavnir
