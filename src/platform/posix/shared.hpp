// What the POSIX files share: calls made again when a signal interrupts
// them, and how one file is told from another.
#ifndef PALCONV_PLATFORM_POSIX_SHARED_HPP
#define PALCONV_PLATFORM_POSIX_SHARED_HPP

#include "files.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

// A handled signal that does not end the program must not fail the run.
template <typename Call> auto again_if_interrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Whether `descriptor` is one the caller opened and passed on: every
// descriptor the program opens is closed on exec, and none the caller
// passed across exec can be.
bool is_callers(int descriptor);

// Device and inode; for a device node, its device number, so that two nodes
// for one device are one file.
file_identity identity_from(const struct stat& status);

} // namespace platform

#endif
