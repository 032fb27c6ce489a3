// gpl: a GIMP palette. Written as GIMP writes one, with numbers
// right-aligned in three columns; read by GIMP's rules: the header line,
// optional Name: and Columns: lines, # comments, and for each entry three
// integers and an optional name. Both ways in constant memory.
#include "codecs.hpp"
#include "common.hpp"
#include "gpl_lines.hpp"
#include "text_writer.hpp"

#include <algorithm>
#include <string>

namespace formats {

namespace {

constexpr std::size_t PREFIX_WIDTH = 12; // "RRR GGG BBB\t"

entry_texts<PREFIX_WIDTH> make_prefixes()
{
    entry_texts<PREFIX_WIDTH> texts;
    texts.length = PREFIX_WIDTH;
    for (std::size_t value = 0; value < texts.text.size(); ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        char* out = texts.text[value].data();
        for (std::size_t k = 0; k < ENTRY_SIZE; ++k, out += 4) {
            const unsigned level = entry[k];
            out[0] = level >= 100 ? static_cast<char>('0' + level / 100) : ' ';
            out[1] = level >= 10 ? static_cast<char>('0' + level / 10 % 10) : ' ';
            out[2] = static_cast<char>('0' + level % 10);
            out[3] = k + 1 < ENTRY_SIZE ? ' ' : '\t';
        }
    }
    return texts;
}

// "Index K\n" for K counting up from 0, kept as text and counted up in it.
class index_text {
public:
    index_text() : text_("Index 0\n") {}
    [[nodiscard]] const char* data() const { return text_.data(); }
    [[nodiscard]] std::size_t size() const { return text_.size(); }
    void count_up()
    {
        std::size_t digit = text_.size() - 2; // the last digit, before the line end
        while (text_[digit] == '9') {
            text_[digit--] = '0';
        }
        if (text_[digit] == ' ') {
            text_.insert(digit + 1, 1, '1');
        } else {
            ++text_[digit];
        }
    }

private:
    std::string text_;
};

// The name as one line: a file name may hold any byte but the separator.
std::string one_line(std::string_view name)
{
    std::string line(name);
    std::replace_if(
        line.begin(), line.end(), [](char character) { return character == '\n' || character == '\r'; }, ' ');
    return line;
}

bool starts_with(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// Takes three numbers, and then nothing or a blank and a name, from `line`.
bool take_entry(std::string_view line, std::array<std::uint8_t, 3>& levels)
{
    return take_level(line, levels[0]) && take_level(line, levels[1]) && take_level(line, levels[2]) &&
           (line.empty() || is_blank(line.front()));
}

} // namespace

result write_gpl(const write_request& request)
{
    static const entry_texts<PREFIX_WIDTH> prefixes = make_prefixes();
    const std::string header = "GIMP Palette\nName: " + one_line(request.palette_name) + "\nColumns: 16\n#\n";
    if (result written =
            request.out.write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        !written.done()) {
        return written;
    }
    text_block block(request.out);
    index_text index;
    return write_entries(request.words, block, [&block, &index](std::uint16_t word) {
        char* out = block.end();
        std::memcpy(out, prefixes.text[word & 0xFFFU].data(), PREFIX_WIDTH);
        std::copy(index.data(), index.data() + index.size(), out + PREFIX_WIDTH);
        block.grow(PREFIX_WIDTH + index.size());
        index.count_up();
    });
}

result read_gpl(const read_request& request)
{
    line_reader lines(request.input);
    std::string_view line;
    bool more = false;
    if (result read = lines.next(line, more); !read.done()) {
        return read;
    }
    if (!more || !starts_with(line, "GIMP Palette")) {
        return not_a_palette(1, "expected GIMP Palette");
    }
    word_output words(request.words, false);
    bool in_header = true;
    for (;;) {
        if (result read = lines.next(line, more); !read.done() || !more) {
            return read.done() ? words.finish() : read;
        }
        if (line.empty() || line[0] == '#' || trim(line).empty()) {
            continue;
        }
        if (in_header && (starts_with(line, "Name:") || starts_with(line, "Columns:"))) {
            continue;
        }
        in_header = false;
        std::array<std::uint8_t, 3> levels{};
        if (!take_entry(line, levels)) {
            return not_a_palette(lines.number(), "expected three numbers from 0 to 255");
        }
        if (result added = words.add(levels[0], levels[1], levels[2]); !added.done()) {
            return added;
        }
        if (result taken = take_aligned_entry_lines(lines, words); !taken.done()) {
            return taken;
        }
    }
}

} // namespace formats
