#pragma once

#include "account/loginhost.h"

#include <QCoro/QCoroTask>

namespace kavnir {

// The member's login and logout. The controller implements LoginHost and wires them so:
// - the login button and Enter in the password field start submitLogin(this);
// - the sign-up button starts openSignUpFromLogin(this);
// - the lobby's logout button starts logoutMember(this) (logoutflow.h);
// - the remember checkbox calls setRememberPassword(loginForm(), checked) and rebuilds
//   when it returns true (rememberedpassword.h);
// - the login page's button reads loginRetryCountdown().seconds(), and the controller
//   rebuilds on its secondsChanged().
// Each flow is started and left to run: it keeps a guard on lifetimeObject() and checks
// it after every wait, and it clears the flags it set on every way out.

// Cleans the inputs, waits for the version check, obtains the device id and asks the
// service. An accepted login fills the member profile and the member state, stores the
// remembered credentials, shows the lobby no sooner than the login minimum after the
// request left, and starts the routing after login. A refusal shows the service's
// message and then holds the button for 5 s; a failed exchange, a time-out or a malformed
// reply shows the connection failure and stores nothing.
QCoro::Task<> submitLogin(LoginHost *host);

// Opens the sign-up page; a registered ID lands in the ID field, ready for the password.
QCoro::Task<> openSignUpFromLogin(LoginHost *host);

// Holds the login button for `seconds`, replacing a running countdown.
void startLoginRetryCountdown(LoginHost &host, int seconds);

} // namespace kavnir
