// The attributes of the file an output replaces, read as they stood at one
// moment, and without /proc where need be.
#ifndef PALCONV_PLATFORM_LINUX_OLD_ATTRIBUTES_HPP
#define PALCONV_PLATFORM_LINUX_OLD_ATTRIBUTES_HPP

#include "target.hpp"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

enum class list_state {
    none,    // the file has no access control list
    read,    // it has one, and it was read
    unknown, // it may have one, which could not be read
};

struct old_attributes {
    mode_t mode = 0; // permission bits
    // Every attribute to copy as it is: neither the access control list nor
    // what is never copied.
    std::vector<std::pair<std::string, std::string>> copied;
    list_state acl = list_state::unknown;
    std::string acl_value; // in the kernel's form, where read
};

// Never fails: what could not be read is left out, and a list that could
// not be read is unknown.
old_attributes read_old_attributes(const output_target& target);

} // namespace platform

#endif
