#include "shared.hpp"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* ACCESS_ACL = "system.posix_acl_access";
constexpr mode_t GROUP_BITS = 070;

// The kernel's form of an access control list: a 4-byte version, then
// entries of a 2-byte tag, 2-byte permissions and a 4-byte id, little-endian.
constexpr std::size_t ACL_HEADER_SIZE = 4;
constexpr std::size_t ACL_ENTRY_SIZE = 8;
constexpr unsigned ACL_GROUP_OBJ = 0x04;
constexpr unsigned ACL_MASK = 0x10;

// The group bits that the list's group entry, within its mask, grants.
mode_t group_bits_of(const std::string& acl, mode_t fallback)
{
    unsigned group = 07;
    unsigned mask = 07;
    bool found = false;
    for (std::size_t at = ACL_HEADER_SIZE; at + ACL_ENTRY_SIZE <= acl.size(); at += ACL_ENTRY_SIZE) {
        const auto byte = [&](std::size_t offset) {
            return static_cast<unsigned>(static_cast<unsigned char>(acl[at + offset]));
        };
        const unsigned tag = byte(0) | byte(1) << 8U;
        const unsigned permissions = (byte(2) | byte(3) << 8U) & 07U;
        if (tag == ACL_GROUP_OBJ) {
            group = permissions;
            found = true;
        } else if (tag == ACL_MASK) {
            mask = permissions;
        }
    }
    return found ? static_cast<mode_t>((group & mask) << 3U) : fallback;
}

// The file being replaced, as a path that reaches it through its handle:
// extended attributes cannot be read through a handle opened only to look.
std::string handle_path(native_file file)
{
    return "/proc/self/fd/" + std::to_string(file);
}

std::string read_attribute(const std::string& path, const char* name)
{
    const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return value;
}

std::vector<std::string> attribute_names(const std::string& path)
{
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = listxattr(path.c_str(), list.data(), list.size());
    list.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.push_back(list.substr(start, end - start));
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return names;
}

// Copies what it may from the file `old_path` reaches; returns the
// permission bits the new file must have once it has what could be copied.
mode_t copy_attributes(native_file file, const std::string& old_path, mode_t mode)
{
    for (const std::string& name : attribute_names(old_path)) {
        const std::string value = read_attribute(old_path, name.c_str());
        const bool copied = fsetxattr(file, name.c_str(), value.data(), value.size(), 0) == 0;
        if (!copied && name == ACCESS_ACL) {
            mode = (mode & ~GROUP_BITS) | group_bits_of(value, mode & GROUP_BITS);
        }
    }
    return mode;
}

} // namespace

void take_over_metadata(native_file file, const output_target& target)
{
    const inherited_metadata& inherited = target.inherited;
    if (!inherited.present) {
        return;
    }
    // Only root may give a file away, and only to a group of one's own may
    // anyone else; what cannot be kept falls back to the creator.
    if (fchown(file, inherited.owner, inherited.group) != 0) {
        static_cast<void>(fchown(file, static_cast<uid_t>(-1), inherited.group));
    }
    // Set before the attributes: an access control list, once copied, keeps
    // these bits as its mask.
    static_cast<void>(fchmod(file, inherited.mode));
    const mode_t mode = copy_attributes(file, handle_path(target.file.get()), inherited.mode);
    if (mode != inherited.mode) {
        static_cast<void>(fchmod(file, mode));
    }
}

} // namespace platform
