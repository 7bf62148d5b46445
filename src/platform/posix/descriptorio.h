#pragma once

#include <cstddef>
#include <cstdint>

namespace kavnir::platform {

// Whole transfers over a file descriptor: a call the system cut short by a signal or a
// partial transfer goes on where it stopped.

// Writes all `size` bytes; false on the first error.
bool writeAll(int fd, const std::uint8_t *data, std::size_t size);

// Reads until `size` bytes are in or the file ends or fails; the number of bytes read.
std::size_t readUpTo(int fd, std::uint8_t *data, std::size_t size);

} // namespace kavnir::platform
