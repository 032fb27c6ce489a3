// Conversion of a colour-word file into a palette file, and back.
//
// A colour word is two bytes, low byte first, holding three 4-bit fields in
// bits 0-3, 4-7 and 8-11; bits 12-15 are ignored. Each field becomes an 8-bit
// level through level_table, and the three levels make one palette entry.
// The way back takes each level to the even code of the nearest level.
#ifndef PALCONV_CONVERT_CONVERSION_HPP
#define PALCONV_CONVERT_CONVERSION_HPP

#include "byte_order.hpp"
#include "bytes.hpp"
#include "result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// A palette made from fewer words is padded with zero entries up to this count.
constexpr std::size_t PALETTE_ENTRY_COUNT = 256;
constexpr std::size_t WORD_SIZE = 2;
constexpr std::size_t ENTRY_SIZE = 3;
// Padding entries are as wide as every other entry, so a short palette is
// always exactly PALETTE_ENTRY_COUNT * ENTRY_SIZE bytes.
constexpr std::size_t PAD_ENTRY_SIZE = ENTRY_SIZE;

// Colour words are read, and written, this many at a time.
constexpr std::size_t BLOCK_WORDS = 32768;
// The way back reads at most this many entries at a time: a whole number of
// entries in under 64 KiB, and more than a trailed palette, so that the
// first read tells one.
constexpr std::size_t BLOCK_ENTRIES = 21845;

// Eight levels, each shared by an even code and the odd code above it.
// clang-format off
inline constexpr std::array<std::uint8_t, 16> level_table = {
    0x00, 0x00, 0x20, 0x20, 0x4A, 0x4A, 0x6A, 0x6A,
    0x94, 0x94, 0xBD, 0xBD, 0xDE, 0xDE, 0xFF, 0xFF,
};
// clang-format on

using palette_entry = std::array<std::uint8_t, ENTRY_SIZE>;

// The colour word stored at bytes[offset], low byte first: `bytes` is
// anything indexed by byte, as byte_order.hpp's readers take.
template <typename Bytes> constexpr std::uint16_t word_at(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(little_endian_of<WORD_SIZE>(bytes, offset));
}

// Stores `word` at `out`, low byte first.
template <typename Byte> constexpr void store_word(Byte* out, std::uint16_t word)
{
    store_little_endian<WORD_SIZE>(out, word);
}

// The colour word of three codes, each 0 to 15: red's in bits 0-3 and
// green's in bits 4-7, the low byte; blue's in bits 8-11, and bits 12-15
// zero.
constexpr std::uint8_t low_byte_of_codes(unsigned red, unsigned green)
{
    return static_cast<std::uint8_t>(red | green << 4U);
}

constexpr std::uint16_t word_of_codes(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<std::uint16_t>(low_byte_of_codes(red, green) | blue << 8U);
}

// The entry for one colour word. This is the reference decoding: the block
// conversion below must agree with it for every word.
constexpr palette_entry decode_colour_word(std::uint16_t word)
{
    return {level_table[word & 0xFU], level_table[(word >> 4) & 0xFU], level_table[(word >> 8) & 0xFU]};
}

// How many padding entries follow `entries_so_far` entries at the end of the
// input: enough to make PALETTE_ENTRY_COUNT, or none.
constexpr std::size_t padding_entries(std::uint64_t entries_so_far)
{
    return entries_so_far < PALETTE_ENTRY_COUNT
               ? PALETTE_ENTRY_COUNT - static_cast<std::size_t>(entries_so_far)
               : 0;
}

// Makes whole words of the first `byte_count` bytes of `bytes`, which must
// have room for one more: a lone last byte is a word whose high byte is
// zero. Returns the number of words.
inline std::size_t whole_words(std::uint8_t* bytes, std::size_t byte_count)
{
    if (byte_count % WORD_SIZE != 0) {
        bytes[byte_count++] = 0;
    }
    return byte_count / WORD_SIZE;
}

// Writes one entry per colour word of `words` to `palette`, then padding up
// to PALETTE_ENTRY_COUNT entries. Stops at the first fault, and writes no
// padding after a read fault: it would pass a truncated palette off as a
// whole one to whoever reads the output as it comes. Returns done,
// cannot_read of the input or cannot_write of the output.
result convert_colour_words(byte_source& words, byte_sink& palette);

// The even code whose level is nearest to `value`; of two equally near, the
// lower. Every level palconv makes comes back as the code that made it.
constexpr std::uint8_t nearest_code(std::uint8_t value)
{
    std::size_t best = 0;
    for (std::size_t code = 2; code < level_table.size(); code += 2) {
        const int distance = value - level_table[code];
        const int best_distance = value - level_table[best];
        if ((distance < 0 ? -distance : distance) < (best_distance < 0 ? -best_distance : best_distance)) {
            best = code;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// The colour word for one palette entry: red, green and blue levels in, the
// three codes in bits 0-3, 4-7 and 8-11 out, bits 12-15 zero.
constexpr std::uint16_t encode_colour_word(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return word_of_codes(nearest_code(red), nearest_code(green), nearest_code(blue));
}

// The even code of the level nearest to each 8-bit value, for the loops
// that make many words.
constexpr std::array<std::uint8_t, 256> make_code_table()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        table[value] = nearest_code(static_cast<std::uint8_t>(value));
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> code_table = make_code_table();

// Stores at `out` the colour word of the entry `red`, `green`, `blue`, as
// encode_colour_word makes it, through code_table: for the loops that make
// many words.
template <typename Byte>
void store_colour_word(Byte* out, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // A byte at a time: the compiler cannot know that a code from the table
    // fits its four bits, and would shift the high byte out of the word.
    out[0] = static_cast<Byte>(low_byte_of_codes(code_table[red], code_table[green]));
    out[1] = static_cast<Byte>(code_table[blue]);
}

// Exactly this many bytes is a palette of PALETTE_ENTRY_COUNT entries
// followed by a 2-byte big-endian count of the entries that count and a
// 2-byte transparent index, as some editors save one.
constexpr std::size_t TRAILED_PALETTE_SIZE = PALETTE_ENTRY_COUNT * ENTRY_SIZE + 4;

// The refusal of a palette of `size` bytes that is not a whole number of
// entries; `size` is what was read where the size could not be known first.
result not_whole_entries(std::uint64_t size);

// Writes one colour word, low byte first, for each entry of the palette
// `entries` to `words`, in constant memory, BLOCK_WORDS at a time. A trailed
// palette is known by its size before anything is written. Otherwise, on an
// input that is not whole entries, the words of its whole blocks of
// BLOCK_WORDS entries are written first: none where it is shorter. Returns
// done, cannot_read of the input, cannot_write of the output or refused.
result convert_palette_entries(byte_source& entries, byte_sink& words);

#endif
