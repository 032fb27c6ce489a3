// A POSIX access control list in the kernel's own form, the value of the
// system.posix_acl_access attribute, and what it grants whom.
#ifndef PALCONV_PLATFORM_LINUX_ACCESS_LIST_HPP
#define PALCONV_PLATFORM_LINUX_ACCESS_LIST_HPP

#include <optional>
#include <string>

namespace platform {

// Permissions of each class of user, each 0 to 7 as in a mode.
struct access_classes {
    unsigned owner = 0;
    unsigned group = 0;
    unsigned other = 0;
};

struct access_list_summary {
    // The owner's, the owning group's and the others' entries, as written.
    access_classes entries;
    unsigned mask = 07;
    // What every named user, and every named group, is granted at least:
    // their entries within the mask, taken together; 7 where there are none.
    unsigned every_named_user = 07;
    unsigned every_named_group = 07;
};

// nullopt unless `list` is a whole list with an owner, a group and an other
// entry.
std::optional<access_list_summary> summarise_access_list(const std::string& list);

// What a file without `list` may grant so that nobody gets more: a named
// user falls to the group's bits or the others', a member of a named group
// to the others'.
access_classes without_named_entries(const access_list_summary& list);

// What a file that could not be given the old file's owner or group may
// grant, from what the old one did: the old owner and the old group's
// members count among the others now, and the new group's members did
// before.
access_classes narrowed_for_new_owner(access_classes granted, bool owner_kept, bool group_kept);

// `list` with its owning group's and its others' entries set to those of
// `classes`.
std::string with_group_and_other(std::string list, const access_classes& classes);

} // namespace platform

#endif
