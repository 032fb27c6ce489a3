// A palette back into colour words.
#include "conversion.hpp"
#include "ssse3.hpp"

#include <cstdint>
#include <string>

namespace {

static_assert(BLOCK_ENTRIES * ENTRY_SIZE > TRAILED_PALETTE_SIZE, "a trailed palette fits in the first block");

using entry_block = std::array<std::uint8_t, BLOCK_ENTRIES * ENTRY_SIZE>;
using word_block = std::array<std::uint8_t, BLOCK_ENTRIES * WORD_SIZE>;

void encode_entries_portably(const std::uint8_t* entries, std::size_t entry_count, std::uint8_t* words)
{
    for (std::size_t i = 0; i < entry_count; ++i) {
        const std::uint8_t* entry = entries + ENTRY_SIZE * i;
        words[WORD_SIZE * i] = static_cast<std::uint8_t>(code_table[entry[0]] | code_table[entry[1]] << 4U);
        words[WORD_SIZE * i + 1] = code_table[entry[2]];
    }
}

result write_words(byte_sink& output, const entry_block& entries, std::size_t entry_count)
{
    word_block words;
    std::size_t done = 0;
#ifdef PALCONV_SSSE3_KERNEL
    if (have_ssse3) {
        done = encode_entries_ssse3(entries.data(), entry_count, words.data());
    }
#endif
    encode_entries_portably(entries.data() + ENTRY_SIZE * done, entry_count - done,
                            words.data() + WORD_SIZE * done);
    return output.write(words.data(), entry_count * WORD_SIZE);
}

unsigned trailer_count(const entry_block& entries)
{
    constexpr std::size_t TRAILER = PALETTE_ENTRY_COUNT * ENTRY_SIZE;
    return static_cast<unsigned>(entries[TRAILER] << 8U | entries[TRAILER + 1]);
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

result convert_palette_entries(byte_source& entries, byte_sink& words)
{
    entry_block block;
    std::uint64_t total = 0;
    for (bool first = true;; first = false) {
        std::size_t byte_count = 0;
        if (result read = entries.read(block.data(), block.size(), byte_count); !read.done()) {
            return read;
        }
        total += byte_count;
        const bool at_end = byte_count < block.size();
        if (first && at_end && total == TRAILED_PALETTE_SIZE) {
            const unsigned count = trailer_count(block);
            if (count < 1 || count > PALETTE_ENTRY_COUNT) {
                return bad_count(count);
            }
            return write_words(words, block, count);
        }
        if (result written = write_words(words, block, byte_count / ENTRY_SIZE); !written.done()) {
            return written;
        }
        if (at_end) {
            return byte_count % ENTRY_SIZE != 0 ? not_whole_entries(total) : result{};
        }
    }
}
