// hex: one rrggbb a line, as palette sites list them. Written in lower
// case with LF; read with an optional #, either case, blank lines allowed.
// Both ways in constant memory.
#include "codecs.hpp"
#include "common.hpp"
#include "text_writer.hpp"

#include <istream>

namespace formats {

namespace {

constexpr std::size_t LINE_WIDTH = 8; // "rrggbb\n", and a byte the next line overwrites

entry_texts<LINE_WIDTH> make_lines()
{
    constexpr std::string_view DIGITS = "0123456789abcdef";
    entry_texts<LINE_WIDTH> texts;
    texts.length = 7;
    for (std::size_t value = 0; value < texts.text.size(); ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        char* out = texts.text[value].data();
        for (std::size_t k = 0; k < ENTRY_SIZE; ++k) {
            out[2 * k] = DIGITS[entry[k] >> 4U];
            out[2 * k + 1] = DIGITS[entry[k] & 0xFU];
        }
        out[6] = '\n';
    }
    return texts;
}

} // namespace

result write_hex(const write_request& request)
{
    static const entry_texts<LINE_WIDTH> lines = make_lines();
    text_block block(request.out);
    word_input input(request.words);
    std::array<std::uint16_t, 4096> words{};
    while (const std::size_t count = input.read(words.data(), words.size())) {
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(block.end(), lines.text[words[i] & 0xFFFU].data(), LINE_WIDTH);
            block.grow(lines.length);
        }
    }
    block.flush();
    return read_failure_or(request.words, {});
}

namespace {

// Takes the lines of exactly "rrggbb" and a line feed, the lines palconv
// and most tools write, straight from the buffer, up to the first that is
// not one.
void take_plain_lines(line_reader& lines, word_output& words)
{
    constexpr std::size_t PLAIN = 7;
    const std::string_view ahead = lines.buffered();
    std::size_t used = 0;
    std::array<std::uint8_t, 3> levels{};
    while (ahead.size() - used >= PLAIN && ahead[used + 6] == '\n' && hex_level(&ahead[used], levels[0]) &&
           hex_level(&ahead[used + 2], levels[1]) && hex_level(&ahead[used + 4], levels[2])) {
        words.put(levels[0], levels[1], levels[2]);
        used += PLAIN;
    }
    lines.take(used, used / PLAIN);
}

} // namespace

result read_hex(const read_request& request)
{
    line_reader lines(request.input);
    word_output words(request.words, false);
    std::string_view line;
    for (take_plain_lines(lines, words); lines.next(line); take_plain_lines(lines, words)) {
        line = trim(line);
        if (line.empty()) {
            continue;
        }
        if (line.front() == '#') {
            line.remove_prefix(1);
        }
        std::array<std::uint8_t, 3> levels{};
        if (line.size() != 6 || !hex_level(line.data(), levels[0]) ||
            !hex_level(line.data() + 2, levels[1]) || !hex_level(line.data() + 4, levels[2])) {
            return not_a_palette(lines.number(), "expected a colour as rrggbb");
        }
        words.put(levels[0], levels[1], levels[2]);
    }
    if (lines.failed()) {
        return result::failed(result::outcome::cannot_read_input);
    }
    words.finish();
    return {};
}

} // namespace formats
