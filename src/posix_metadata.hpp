// What a new file takes over from the regular file it replaces.
#ifndef PALCONV_POSIX_METADATA_HPP
#define PALCONV_POSIX_METADATA_HPP

#include "output_target.hpp"

namespace platform {

// Gives `file` the owner, group, permission bits and extended attributes
// (an access control list among them) of the file `target` replaces, as
// far as the program may set them. Never grants more than the old file
// did: where its access control list cannot be copied, the group bits come
// from the list's group entry rather than from its mask.
void take_over_metadata(native_file file, const output_target& target);

} // namespace platform

#endif
