// What the formats' readers and writers share: colour words in and out in
// blocks, the numbers and digits of a text palette, and the refusals.
#ifndef PALCONV_CONVERT_FORMATS_COMMON_HPP
#define PALCONV_CONVERT_FORMATS_COMMON_HPP

#include "conversion.hpp"
#include "result.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace formats {

// Reads colour words: two bytes each, low byte first, a lone last byte
// being a word whose high byte is zero.
class word_input {
public:
    explicit word_input(byte_source& input) : in_(input) {}
    // Fills `words` with up to `capacity` words and sets `count` to how
    // many: fewer only at the end of the input.
    result read(std::uint16_t* words, std::size_t capacity, std::size_t& count);

private:
    byte_source& in_;
    std::array<std::uint8_t, BLOCK_WORDS * WORD_SIZE + 1> bytes_{};
};

// Reads every word of `input` into `words`, for a format that counts its
// entries first and holds at most `limit`, reading no further than one word
// past it. Returns done, cannot_read of the input, or the refusal of more words
// than `what_holds_them` holds.
result read_words_up_to(byte_source& input, std::size_t limit, std::string_view what_holds_them,
                        std::vector<std::uint16_t>& words);

// Reads exactly `count` bytes into `bytes`, or refuses the palette as cut
// short, naming `where`, if the input ends first.
result read_exactly(byte_source& input, std::uint8_t* bytes, std::size_t count, std::string_view where);
// Reads and drops `count` bytes, as read_exactly does.
result skip(byte_source& input, std::uint64_t count, std::string_view where);

// The colour words a reader makes, held and written a block of BLOCK_WORDS
// at a time as each block fills, or, with `hold_all`, held until finish():
// so that a palette refused within its first block has written nothing,
// and what is written before a later refusal is whole blocks, however the
// words were read.
class word_output {
public:
    word_output(byte_sink& out, bool hold_all)
        : out_(out), hold_all_(hold_all), held_(BLOCK_WORDS * WORD_SIZE, '\0')
    {
    }
    // Where the next word goes, two bytes each, and room for how many: at
    // least one, and never past the end of the block being filled.
    char* end() { return held_.data() + used_; }
    [[nodiscard]] std::size_t room() const { return (held_.size() - used_) / WORD_SIZE; }
    // Counts `count` words, at most room(), put at end(); writes the block
    // they fill.
    result added(std::size_t count);
    // Puts one word.
    result add(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        store_colour_word(end(), red, green, blue);
        return added(1);
    }
    // Writes what is held; called once the palette is known to be whole.
    result finish();

private:
    result write_held();

    byte_sink& out_;
    bool hold_all_;
    std::string held_;
    std::size_t used_ = 0;
};

// A space or a tab: one test of a bit, with no branch between the two.
inline bool is_blank(char character)
{
    constexpr std::uint64_t BLANKS =
        std::uint64_t{1} << static_cast<unsigned>(' ') | std::uint64_t{1} << static_cast<unsigned>('\t');
    const auto byte = static_cast<unsigned>(static_cast<std::uint8_t>(character));
    return byte < 64 && ((BLANKS >> byte) & 1U) != 0;
}

std::string_view trim(std::string_view text);

// Takes blanks and then a decimal number from 0 to 255 off the front of
// `text`; false, with `text` as it was, if there is none.
inline bool take_level(std::string_view& text, std::uint8_t& level)
{
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && is_blank(*first)) {
        ++first;
    }
    const std::from_chars_result read = std::from_chars(first, last, level);
    if (read.ec != std::errc()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()));
    return true;
}

// Takes three levels, as take_level does each, off the front of `text`.
inline bool take_levels(std::string_view& text, palette_entry& levels)
{
    return take_level(text, levels[0]) && take_level(text, levels[1]) && take_level(text, levels[2]);
}

// The value of each hexadecimal digit, either case; NOT_HEX for any other
// byte.
constexpr std::uint8_t NOT_HEX = 0x10;

constexpr std::array<std::uint8_t, 256> make_hex_table()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte >= '0' && byte <= '9'   ? static_cast<std::uint8_t>(byte - '0')
                      : byte >= 'a' && byte <= 'f' ? static_cast<std::uint8_t>(byte - 'a' + 10)
                      : byte >= 'A' && byte <= 'F' ? static_cast<std::uint8_t>(byte - 'A' + 10)
                                                   : NOT_HEX;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> hex_table = make_hex_table();

// Two hexadecimal digits, either case, as a level; false if they are not.
inline bool hex_level(const char* digits, std::uint8_t& level)
{
    const unsigned high = hex_table[static_cast<std::uint8_t>(digits[0])];
    const unsigned low = hex_table[static_cast<std::uint8_t>(digits[1])];
    if (((high | low) & NOT_HEX) != 0) {
        return false;
    }
    level = static_cast<std::uint8_t>(high << 4U | low);
    return true;
}

// "is not a palette: WHAT", and the same with "line N: " before WHAT.
result not_a_palette(std::string_view what);
result not_a_palette(std::size_t line, std::string_view what);

} // namespace formats

#endif
