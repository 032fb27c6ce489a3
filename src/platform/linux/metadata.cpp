// What a new file takes over from the file it replaces. The rule throughout:
// whatever cannot be read or set, nobody may do more with the new file than
// with the old one.
#include "metadata.hpp"

#include "access_list.hpp"
#include "old_attributes.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* ACCESS_ACL = "system.posix_acl_access";
constexpr unsigned OWNER_SHIFT = 6;
constexpr unsigned GROUP_SHIFT = 3;
constexpr unsigned CLASS_BITS = 07;

// What the new file may grant without the old file's list; a list that
// could not be read could have named anyone.
access_classes without_the_list(const old_attributes& old)
{
    access_classes granted{(old.mode >> OWNER_SHIFT) & CLASS_BITS, (old.mode >> GROUP_SHIFT) & CLASS_BITS,
                           old.mode & CLASS_BITS};
    if (old.acl == list_state::none) {
        return granted;
    }
    const std::optional<access_list_summary> list =
        old.acl == list_state::read ? summarise_access_list(old.acl_value) : std::nullopt;
    if (!list) {
        granted.group = granted.other = 0;
        return granted;
    }
    return without_named_entries(*list);
}

bool copy_list(native_file file, const old_attributes& old, bool owner_kept, bool group_kept)
{
    const std::optional<access_list_summary> list = summarise_access_list(old.acl_value);
    if (old.acl != list_state::read || !list) {
        return false;
    }
    access_classes own = list->entries;
    own.group &= list->mask;
    const std::string value =
        with_group_and_other(old.acl_value, narrowed_for_new_owner(own, owner_kept, group_kept));
    return fsetxattr(file, ACCESS_ACL, value.data(), value.size(), 0) == 0;
}

// The new file took the directory's default list when it was made; a
// replacement has the old file's list or none. Checked after the removal,
// so that one failure cannot pass for success.
bool without_a_list(native_file file)
{
    static_cast<void>(fremovexattr(file, ACCESS_ACL));
    return fgetxattr(file, ACCESS_ACL, nullptr, 0) < 0 && (errno == ENODATA || errno == EOPNOTSUPP);
}

// Only root may give a file away, and only to a group of one's own may
// anyone else; what cannot be kept falls back to the creator. A file made
// by its old file's owner, in its group, is left as it is. Returns whether
// the new file's status could be read, in `now`.
bool give_to_old_owner(native_file file, const inherited_metadata& inherited, struct stat& now)
{
    if (fstat(file, &now) != 0) {
        return false;
    }
    if (now.st_uid == inherited.owner && now.st_gid == inherited.group) {
        return true;
    }
    if (fchown(file, inherited.owner, inherited.group) != 0) {
        static_cast<void>(fchown(file, static_cast<uid_t>(-1), inherited.group));
    }
    return fstat(file, &now) == 0;
}

} // namespace

void take_over_metadata(native_file file, const output_target& target)
{
    const inherited_metadata& inherited = target.inherited;
    if (!inherited.present) {
        return;
    }
    const old_attributes old = read_old_attributes(target);
    struct stat now {};
    const bool owned = give_to_old_owner(file, inherited, now);
    const bool owner_kept = owned && now.st_uid == inherited.owner;
    const bool group_kept = owned && now.st_gid == inherited.group;
    // While the file is still private and its creator's to write.
    for (const auto& [name, value] : old.copied) {
        static_cast<void>(fsetxattr(file, name.c_str(), value.data(), value.size(), 0));
    }
    if (copy_list(file, old, owner_kept, group_kept)) {
        return; // the list sets the permission bits
    }
    access_classes granted = narrowed_for_new_owner(without_the_list(old), owner_kept, group_kept);
    if (!without_a_list(file)) {
        granted.group = 0; // the directory's list stays, its mask shut
    }
    // Where this fails, the file keeps the private mode it was made with.
    static_cast<void>(fchmod(file, static_cast<mode_t>(granted.owner << OWNER_SHIFT |
                                                       granted.group << GROUP_SHIFT | granted.other)));
}

} // namespace platform
