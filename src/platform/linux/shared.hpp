// What the Linux files share: calls made again when a signal interrupts
// them, how one file is told from another, and what a new file takes over
// from the file it replaces.
#ifndef PALCONV_PLATFORM_LINUX_SHARED_HPP
#define PALCONV_PLATFORM_LINUX_SHARED_HPP

#include "files.hpp"
#include "target.hpp"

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

// Gives `file` the owner, group, permission bits and extended attributes
// (an access control list among them) of the file `target` replaces, as
// far as the program may set them, and never a list of the directory's.
// Never grants more than the old file did: whatever cannot be read or set,
// the named users, the group and the others may do no more with the new
// file than with the old one.
void take_over_metadata(native_file file, const output_target& target);

} // namespace platform

#endif
