#include "tops.hpp"

#include <algorithm>

#if defined(__SSE2__) && !defined(PALCONV_PORTABLE_ONLY)
#define PALCONV_FIND_SSE2 1
#include <emmintrin.h>
#endif

namespace find {

namespace {

// Bytes a group reads: bits 12-15 of its words are the high nibbles of
// bytes 1 to 66 from its first.
constexpr std::size_t GROUP_READS = BITS + 3;

// A group's breaks one byte at a time, `held` bytes from its first; past
// them, every word breaks.
word_bits breaks_one_by_one(const std::uint8_t* bytes, std::size_t held)
{
    word_bits breaks = 0;
    for (std::size_t i = 0; i < BITS; ++i) {
        const bool whole = i + 3 < held;
        if (!whole || ((bytes[i + 1] ^ bytes[i + 3]) & 0xF0U) != 0) {
            breaks |= word_bits{1} << i;
        }
    }
    return breaks;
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

// Eight words' breaks: a bit a byte of `bytes[1..8]` against `bytes[3..10]`.
word_bits eight_breaks(const std::uint8_t* bytes)
{
    const std::uint64_t high = little_end_first(bytes + 1);
    const std::uint64_t next = little_end_first(bytes + 3);
    // A byte's high nibble moved to its low one: adding 15 carries into
    // bit 4 exactly where it is not 0, and never into the next byte.
    const std::uint64_t nibbles = (high ^ next) >> 4U & 0x0F0F0F0F0F0F0F0FU;
    const std::uint64_t flags = (nibbles + 0x0F0F0F0F0F0F0F0FU) >> 4U & 0x0101010101010101U;
    // Each byte's flag to bit 49 + its index: no two products meet.
    return flags * 0x0002040810204081U >> 49U & 0xFFU;
}

word_bits group_breaks_portable(const std::uint8_t* bytes)
{
    word_bits breaks = 0;
    for (std::size_t eighth = 0; eighth < BITS / 8; ++eighth) {
        breaks |= eight_breaks(bytes + 8 * eighth) << (8 * eighth);
    }
    return breaks;
}

#ifdef PALCONV_FIND_SSE2
word_bits group_breaks_sse2(const std::uint8_t* bytes)
{
    const __m128i tops = _mm_set1_epi8(static_cast<char>(0xF0));
    word_bits alike = 0;
    for (std::size_t sixteenth = 0; sixteenth < BITS / 16; ++sixteenth) {
        const std::uint8_t* at = bytes + 16 * sixteenth;
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 3));
        const __m128i differ = _mm_and_si128(_mm_xor_si128(high, next), tops);
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())));
        alike |= word_bits{same} << (16 * sixteenth);
    }
    return ~alike;
}
#endif

template <word_bits (*Group)(const std::uint8_t*)>
void mark_with(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups)
{
    for (std::size_t k = 0; k < groups; ++k) {
        const std::size_t first = BITS * k;
        breaks[k] = first + GROUP_READS <= held ? Group(bytes + first)
                                                : breaks_one_by_one(bytes + first, held - std::min(held, first));
    }
}

} // namespace

void mark_top_breaks_portable(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups)
{
    mark_with<group_breaks_portable>(bytes, held, breaks, groups);
}

void mark_top_breaks(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups)
{
#ifdef PALCONV_FIND_SSE2
    mark_with<group_breaks_sse2>(bytes, held, breaks, groups);
#else
    mark_top_breaks_portable(bytes, held, breaks, groups);
#endif
}

} // namespace find
