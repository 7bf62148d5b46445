/*
 * Repeats write and read until the whole size is transferred, advancing by what each call handled
 * and retrying calls that a signal interrupted.
 */
#include "platform/posix/descriptorio.h"

#include <cerrno>
#include <unistd.h>

namespace kavnir::platform {

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, since retrying might never make progress.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::size_t readUpTo(int fd, std::uint8_t *data, std::size_t size)
{
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, data + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and an error look the same to the caller: a count below `size`.
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

} // namespace kavnir::platform
