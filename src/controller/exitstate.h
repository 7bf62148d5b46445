#pragma once

namespace kavnir {

struct ExitState
{
    bool exiting = false;
};

} // namespace kavnir
