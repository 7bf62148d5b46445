#pragma once

#include <optional>

namespace kavnir {

// The outcome of reading one typed recovery record: the record is there exactly
// when the status is `valid`.
template<typename Status, typename Record>
struct ArtifactRead
{
    Status status = Status::absent;
    std::optional<Record> record;
};

} // namespace kavnir
