// Which of the caller's open descriptors a path names, if any: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a link that leads to one of those.
#ifndef PALCONV_PLATFORM_LINUX_DESCRIPTOR_PATH_HPP
#define PALCONV_PLATFORM_LINUX_DESCRIPTOR_PATH_HPP

#include "path_names.hpp"

#include <string>
#include <sys/stat.h>

namespace platform {

// A path that ends in "/", "." or ".." names a directory, if anything: never
// a file to replace or a descriptor.
inline bool names_no_file(const std::string& path)
{
    const std::string name = file_name_of(path);
    return name.empty() || name == "." || name == "..";
}

struct named_descriptor {
    enum class kind {
        none,       // the path names a file, or nothing yet
        descriptor, // the path names descriptor `number`
        unknown,    // what the path names could not be worked out
    };
    kind what = kind::none;
    int number = -1;
    // For none: whether the walk found a file at the end of the path, and
    // its status, so that nobody need look the path up again to know it.
    bool found = false;
    struct stat status {};
};

// Looks only at names and links, never at what a descriptor has open: a
// closed descriptor has no entry in the table, and that must not make its
// name a file to create.
named_descriptor descriptor_named(const std::string& path);

} // namespace platform

#endif
