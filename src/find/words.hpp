// The words of a file at both alignments: every byte but the last starts
// a word, low byte first, so that a table stored from an odd offset is read
// as well as one from an even offset.
#ifndef PALCONV_FIND_WORDS_HPP
#define PALCONV_FIND_WORDS_HPP

#include "bytes.hpp"
#include "conversion.hpp"
#include "result.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// Bytes are read this many at a time, in one buffer, whatever the file's size.
constexpr std::size_t READ_BLOCK = 65536;

// The word whose low byte is `low`, as word_at reads one from memory: for
// two bytes in hand.
constexpr std::uint16_t word_of(std::uint8_t low, std::uint8_t high)
{
    return static_cast<std::uint16_t>(low | high << 8U);
}

// A block of a file's bytes: the words that start at bytes[0] to
// bytes[starts - 1] are the block's, bytes[0] being byte `offset` of the
// file, and `held` bytes from bytes[0] may be looked at.
struct word_block {
    const std::uint8_t* bytes;
    std::size_t starts;
    std::size_t held;
    std::uint64_t offset;
};

// Reads `source` to its end in blocks and calls `visit(block)` for each,
// whose `held` is at least `ahead` more than its `starts` but at the
// file's end. Every byte but the last starts a word in exactly one block.
// Returns done, or the first read fault, after the blocks before it.
template <typename Visit> result each_block(byte_source& source, std::size_t ahead, Visit&& visit)
{
    std::vector<std::uint8_t> block(READ_BLOCK + ahead + 1);
    std::uint64_t offset = 0; // of block[0]
    std::size_t held = 0;     // bytes carried over from the block before
    for (;;) {
        std::size_t got = 0;
        result read = source.read(block.data() + held, READ_BLOCK, got);
        const std::size_t end = held + got;
        if (!read.done() || got < READ_BLOCK) {
            visit(word_block{block.data(), end == 0 ? 0 : end - 1, end, offset});
            return read;
        }
        const std::size_t starts = end - ahead - 1;
        visit(word_block{block.data(), starts, end, offset});
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(starts),
                  block.begin() + static_cast<std::ptrdiff_t>(end), block.begin());
        offset += starts;
        held = end - starts;
    }
}

// Calls `visit(offset, word)` for the word that starts at each byte offset
// of `source` but the last, in order of offset: the word at an even offset
// is of the even alignment, at an odd of the odd. Returns done, or the
// first read fault, after the words before it.
template <typename Visit> result each_word(byte_source& source, Visit&& visit)
{
    return each_block(source, 0, [&](const word_block& block) {
        for (std::size_t i = 0; i < block.starts; ++i) {
            visit(block.offset + i, word_at(block.bytes, i));
        }
    });
}

} // namespace find

#endif
