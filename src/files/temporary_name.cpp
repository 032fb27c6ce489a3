/*
 * Builds a file name from a prefix and a number, at one fixed length for any given prefix.
 */
#include "temporary_name.hpp"

#include "text.hpp"

namespace platform {

std::string temporary_name(std::string_view prefix, std::uint64_t value)
{
    constexpr unsigned NIBBLES = 16;
    std::string name(prefix);
    text::append_hex(name, value, NIBBLES);
    return name + ".tmp";
}

} // namespace platform
