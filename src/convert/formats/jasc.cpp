// jasc: JASC-PAL text, as Paint Shop Pro writes it: a header of three
// lines, the last of them the count, then one "R G B" line an entry.
#include "codecs.hpp"
#include "common.hpp"

#include <array>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr std::string_view THREE_NUMBERS = "expected three numbers from 0 to 255";

// Takes "R G B" and nothing more from `line`.
bool take_entry(std::string_view line, std::array<std::uint8_t, 3>& levels)
{
    for (std::uint8_t& level : levels) {
        if (!take_level(line, level)) {
            return false;
        }
    }
    return trim(line).empty();
}

bool take_count(std::string_view line, std::size_t& count)
{
    line = trim(line);
    count = 0;
    for (const char digit : line) {
        if (digit < '0' || digit > '9' || count > JASC_ENTRIES) {
            return false;
        }
        count = count * 10 + static_cast<std::size_t>(digit - '0');
    }
    return !line.empty();
}

} // namespace

result write_jasc(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, JASC_ENTRIES, "a JASC palette", words); !read.done()) {
        return read;
    }
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(words.size()) + "\r\n";
    for (const std::uint16_t word : words) {
        const palette_entry entry = decode_colour_word(word);
        text += std::to_string(entry[0]) + ' ' + std::to_string(entry[1]) + ' ' + std::to_string(entry[2]) +
                "\r\n";
    }
    return request.out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

namespace {

// Reads the three header lines, the last of them the count of entries.
result read_header(line_reader& lines, std::size_t& count)
{
    std::string_view line;
    bool more = false;
    if (result read = lines.next(line, more); !read.done()) {
        return read;
    }
    if (!more || trim(line) != "JASC-PAL") {
        return not_a_palette(1, "expected JASC-PAL");
    }
    if (result read = lines.next(line, more); !read.done()) {
        return read;
    }
    if (!more || trim(line) != "0100") {
        return not_a_palette(2, "expected the version 0100");
    }
    if (result read = lines.next(line, more); !read.done()) {
        return read;
    }
    if (!more || !take_count(line, count) || count > JASC_ENTRIES) {
        return not_a_palette(3, "expected a count of entries from 0 to " + std::to_string(JASC_ENTRIES));
    }
    return {};
}

} // namespace

result read_jasc(const read_request& request)
{
    line_reader lines(request.input);
    std::size_t count = 0;
    if (result header = read_header(lines, count); !header.done()) {
        return header;
    }
    std::string_view line;
    bool more = false;
    // The count comes first, so every word is held, at most the limit's
    // worth, until the entries are known to match it.
    word_output words(request.words, true);
    const std::string mismatch = "the count says " + std::to_string(count) + " but ";
    for (std::size_t done = 0; done < count; ++done) {
        if (result read = lines.next(line, more); !read.done()) {
            return read;
        }
        if (!more) {
            return not_a_palette(lines.number() + 1, mismatch + std::to_string(done) + " entries follow");
        }
        std::array<std::uint8_t, 3> levels{};
        if (lines.was_cut() || !take_entry(line, levels)) {
            return not_a_palette(lines.number(), THREE_NUMBERS);
        }
        if (result added = words.add(levels[0], levels[1], levels[2]); !added.done()) {
            return added;
        }
    }
    for (;;) {
        if (result read = lines.next(line, more); !read.done() || !more) {
            return read.done() ? words.finish() : read;
        }
        if (!trim(line).empty()) {
            return not_a_palette(lines.number(), mismatch + "more entries follow");
        }
    }
}

} // namespace formats
