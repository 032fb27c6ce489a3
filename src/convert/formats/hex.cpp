// hex: one rrggbb a line, as palette sites list them. Written in lower
// case with LF; read with an optional #, either case, blank lines allowed.
// Both ways in constant memory.
#include "codecs.hpp"
#include "common.hpp"
#include "text_writer.hpp"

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
    return write_entries(request.words, block, [&block](std::uint16_t word) {
        std::memcpy(block.end(), lines.text[word & 0xFFFU].data(), LINE_WIDTH);
        block.grow(lines.length);
    });
}

namespace {

// Takes the lines of exactly "rrggbb" and a line feed, the lines palconv
// and most tools write, straight from the buffer, up to the first that is
// not one.
result take_plain_lines(line_reader& lines, word_output& words)
{
    constexpr std::size_t PLAIN = 7;
    const std::string_view ahead = lines.buffered();
    char* out = nullptr;
    if (result reserved = words.reserve(ahead.size() / PLAIN, out); !reserved.done()) {
        return reserved;
    }
    std::size_t count = 0;
    for (; ahead.size() - PLAIN * count >= PLAIN; ++count) {
        const char* line = ahead.data() + PLAIN * count;
        std::array<unsigned, 6> digits{};
        unsigned not_hex = line[6] == '\n' ? 0 : NOT_HEX;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            digits[i] = hex_table[static_cast<std::uint8_t>(line[i])];
            not_hex |= digits[i];
        }
        if ((not_hex & NOT_HEX) != 0) {
            break;
        }
        const auto level = [&digits](std::size_t field) {
            return digits[2 * field] << 4U | digits[2 * field + 1];
        };
        out[WORD_SIZE * count] = static_cast<char>(code_table[level(0)] | code_table[level(1)] << 4U);
        out[WORD_SIZE * count + 1] = static_cast<char>(code_table[level(2)]);
    }
    words.added(count);
    lines.take(PLAIN * count, count);
    return {};
}

} // namespace

result read_hex(const read_request& request)
{
    line_reader lines(request.input);
    word_output words(request.words, false);
    for (;;) {
        if (result taken = take_plain_lines(lines, words); !taken.done()) {
            return taken;
        }
        std::string_view line;
        bool more = false;
        if (result read = lines.next(line, more); !read.done() || !more) {
            return read.done() ? words.finish() : read;
        }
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
        if (result added = words.add(levels[0], levels[1], levels[2]); !added.done()) {
            return added;
        }
    }
}

} // namespace formats
