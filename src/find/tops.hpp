// How each word of a block stands to the word two bytes on, a bit a word,
// for the scan's filter: with AVX-512BW or AVX2 where the processor has
// them, SSE2 where the build targets it, and a portable loop everywhere,
// which the tests hold to the same bits.
#ifndef PALCONV_FIND_TOPS_HPP
#define PALCONV_FIND_TOPS_HPP

#include "kernels.hpp"

#include <cstddef>
#include <cstdint>

namespace find {

// A bit for each of 64 words in a row, the first lowest.
using word_bits = std::uint64_t;
constexpr std::size_t BITS = 64;
// The words of one alignment among 64: shifted up one, of the other.
constexpr word_bits EVERY_OTHER = 0x5555555555555555U;

// A word's bits 12-15 are its high byte's high nibble; its colour, bits
// 1-3, 5-7 and 9-11, those of its low byte and its high byte.
constexpr std::uint8_t TOP_BITS = 0xF0;
constexpr std::uint8_t LOW_COLOUR_BITS = 0xEE;
constexpr std::uint8_t HIGH_COLOUR_BITS = 0x0E;

// Bytes that a group's marks read: the two words at each of its 64 bytes.
constexpr std::size_t TOPS_READS = BITS + 3;

// The index of the lowest bit set in `bits`, which is not 0.
inline unsigned lowest_bit(word_bits bits)
{
#ifdef __GNUC__
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned i = 0;
    for (; (bits & 1U) == 0; bits >>= 1U) {
        ++i;
    }
    return i;
#endif
}

// Sets bit i of breaks[k], for each k below `groups`, where the word that
// starts at byte 64k + i of the `held` bytes from `bytes` and the word two
// bytes on differ in bits 12-15, or either is not whole; clears it where
// they do not.
void mark_breaks(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups);

// Bit i: whether the word at byte i of the `held` bytes from `bytes` and
// the word two bytes on differ in their colour (see colours.hpp), or
// either is not whole.
word_bits colour_changes(const std::uint8_t* bytes, std::size_t held);

// The widest kernel that marks here, asked of the processor once; a
// caller in a loop asks once before it.
kernel widest_tops_kernel();

// Whether this build and processor can mark by `way`.
bool marks_tops_by(kernel way);

// The same by `way`, which marks_tops_by allows.
void mark_breaks_by(kernel way, const std::uint8_t* bytes, std::size_t held, word_bits* breaks,
                    std::size_t groups);
word_bits colour_changes_by(kernel way, const std::uint8_t* bytes, std::size_t held);

} // namespace find

#endif
