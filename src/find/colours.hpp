// A colour word as the finder compares it: by the levels its three codes
// decode to, so that the odd and even code of a level are the same and
// bits 12-15 do not count.
#ifndef PALCONV_FIND_COLOURS_HPP
#define PALCONV_FIND_COLOURS_HPP

#include "conversion.hpp"

#include <cstddef>
#include <cstdint>

namespace find {

// One of the 8 x 8 x 8 colours that words decode to.
constexpr std::size_t COLOUR_KEYS = 512;

// The colour of `word`: the level of each code, three bits each, red
// lowest. level_table gives each level to an even code and the odd above.
constexpr std::uint16_t colour_key(std::uint16_t word)
{
    static_assert(level_table[0] == level_table[1] && level_table[14] == level_table[15]);
    return static_cast<std::uint16_t>((word >> 1U & 0x7U) | (word >> 2U & 0x38U) | (word >> 3U & 0x1C0U));
}

// The level index, 0 to 7, of field `field` (0 red, 1 green, 2 blue) of a key.
constexpr unsigned key_level(std::uint16_t key, unsigned field)
{
    return key >> (3U * field) & 0x7U;
}

} // namespace find

#endif
