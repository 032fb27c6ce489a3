// The digits of a text palette's commonest entry lines, read in place by
// the fast readings: hexadecimal levels, GIMP's right-aligned numbers, and
// short decimal numbers with blanks between. Where they say no, the
// general reading decides.
#ifndef PALCONV_CONVERT_FORMATS_ENTRY_DIGITS_HPP
#define PALCONV_CONVERT_FORMATS_ENTRY_DIGITS_HPP

#include "common.hpp"
#include "line_ends.hpp"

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

#ifdef PALCONV_TEXT_SSE2
// "RRR GGG BBB" at `numbers`: each number right-aligned in three columns,
// spaces only before its digits, and a space between. All sixteen bytes
// loaded at once are looked at together, since numbers of one, two and
// three digits come in no order that a branch would guess.
inline bool aligned_levels(const char* numbers, palette_entry& levels)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const auto digit = static_cast<unsigned>(_mm_movemask_epi8(digits));
    const auto space = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    // Bits 0-2, 4-6 and 8-10 are the numbers' columns: the last of each a
    // digit, the first two digits or spaces, the first a space where the
    // second is. Bits 3 and 7 are the spaces between.
    const unsigned wrong = (~digit & 0x444U) | (~space & 0x88U) | (~(digit | space) & 0x333U) |
                           ((space & 0x222U) >> 1U & ~space & 0x111U);
    // Each column's digit times 100, 10 or 1, spaces as zeros, summed in
    // pairs of columns and then pairs of pairs.
    const __m128i kept = _mm_and_si128(values, digits);
    const __m128i weights = _mm_setr_epi16(100, 10, 1, 0, 100, 10, 1, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(kept, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(kept, zero), weights);
    const __m128i red_green = _mm_add_epi32(low, _mm_shuffle_epi32(low, 0xB1));
    const __m128i blue = _mm_add_epi32(high, _mm_shuffle_epi32(high, 0xB1));
    const auto red = static_cast<unsigned>(_mm_cvtsi128_si32(red_green));
    const auto green = static_cast<unsigned>(_mm_extract_epi16(red_green, 4));
    const auto blue_value = static_cast<unsigned>(_mm_cvtsi128_si32(blue));
    levels = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
              static_cast<std::uint8_t>(blue_value)};
    return (wrong | ((red | green | blue_value) & ~0xFFU)) == 0;
}
#else
// What each byte is in a column of a right-aligned number: a digit's value,
// SPACE, or NEITHER.
constexpr std::uint8_t SPACE = 0x40;
constexpr std::uint8_t NEITHER = 0x80;

constexpr std::array<std::uint8_t, 256> make_column_table()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte >= '0' && byte <= '9' ? static_cast<std::uint8_t>(byte - '0')
                      : byte == ' '              ? SPACE
                                                 : NEITHER;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> column_table = make_column_table();

// The number right-aligned in the three columns at `column`: spaces only
// before its digits. Bitwise throughout, since numbers of one, two and
// three digits come in no order that a branch would guess.
inline unsigned aligned_level(const char* column, std::uint8_t& level)
{
    const unsigned first = column_table[static_cast<std::uint8_t>(column[0])];
    const unsigned second = column_table[static_cast<std::uint8_t>(column[1])];
    const unsigned third = column_table[static_cast<std::uint8_t>(column[2])];
    // A space's value bits are zero, so it counts as a leading zero.
    const unsigned value = (first & 0xFU) * 100 + (second & 0xFU) * 10 + (third & 0xFU);
    level = static_cast<std::uint8_t>(value);
    return ((first | second | third) & NEITHER) | (third & SPACE) | (second & ~first & SPACE) |
           (value & ~0xFFU);
}

// "RRR GGG BBB" at `numbers`, as above.
inline bool aligned_levels(const char* numbers, palette_entry& levels)
{
    const unsigned wrong = aligned_level(numbers, levels[0]) | aligned_level(numbers + 4, levels[1]) |
                           aligned_level(numbers + 8, levels[2]) | static_cast<unsigned>(numbers[3] != ' ') |
                           static_cast<unsigned>(numbers[7] != ' ');
    return wrong == 0;
}
#endif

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
