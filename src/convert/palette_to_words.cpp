// A palette back into colour words.
#include "conversion.hpp"
#include "ssse3.hpp"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace {

static_assert(BLOCK_ENTRIES * ENTRY_SIZE > TRAILED_PALETTE_SIZE, "a trailed palette fits in the first block");

using entry_block = std::array<std::uint8_t, BLOCK_ENTRIES * ENTRY_SIZE>;
using word_block = std::array<std::uint8_t, BLOCK_ENTRIES * WORD_SIZE>;

constexpr std::array<std::uint8_t, 256> make_code_table()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        table[value] = nearest_code(static_cast<std::uint8_t>(value));
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> code_table = make_code_table();

// Returns the number of bytes read: a whole block unless the input ended or
// failed.
std::size_t read_block(std::istream& input, entry_block& entries)
{
    input.read(reinterpret_cast<char*>(entries.data()), static_cast<std::streamsize>(entries.size()));
    return static_cast<std::size_t>(input.gcount());
}

void encode_entries_portably(const std::uint8_t* entries, std::size_t entry_count, std::uint8_t* words)
{
    for (std::size_t i = 0; i < entry_count; ++i) {
        const std::uint8_t* entry = entries + ENTRY_SIZE * i;
        words[WORD_SIZE * i] = static_cast<std::uint8_t>(code_table[entry[0]] | code_table[entry[1]] << 4U);
        words[WORD_SIZE * i + 1] = code_table[entry[2]];
    }
}

void write_words(std::ostream& output, const entry_block& entries, std::size_t entry_count)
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
    output.write(reinterpret_cast<const char*>(words.data()),
                 static_cast<std::streamsize>(entry_count * WORD_SIZE));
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

result convert_palette_entries(std::istream& input, std::ostream& output)
{
    entry_block entries;
    std::uint64_t total = 0;
    for (bool first = true; input && output; first = false) {
        const std::size_t byte_count = read_block(input, entries);
        if (input.bad()) {
            return result::failed(result::outcome::cannot_read_input);
        }
        total += byte_count;
        const bool at_end = !input;
        if (first && at_end && total == TRAILED_PALETTE_SIZE) {
            const unsigned count = trailer_count(entries);
            if (count < 1 || count > PALETTE_ENTRY_COUNT) {
                return bad_count(count);
            }
            write_words(output, entries, count);
            return {};
        }
        write_words(output, entries, byte_count / ENTRY_SIZE);
        if (at_end && byte_count % ENTRY_SIZE != 0) {
            return not_whole_entries(total);
        }
    }
    return {};
}
