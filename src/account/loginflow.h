#pragma once

#include "service/memberprofile.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kavnir {

class MemberLogin;

// The member's login, started by MemberLogin's controls (the login button and Enter in
// the password field, the sign-up button). Each flow is started and left to run: it keeps
// a guard on the login and checks it after every wait, and it clears the flags it set on
// every way out.

// Cleans the inputs, waits for the version check, obtains the device id and asks the
// service. An accepted login fills the member profile and the member state, stores the
// remembered credentials, shows the lobby no sooner than the login minimum after the
// request left, and starts the routing after login. A refusal shows the service's
// message and then holds the button for 5 s; a failed exchange, a time-out or a malformed
// reply shows the connection failure and stores nothing.
QCoro::Task<> submitLogin(MemberLogin *login);

// Opens the sign-up page; a registered ID lands in the ID field, ready for the password.
QCoro::Task<> openSignUpFromLogin(MemberLogin *login);

// What an accepted login does once its answer is in, without the routing after it: the
// member's profile and state are filled, the remembered credentials stored and the lobby
// shown.
void acceptLogin(MemberLogin &login, const QString &memberId, const QString &password,
                 MemberProfile profile);

// Holds the login button for `seconds`, replacing a running countdown.
void startLoginRetryCountdown(MemberLogin &login, int seconds);

} // namespace kavnir
