// How each word of a block stands to the word two bytes on, a bit a word,
// for the scan's filter: with SSE2 where the build targets it, and a
// portable loop everywhere, which the tests hold to the same bits.
#ifndef PALCONV_FIND_TOPS_HPP
#define PALCONV_FIND_TOPS_HPP

#include <cstddef>
#include <cstdint>

namespace find {

// A bit for each of 64 words in a row, the first lowest.
using word_bits = std::uint64_t;
constexpr std::size_t BITS = 64;
// The words of one alignment among 64: shifted up one, of the other.
constexpr word_bits EVERY_OTHER = 0x5555555555555555U;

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

// Of 64 words in a row, bit i for the word at byte i and the word two
// bytes on: whether they differ in bits 12-15, and in their colour (see
// colours.hpp). Both bits are set where either word is not whole within
// the bytes held.
struct neighbours {
    word_bits breaks = 0;
    word_bits changes = 0;
};

// Sets `marks[k]` for the words that start at bytes 64k to 64k + 63, for
// each k below `groups`, of the `held` bytes from `bytes`.
void mark_neighbours(const std::uint8_t* bytes, std::size_t held, neighbours* marks, std::size_t groups);

// The same by the portable loop alone.
void mark_neighbours_portable(const std::uint8_t* bytes, std::size_t held, neighbours* marks,
                              std::size_t groups);

} // namespace find

#endif
