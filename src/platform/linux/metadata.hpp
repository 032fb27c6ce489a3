// What a new file takes over from the file it replaces.
#ifndef PALCONV_PLATFORM_LINUX_METADATA_HPP
#define PALCONV_PLATFORM_LINUX_METADATA_HPP

#include "files.hpp"
#include "target.hpp"

namespace platform {

// Gives `file` the owner, group, permission bits and extended attributes
// (an access control list among them) of the file `target` replaces, as
// far as the program may set them, and never a list of the directory's.
// Never grants more than the old file did: whatever cannot be read or set,
// the named users, the group and the others may do no more with the new
// file than with the old one.
void take_over_metadata(native_file file, const output_target& target);

} // namespace platform

#endif
