/*
 * Groups the controller's lock and logout flags, both initially clear.
 */
#pragma once

namespace kavnir {

struct BusyState
{
    bool lockHeld = false;
    bool logoutInProgress = false;
};

} // namespace kavnir
