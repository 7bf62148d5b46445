#pragma once

#include "continuity/queueclaimrecord.h"

#include <optional>

namespace kavnir {

// This computer's memory of a pending claim. While either field is set no other seat
// may be requested: the claim's outcome must be settled by repeating it first.
struct QueueClaimState
{
    std::optional<QueueClaimRecord> record;
    // The record's file exists but could not be read; only an administrator or a later
    // readable (or vanished) file lifts it.
    bool recordUnreadable = false;
};

} // namespace kavnir
