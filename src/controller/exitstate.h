#pragma once

namespace kavnir {

struct ExitState
{
    bool exiting = false;
    bool exitDialogOpen = false;
};

} // namespace kavnir
