// The words of a file at both alignments: every byte but the last starts
// a word, low byte first, so that a table stored from an odd offset is read
// as well as one from an even offset.
#ifndef PALCONV_FIND_WORDS_HPP
#define PALCONV_FIND_WORDS_HPP

#include "bytes.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// Bytes are read this many at a time, in one buffer, whatever the file's size.
constexpr std::size_t READ_BLOCK = 65536;

// The word whose low byte is `low`: as the conversions read one.
constexpr std::uint16_t word_of(std::uint8_t low, std::uint8_t high)
{
    return static_cast<std::uint16_t>(low | high << 8U);
}

// Reads `source` to its end and calls `visit(offset, word)` for the word
// that starts at each byte offset but the last, in order of offset: the
// word at an even offset is of the even alignment, at an odd of the odd.
// Returns done, or the first read fault, after the words before it.
template <typename Visit> result each_word(byte_source& source, Visit&& visit)
{
    std::vector<std::uint8_t> block(READ_BLOCK + 1);
    std::uint64_t offset = 0; // of block[0]
    std::size_t held = 0;     // a byte carried over from the block before
    for (;;) {
        std::size_t got = 0;
        const result read = source.read(block.data() + held, READ_BLOCK, got);
        const std::size_t end = held + got;
        for (std::size_t i = 0; i + 1 < end; ++i) {
            visit(offset + i, word_of(block[i], block[i + 1]));
        }
        if (!read.done() || got < READ_BLOCK) {
            return read;
        }
        offset += end - 1;
        block[0] = block[end - 1];
        held = 1;
    }
}

} // namespace find

#endif
