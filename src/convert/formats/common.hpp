// What the formats' readers and writers share: colour words in and out in
// blocks, the lines of a text palette, its numbers, and the refusals.
#ifndef PALCONV_CONVERT_FORMATS_COMMON_HPP
#define PALCONV_CONVERT_FORMATS_COMMON_HPP

#include "conversion.hpp"
#include "result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// past it. Returns done, cannot_read_input, or the refusal of more words
// than `what_holds_them` holds.
result read_words_up_to(byte_source& input, std::size_t limit, std::string_view what_holds_them,
                        std::vector<std::uint16_t>& words);

// The colour words a reader makes, held until a block is full (or, with
// `hold_all`, until finish()), so that a palette refused within its first
// block has written nothing.
class word_output {
public:
    word_output(byte_sink& out, bool hold_all) : out_(out), hold_all_(hold_all) {}
    // Whether a word can be put without writing what is held first.
    [[nodiscard]] bool has_room() const { return used_ < held_.size(); }
    // Makes room for a word, writing what is held where the words are not
    // all held.
    result make_room();
    // Puts one word; has_room() must hold.
    void put(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        held_[used_] = static_cast<char>(code_table[red] | code_table[green] << 4U);
        held_[used_ + 1] = static_cast<char>(code_table[blue]);
        used_ += WORD_SIZE;
    }
    // Makes room, and then puts one word.
    result add(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        if (!has_room()) {
            if (result made = make_room(); !made.done()) {
                return made;
            }
        }
        put(red, green, blue);
        return {};
    }
    // Room for `count` more words, two bytes each, for a reader that puts
    // them itself; added() then says how many it put.
    result reserve(std::size_t count, char*& room);
    void added(std::size_t count) { used_ += WORD_SIZE * count; }
    // Writes what is held; called once the palette is known to be whole.
    result finish();

private:
    result write_held();

    byte_sink& out_;
    bool hold_all_;
    std::string held_;
    std::size_t used_ = 0;
};

// The lines of a text palette, without their ends (LF or CR LF), with a
// UTF-8 byte-order mark taken off the first. A line longer than MAX_LINE is
// cut to it, and says so, so that memory stays constant.
class line_reader {
public:
    static constexpr std::size_t MAX_LINE = 1024;

    explicit line_reader(byte_source& input) : in_(input), buffer_(BUFFER) {}
    // The next line in `line`, with `more` false at the end of the input.
    result next(std::string_view& line, bool& more);
    // What is buffered past the last line given, for a reader to take whole
    // lines from directly, as take() then says; empty before the first
    // line, which may begin with a byte-order mark.
    [[nodiscard]] std::string_view buffered() const
    {
        return number_ == 0 ? std::string_view()
                            : std::string_view(buffer_.data() + position_, end_ - position_);
    }
    // Takes the first `bytes` bytes of buffered(), which are `lines` whole
    // lines, ends included.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): bytes, then the lines they make
    void take(std::size_t bytes, std::size_t lines)
    {
        position_ += bytes;
        number_ += lines;
    }
    // The number of the line next() gave last, from 1.
    [[nodiscard]] std::size_t number() const { return number_; }
    [[nodiscard]] bool was_cut() const { return cut_; }

private:
    static constexpr std::size_t BUFFER = 65536;
    result fill();
    // Cuts `line` to MAX_LINE, takes off a CR before its LF and the first
    // line's byte-order mark, and counts it.
    void end_line(std::string_view& line);

    byte_source& in_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::string carried_;
    std::size_t number_ = 0;
    bool cut_ = false;
    bool at_end_ = false;
};

inline bool is_blank(char character)
{
    return character == ' ' || character == '\t';
}

std::string_view trim(std::string_view text);

// Takes blanks and then a decimal number from 0 to 255 off the front of
// `text`; false, with `text` as it was after the blanks, if there is none.
inline bool take_level(std::string_view& text, std::uint8_t& level)
{
    std::size_t next = 0;
    while (next < text.size() && is_blank(text[next])) {
        ++next;
    }
    const std::size_t first = next;
    unsigned value = 0;
    for (; next < text.size() && text[next] >= '0' && text[next] <= '9'; ++next) {
        value = value * 10 + static_cast<unsigned>(text[next] - '0');
        if (value > 255) {
            return false;
        }
    }
    if (next == first) {
        return false;
    }
    text.remove_prefix(next);
    level = static_cast<std::uint8_t>(value);
    return true;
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
