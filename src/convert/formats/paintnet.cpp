// paintnet: a Paint.NET palette, one AARRGGBB a line after ; comments.
// Written opaque, in upper case as Paint.NET writes it, with CR LF; read
// with either line end, the alpha ignored. Both ways in constant memory.
#include "codecs.hpp"
#include "common.hpp"
#include "text_writer.hpp"

namespace formats {

namespace {

constexpr std::size_t LINE_WIDTH = 10; // "FFRRGGBB\r\n"

entry_texts<LINE_WIDTH> make_lines()
{
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    entry_texts<LINE_WIDTH> texts;
    texts.length = LINE_WIDTH;
    for (std::size_t value = 0; value < texts.text.size(); ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        char* out = texts.text[value].data();
        out[0] = 'F';
        out[1] = 'F';
        for (std::size_t k = 0; k < ENTRY_SIZE; ++k) {
            out[2 + 2 * k] = DIGITS[entry[k] >> 4U];
            out[3 + 2 * k] = DIGITS[entry[k] & 0xFU];
        }
        out[8] = '\r';
        out[9] = '\n';
    }
    return texts;
}

} // namespace

result write_paintnet(const write_request& request)
{
    static const entry_texts<LINE_WIDTH> lines = make_lines();
    text_block block(request.out);
    constexpr std::string_view HEADER = "; paint.net Palette File\r\n";
    block.append(HEADER.data(), HEADER.size());
    return write_entries(request.words, block, [&block](std::uint16_t word) {
        block.append(lines.text[word & 0xFFFU].data(), LINE_WIDTH);
    });
}

result read_paintnet(const read_request& request)
{
    line_reader lines(request.input);
    word_output words(request.words, false);
    for (;;) {
        std::string_view line;
        bool more = false;
        if (result read = lines.next(line, more); !read.done() || !more) {
            return read.done() ? words.finish() : read;
        }
        line = trim(line);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        std::uint8_t alpha = 0;
        std::array<std::uint8_t, 3> levels{};
        if (line.size() != 8 || !hex_level(line.data(), alpha) || !hex_level(line.data() + 2, levels[0]) ||
            !hex_level(line.data() + 4, levels[1]) || !hex_level(line.data() + 6, levels[2])) {
            return not_a_palette(lines.number(), "expected a colour as aarrggbb");
        }
        if (result added = words.add(levels[0], levels[1], levels[2]); !added.done()) {
            return added;
        }
    }
}

} // namespace formats
