#include "tops.hpp"

#include <algorithm>

#if defined(__SSE2__) && !defined(PALCONV_PORTABLE_ONLY)
#define PALCONV_FIND_SSE2 1
#include <emmintrin.h>
#endif

namespace find {

namespace {

// A word's bits 12-15 are its high byte's high nibble; its colour, bits
// 1-3, 5-7 and 9-11, those of its low byte and its high byte.
constexpr std::uint8_t TOP_BITS = 0xF0;
constexpr std::uint8_t LOW_COLOUR_BITS = 0xEE;
constexpr std::uint8_t HIGH_COLOUR_BITS = 0x0E;

// Bytes a group reads: the two words at each of its 64 bytes.
constexpr std::size_t GROUP_READS = BITS + 3;

// A group's marks one byte at a time, `held` bytes from its first.
neighbours marks_one_by_one(const std::uint8_t* bytes, std::size_t held)
{
    neighbours marks;
    for (std::size_t i = 0; i < BITS; ++i) {
        const bool whole = i + 3 < held;
        const auto low = static_cast<unsigned>(whole ? bytes[i] ^ bytes[i + 2] : 0);
        const auto high = static_cast<unsigned>(whole ? bytes[i + 1] ^ bytes[i + 3] : 0);
        if (!whole || (high & TOP_BITS) != 0) {
            marks.breaks |= word_bits{1} << i;
        }
        if (!whole || (low & LOW_COLOUR_BITS) != 0 || (high & HIGH_COLOUR_BITS) != 0) {
            marks.changes |= word_bits{1} << i;
        }
    }
    return marks;
}

// Eight bytes as a number, the first lowest, on any processor.
std::uint64_t little_end_first(const std::uint8_t* bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

// A bit for each of the eight bytes of `bytes`, the first lowest: whether
// it has any of the bits of `mask`.
word_bits any_of(std::uint64_t bytes, std::uint8_t mask)
{
    constexpr std::uint64_t ONES = 0x0101010101010101U;
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7FU;
    const std::uint64_t masked = bytes & ONES * mask;
    // Bit 7 of each byte: set where the byte is not 0; no carry leaves it.
    const std::uint64_t high = (((masked & LOW_SEVEN) + LOW_SEVEN) | masked) >> 7U & ONES;
    // Each byte's flag to bit 49 + its index: no two products meet.
    return high * 0x0002040810204081U >> 49U & 0xFFU;
}

neighbours group_marks_portable(const std::uint8_t* bytes)
{
    neighbours marks;
    for (std::size_t eighth = 0; eighth < BITS / 8; ++eighth) {
        const std::uint8_t* from = bytes + 8 * eighth;
        const std::uint64_t low = little_end_first(from) ^ little_end_first(from + 2);
        const std::uint64_t high = little_end_first(from + 1) ^ little_end_first(from + 3);
        marks.breaks |= any_of(high, TOP_BITS) << (8 * eighth);
        marks.changes |= (any_of(low, LOW_COLOUR_BITS) | any_of(high, HIGH_COLOUR_BITS)) << (8 * eighth);
    }
    return marks;
}

#ifdef PALCONV_FIND_SSE2
// A bit for each of 16 bytes: whether it has none of the bits of `mask`.
word_bits none_of(__m128i bytes, std::uint8_t mask)
{
    const __m128i masked = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(masked, _mm_setzero_si128())));
}

__m128i load(const std::uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

neighbours group_marks_sse2(const std::uint8_t* bytes)
{
    word_bits alike = 0;
    word_bits same = 0;
    for (std::size_t sixteenth = 0; sixteenth < BITS / 16; ++sixteenth) {
        const std::uint8_t* from = bytes + 16 * sixteenth;
        const __m128i low = _mm_xor_si128(load(from), load(from + 2));
        const __m128i high = _mm_xor_si128(load(from + 1), load(from + 3));
        alike |= none_of(high, TOP_BITS) << (16 * sixteenth);
        same |= (none_of(low, LOW_COLOUR_BITS) & none_of(high, HIGH_COLOUR_BITS)) << (16 * sixteenth);
    }
    return {~alike, ~same};
}
#endif

template <neighbours (*Group)(const std::uint8_t*)>
void mark_with(const std::uint8_t* bytes, std::size_t held, neighbours* marks, std::size_t groups)
{
    for (std::size_t k = 0; k < groups; ++k) {
        const std::size_t first = BITS * k;
        marks[k] = first + GROUP_READS <= held
                       ? Group(bytes + first)
                       : marks_one_by_one(bytes + first, held - std::min(held, first));
    }
}

} // namespace

void mark_neighbours_portable(const std::uint8_t* bytes, std::size_t held, neighbours* marks,
                              std::size_t groups)
{
    mark_with<group_marks_portable>(bytes, held, marks, groups);
}

void mark_neighbours(const std::uint8_t* bytes, std::size_t held, neighbours* marks, std::size_t groups)
{
#ifdef PALCONV_FIND_SSE2
    mark_with<group_marks_sse2>(bytes, held, marks, groups);
#else
    mark_neighbours_portable(bytes, held, marks, groups);
#endif
}

} // namespace find
