#include "palette.hpp"

#include <cstring>
#include <istream>
#include <ostream>

namespace {

// Each entry is stored in four bytes so that it moves as one 32-bit store;
// the fourth byte is overwritten by the next entry, or lies past the end of
// what is written.
constexpr std::size_t STORED_ENTRY_SIZE = 4;
constexpr std::size_t TWELVE_BIT_VALUES = 4096;

using stored_entry = std::array<std::uint8_t, STORED_ENTRY_SIZE>;

constexpr std::array<stored_entry, TWELVE_BIT_VALUES> make_entry_table()
{
    std::array<stored_entry, TWELVE_BIT_VALUES> table{};
    for (std::size_t value = 0; value < TWELVE_BIT_VALUES; ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        table[value] = {entry[0], entry[1], entry[2], 0};
    }
    return table;
}

constexpr std::array<stored_entry, TWELVE_BIT_VALUES> entry_table = make_entry_table();

void put_entry(const std::uint8_t* word, std::uint8_t* entry)
{
    // Written so that the compiler reads both bytes with one load.
    const std::size_t value = static_cast<std::size_t>(word[0] | word[1] << 8) & 0xFFFU;
    std::memcpy(entry, entry_table[value].data(), STORED_ENTRY_SIZE);
}

// `entries` must have room for word_count * ENTRY_SIZE + 1 bytes.
void convert_block(const std::uint8_t* words, std::size_t word_count, std::uint8_t* entries)
{
    constexpr std::size_t STEP = 4;
    std::size_t i = 0;
    // Four words a turn, so that the loop's own cost is shared among them.
    for (; i + STEP <= word_count; i += STEP) {
        for (std::size_t k = i; k < i + STEP; ++k) {
            put_entry(words + WORD_SIZE * k, entries + ENTRY_SIZE * k);
        }
    }
    for (; i < word_count; ++i) {
        put_entry(words + WORD_SIZE * i, entries + ENTRY_SIZE * i);
    }
}

// Returns the number of bytes read: BLOCK_WORDS * WORD_SIZE unless the input
// ended or failed.
std::size_t read_block(std::istream& input, std::uint8_t* words)
{
    input.read(reinterpret_cast<char*>(words), BLOCK_WORDS * WORD_SIZE);
    return static_cast<std::size_t>(input.gcount());
}

void write_bytes(std::ostream& output, const std::uint8_t* bytes, std::size_t count)
{
    output.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

void write_padding(std::ostream& output, std::size_t missing_entries)
{
    static constexpr std::uint8_t zeros[PALETTE_ENTRY_COUNT * PAD_ENTRY_SIZE] = {};
    write_bytes(output, zeros, missing_entries * PAD_ENTRY_SIZE);
}

} // namespace

void convert_colour_words(std::istream& input, std::ostream& output)
{
    std::uint8_t words[BLOCK_WORDS * WORD_SIZE];
    std::uint8_t entries[BLOCK_WORDS * ENTRY_SIZE + STORED_ENTRY_SIZE - ENTRY_SIZE];
    // Wide enough that no input the program can read makes it wrap.
    std::uint64_t entry_count = 0;

    while (input && output) {
        std::size_t byte_count = read_block(input, words);
        if (byte_count % WORD_SIZE != 0) {
            words[byte_count++] = 0;
        }
        const std::size_t word_count = byte_count / WORD_SIZE;
        convert_block(words, word_count, entries);
        write_bytes(output, entries, word_count * ENTRY_SIZE);
        entry_count += word_count;
    }
    if (entry_count < PALETTE_ENTRY_COUNT) {
        write_padding(output, PALETTE_ENTRY_COUNT - static_cast<std::size_t>(entry_count));
    }
}
