// How POSIX tells one file from another, shared by the files that look.
#ifndef PALCONV_POSIX_IDENTITY_HPP
#define PALCONV_POSIX_IDENTITY_HPP

#include "files.hpp"

#include <sys/stat.h>

namespace platform {

// Device and inode; for a device node, its device number, so that two nodes
// for one device are one file.
file_identity identity_from(const struct stat& status);

} // namespace platform

#endif
