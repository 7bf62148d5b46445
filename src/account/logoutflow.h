#pragma once

#include <QCoro/QCoroTask>

namespace kavnir {

class MemberLogin;

// Ends the member's live session on the service first (a session without a live seat
// ends at once), cleans up its parked record, empties the profile and returns to the
// login page with the button held for 7 s. An unconfirmed end or a failed clean-up keeps
// the member logged in. Does nothing unless the shell is idle; a failure clears the
// logout flag before it passes on.
QCoro::Task<> logoutMember(MemberLogin *login);

} // namespace kavnir
