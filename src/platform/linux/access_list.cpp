/*
 * Decodes an access control list held as raw bytes, works out what its entries grant, and writes
 * changed permissions back into the same form. The list is checked and reduced to a summary first,
 * and the narrowing functions then combine permission sets with bitwise and, so their results can
 * lose bits but never gain any. The last function edits a copy of the bytes and leaves named
 * entries and the mask as they were.
 */
#include "access_list.hpp"

#include <cstddef>

namespace platform {

namespace {

// A 4-byte version, then entries of a 2-byte tag, 2-byte permissions and a
// 4-byte id, little-endian.
constexpr std::size_t HEADER_SIZE = 4;
constexpr std::size_t ENTRY_SIZE = 8;
constexpr unsigned VERSION = 2;
constexpr unsigned USER_OBJ = 0x01;
constexpr unsigned USER = 0x02;
constexpr unsigned GROUP_OBJ = 0x04;
constexpr unsigned GROUP = 0x08;
constexpr unsigned MASK = 0x10;
constexpr unsigned OTHER = 0x20;
constexpr unsigned PERMISSIONS = 07;
constexpr unsigned BYTE = 8;

unsigned half_word(const std::string& list, std::size_t offset)
{
    // Plain char may be signed, so without the inner cast a byte such as 0xFF would spread ones
    // over the higher bits.
    return static_cast<unsigned>(static_cast<unsigned char>(list[offset])) |
           static_cast<unsigned>(static_cast<unsigned char>(list[offset + 1])) << BYTE;
}

bool well_formed(const std::string& list)
{
    // The size test comes first: it keeps the subtraction from wrapping and both reads within the
    // string. A bare header passes here and is turned away later for its lack of entries.
    return list.size() >= HEADER_SIZE && (list.size() - HEADER_SIZE) % ENTRY_SIZE == 0 &&
           half_word(list, 0) == VERSION && half_word(list, 2) == 0;
}

} // namespace

std::optional<access_list_summary> summarise_access_list(const std::string& list)
{
    if (!well_formed(list)) {
        return std::nullopt;
    }
    access_list_summary summary;
    unsigned named_users = 07;
    unsigned named_groups = 07;
    unsigned found = 0;
    for (std::size_t offset = HEADER_SIZE; offset < list.size(); offset += ENTRY_SIZE) {
        const unsigned tag = half_word(list, offset);
        const unsigned permissions = half_word(list, offset + 2) & PERMISSIONS;
        found |= tag;
        switch (tag) {
        case USER_OBJ:
            summary.entries.owner = permissions;
            break;
        case USER:
            named_users &= permissions;
            break;
        case GROUP_OBJ:
            summary.entries.group = permissions;
            break;
        case GROUP:
            named_groups &= permissions;
            break;
        case MASK:
            summary.mask = permissions;
            break;
        case OTHER:
            summary.entries.other = permissions;
            break;
        default:
            return std::nullopt;
        }
    }
    if ((found & (USER_OBJ | GROUP_OBJ | OTHER)) != (USER_OBJ | GROUP_OBJ | OTHER)) {
        return std::nullopt;
    }
    // The mask is applied after the loop because its entry may follow the named ones. Users with 7
    // and 5 under mask 6 give 5 & 6 = 4.
    summary.every_named_user = (found & USER) != 0 ? named_users & summary.mask : 07;
    summary.every_named_group = (found & GROUP) != 0 ? named_groups & summary.mask : 07;
    return summary;
}

access_classes without_named_entries(const access_list_summary& list)
{
    return {list.entries.owner, list.entries.group & list.mask & list.every_named_user,
            list.entries.other & list.every_named_user & list.every_named_group};
}

access_classes narrowed_for_new_owner(access_classes granted, bool owner_kept, bool group_kept)
{
    if (!group_kept) {
        // Group 6 and other 4 both become 4.
        granted.group = granted.other = granted.group & granted.other;
    }
    if (!owner_kept) {
        granted.group &= granted.owner;
        granted.other &= granted.owner;
    }
    return granted;
}

std::string with_group_and_other(std::string list, const access_classes& classes)
{
    // The bound leaves a partial last entry untouched.
    for (std::size_t offset = HEADER_SIZE; offset + ENTRY_SIZE <= list.size(); offset += ENTRY_SIZE) {
        const unsigned tag = half_word(list, offset);
        if (tag == GROUP_OBJ || tag == OTHER) {
            list[offset + 2] = static_cast<char>(tag == GROUP_OBJ ? classes.group : classes.other);
            list[offset + 3] = 0;
        }
    }
    return list;
}

} // namespace platform
