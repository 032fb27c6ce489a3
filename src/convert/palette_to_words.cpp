// A palette back into colour words.
#include "conversion.hpp"
#include "ssse3.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Turns 3-byte palette entries into 2-byte colour words, streaming from source to sink in fixed
// blocks. Each read is encoded behind the words already held, by the SSSE3 kernel where there is
// one and portably for the rest, and the held words go out when their block fills or the input
// ends. A palette with a trailer is known by its size alone, seen at the first read; the bound is
// strict so that such a palette comes back as a short read, which marks the end.
static_assert(BLOCK_ENTRIES * ENTRY_SIZE > TRAILED_PALETTE_SIZE, "a trailed palette fits in the first block");

using entry_block = std::array<std::uint8_t, BLOCK_ENTRIES * ENTRY_SIZE>;
using word_block = std::array<std::uint8_t, BLOCK_WORDS * WORD_SIZE>;

void encode_entries_portably(const std::uint8_t* entries, std::size_t entry_count, std::uint8_t* words)
{
    for (std::size_t i = 0; i < entry_count; ++i) {
        const std::uint8_t* entry = entries + ENTRY_SIZE * i;
        store_colour_word(words + WORD_SIZE * i, entry[0], entry[1], entry[2]);
    }
}

void encode_entries(const entry_block& entries, std::size_t entry_count, std::uint8_t* words)
{
    std::size_t done = 0;
#ifdef PALCONV_SSSE3_KERNEL
    if (have_ssse3) {
        done = encode_entries_ssse3(entries.data(), entry_count, words);
    }
#endif
    // The kernel stops at a multiple of 16: of 100 entries it does 96, and this takes the last 4,
    // from byte 288 into byte 192. Without it, done is 0 and all are encoded here.
    encode_entries_portably(entries.data() + ENTRY_SIZE * done, entry_count - done, words + WORD_SIZE * done);
}

unsigned trailer_count(const entry_block& entries)
{
    constexpr std::size_t TRAILER = PALETTE_ENTRY_COUNT * ENTRY_SIZE;
    return big_endian_of<2>(entries, TRAILER);
}

result bad_count(unsigned count)
{
    return result::refused("is not a palette: its entry count " + std::to_string(count) + " is not 1 to " +
                           std::to_string(PALETTE_ENTRY_COUNT));
}

} // namespace

result not_whole_entries(std::uint64_t size)
{
    return result::refused("is not a palette: " + std::to_string(size) +
                           " bytes is not a whole number of 3-byte entries");
}

// The words are written a whole block of BLOCK_WORDS at a time, each read
// stopping where the block fills, so that a palette from a pipe refused for
// a cut-short end has written nothing within its first block, and whole
// blocks after it, as the text palettes do.
result convert_palette_entries(byte_source& entries, byte_sink& words)
{
    entry_block block;
    word_block held;
    std::size_t held_words = 0;
    std::uint64_t total = 0;
    for (bool first = true;; first = false) {
        // Always a multiple of ENTRY_SIZE, so no entry straddles two reads, and never more than
        // `held` has room for.
        const std::size_t wanted = std::min(BLOCK_ENTRIES, BLOCK_WORDS - held_words) * ENTRY_SIZE;
        std::size_t byte_count = 0;
        if (result read = entries.read(block.data(), wanted, byte_count); !read.done()) {
            return read;
        }
        total += byte_count;
        const bool at_end = byte_count < wanted;
        if (first && at_end && total == TRAILED_PALETTE_SIZE) {
            const unsigned count = trailer_count(block);
            // Checked before encoding, since a larger count would take trailer bytes for entries.
            if (count < 1 || count > PALETTE_ENTRY_COUNT) {
                return bad_count(count);
            }
            encode_entries(block, count, held.data());
            return words.write(held.data(), count * WORD_SIZE);
        }
        // Earlier reads were full and so whole entries; only the last can leave a remainder.
        if (at_end && byte_count % ENTRY_SIZE != 0) {
            return not_whole_entries(total);
        }
        encode_entries(block, byte_count / ENTRY_SIZE, held.data() + WORD_SIZE * held_words);
        held_words += byte_count / ENTRY_SIZE;
        if (held_words == BLOCK_WORDS || at_end) {
            if (result written = words.write(held.data(), held_words * WORD_SIZE); !written.done()) {
                return written;
            }
            // Left at BLOCK_WORDS, this would make the next `wanted` 0, and the loop would never
            // see the end.
            held_words = 0;
        }
        if (at_end) {
            return {};
        }
    }
}
