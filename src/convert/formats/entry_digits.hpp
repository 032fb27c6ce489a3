// The digits of a text palette's commonest entry lines, read in place by
// the fast readings: hexadecimal levels, and short decimal numbers with
// blanks between. Where they say no, the general reading decides.
#ifndef PALCONV_CONVERT_FORMATS_ENTRY_DIGITS_HPP
#define PALCONV_CONVERT_FORMATS_ENTRY_DIGITS_HPP

#include "common.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace formats {

// Six hexadecimal digits at `digits` as the levels of an entry, all of
// them read whatever each is.
inline bool hex_levels(const char* digits, palette_entry& levels)
{
    unsigned not_hex = 0;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const unsigned high = hex_table[static_cast<std::uint8_t>(digits[2 * k])];
        const unsigned low = hex_table[static_cast<std::uint8_t>(digits[2 * k + 1])];
        not_hex |= high | low;
        levels[k] = static_cast<std::uint8_t>(high << 4U | low);
    }
    return (not_hex & NOT_HEX) == 0;
}

// What each byte is to a line of short numbers: a digit's value, BLANK for
// a space or a tab, or OTHER; one look at a table tells all three.
constexpr std::uint8_t BLANK = 0x10;
constexpr std::uint8_t OTHER = 0x20;

constexpr std::array<std::uint8_t, 256> make_number_classes()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte >= '0' && byte <= '9'    ? static_cast<std::uint8_t>(byte - '0')
                      : byte == ' ' || byte == '\t' ? BLANK
                                                    : OTHER;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> number_classes = make_number_classes();

inline unsigned number_class(const char* byte)
{
    return number_classes[static_cast<std::uint8_t>(*byte)];
}

// A number of one to three digits, at most 255, at `next`, whose class is
// `seen`; leaves `next` past it and `seen` the class of the byte there.
inline bool short_number(const char*& next, unsigned& seen, unsigned& value)
{
    if (seen > 9) {
        return false;
    }
    value = seen;
    for (std::size_t digits = 1; (seen = number_class(++next)) <= 9; ++digits) {
        value = value * 10 + seen;
        if (digits == 3 || value > 255) {
            return false;
        }
    }
    return true;
}

// Takes the blanks at `next`, at least `least` of them, as short_number
// takes a number.
inline bool blanks(const char*& next, unsigned& seen, bool least)
{
    if (least && seen != BLANK) {
        return false;
    }
    while (seen == BLANK) {
        seen = number_class(++next);
    }
    return true;
}

// Blanks and three numbers of one to three digits, at most 255, with blanks
// between, at `from`, which is left past the third; false for anything
// else, which the general reading then reads. The line's own end, a CR or
// LF, stops every look ahead.
inline bool short_numbers(const char*& from, palette_entry& levels)
{
    const char* next = from;
    unsigned seen = number_class(next);
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    if (!blanks(next, seen, false) || !short_number(next, seen, red) || !blanks(next, seen, true) ||
        !short_number(next, seen, green) || !blanks(next, seen, true) || !short_number(next, seen, blue)) {
        return false;
    }
    levels = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
              static_cast<std::uint8_t>(blue)};
    from = next;
    return true;
}

} // namespace formats

#endif
