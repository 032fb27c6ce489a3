#include "swatch_signature.hpp"

#include "byte_order.hpp"
#include "signatures.hpp"

namespace {

constexpr std::uint64_t HEADER = 4;
// A swatch's colour space and four values.
constexpr std::uint64_t COLOUR = 10;
// A named swatch with an empty name: its colour and the name's length.
constexpr std::uint64_t LEAST_NAMED = COLOUR + 4;
// The largest number ACO gives a colour space (HKS).
constexpr std::uint32_t LAST_SPACE = 10;

// The numbers at an offset checked to lie within the head.
std::uint32_t head_16(std::string_view head, std::uint64_t offset)
{
    return big_endian_16(head, static_cast<std::size_t>(offset));
}

std::uint32_t head_32(std::string_view head, std::uint64_t offset)
{
    return big_endian(head, static_cast<std::size_t>(offset));
}

bool known_space(std::string_view head, std::uint64_t offset)
{
    return offset + 2 > head.size() || head_16(head, offset) <= LAST_SPACE;
}

// The version 1 swatches from `offset`, as far as the head shows them.
bool plain_swatches(std::string_view head, std::uint64_t offset, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count && offset < head.size(); ++i, offset += COLOUR) {
        if (!known_space(head, offset)) {
            return false;
        }
    }
    return true;
}

// The version 2 swatches from `offset`: those the head shows in known spaces,
// the rest fitting, and the last ending the file.
bool named_swatches(std::string_view head, std::uint64_t offset, std::uint32_t count, std::uint64_t size)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        if (offset + LEAST_NAMED > head.size()) {
            return offset + (count - i) * LEAST_NAMED <= size;
        }
        if (!known_space(head, offset)) {
            return false;
        }
        offset += LEAST_NAMED + 2 * std::uint64_t{head_32(head, offset + COLOUR)};
    }
    return offset == size;
}

} // namespace

bool is_aco(std::string_view head, std::optional<std::uint64_t> size)
{
    if (!size) {
        if (head.size() >= SIGNATURE_HEAD_SIZE) {
            return false;
        }
        size = head.size();
    }
    if (head.size() < HEADER) {
        return false;
    }
    const std::uint32_t version = big_endian_16(head, 0);
    const std::uint32_t count = big_endian_16(head, 2);
    if (version == 2) {
        return named_swatches(head, HEADER, count, *size);
    }
    const std::uint64_t table_end = HEADER + COLOUR * count;
    if (version != 1 || !plain_swatches(head, HEADER, count) || *size < table_end) {
        return false;
    }
    if (*size == table_end) {
        return true;
    }
    if (table_end + HEADER > head.size()) {
        return *size >= table_end + HEADER + LEAST_NAMED * count;
    }
    return head_16(head, table_end) == 2 && head_16(head, table_end + 2) == count &&
           named_swatches(head, table_end + HEADER, count, *size);
}

bool is_ase(std::string_view head)
{
    return head.substr(0, 4) == "ASEF";
}
