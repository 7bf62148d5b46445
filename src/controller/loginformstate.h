#pragma once

#include "controller/textfieldstate.h"

#include <QString>

namespace kavnir {

// Which login field asks for the keyboard focus once the first frame is up.
enum class LoginFocus
{
    none,
    memberId,
    password
};

struct LoginFormState
{
    TextFieldState memberId;
    TextFieldState password;
    LoginFocus pendingFocus = LoginFocus::none;
    bool loginInFlight = false;
    bool loggedIn = false;
    QString loginMessage;
    bool rememberPassword = false;
    // Stays set until the start-up update check finds the launcher current.
    bool versionCheckPending = true;
    // The login retry timer and the pending version-check operation arrive with the
    // login and update work.
};

} // namespace kavnir
