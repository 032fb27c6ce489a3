// jasc: JASC-PAL text, as Paint Shop Pro writes it: a header of three
// lines, the last of them the count, then one "R G B" line an entry, CR LF
// ended.
#include "entry_lines.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <charconv>

namespace formats {

namespace {

std::string header(std::string_view /*name*/, std::size_t count)
{
    return "JASC-PAL\r\n0100\r\n" + std::to_string(count) + "\r\n";
}

void entry_text(const palette_entry& entry, std::string& text)
{
    for (std::size_t k = 0; k < entry.size(); ++k) {
        text += std::to_string(entry[k]);
        text += k + 1 < entry.size() ? " " : "\r\n";
    }
}

// A count of entries, the most a JASC palette holds at most, alone on its
// line but for blanks.
bool take_count(std::string_view line, std::size_t& count)
{
    line = trim(line);
    const char* const end = line.data() + line.size();
    const std::from_chars_result read = std::from_chars(line.data(), end, count);
    return read.ec == std::errc() && read.ptr == end && count <= JASC_ENTRIES;
}

// The refusal of a first line that is not JASC-PAL: naming what it is,
// where that is a little printable text, such as "jasc-pal".
result not_jasc(std::optional<std::string_view> line)
{
    constexpr std::size_t MOST_QUOTED = 40;
    const std::string_view seen = line ? trim(*line) : std::string_view();
    const bool printable =
        std::all_of(seen.begin(), seen.end(), [](char byte) { return byte >= ' ' && byte < 0x7F; });
    if (seen.empty() || seen.size() > MOST_QUOTED || !printable) {
        return not_a_palette(1, "expected JASC-PAL");
    }
    return not_a_palette(1, "\"" + std::string(seen) + "\" is not JASC-PAL");
}

result read_header(std::optional<std::string_view> line, std::size_t number, header_state& state)
{
    if (number == 1) {
        return line && trim(*line) == "JASC-PAL" ? result{} : not_jasc(line);
    }
    if (number == 2) {
        return line && trim(*line) == "0100" ? result{} : not_a_palette(2, "expected the version 0100");
    }
    std::size_t count = 0;
    if (!line || !take_count(*line, count)) {
        return not_a_palette(3, "expected a count of entries from 0 to " + std::to_string(JASC_ENTRIES));
    }
    state.count = count;
    state.over = true;
    return {};
}

// "R G B" and nothing more but blanks.
bool parse(std::string_view line, palette_entry& levels)
{
    return take_levels(line, levels) && trim(line).empty();
}

// "R G B" of short numbers, then nothing but blanks.
struct entry_line {
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a line, then its end
    static bool take(const char* line, const char* stop, palette_entry& levels)
    {
        const char* after = line;
        if (!short_numbers(after, levels)) {
            return false;
        }
        while (is_blank(*after)) {
            ++after;
        }
        return after == stop;
    }
};

} // namespace

const text_format jasc_format = {
    header,
    entry_text,
    false,
    JASC_ENTRIES,
    "a JASC palette",
    read_header,
    nullptr,
    parse,
    "expected three numbers from 0 to 255",
    take_ended_lines<entry_line>,
};

result write_jasc(const write_request& request)
{
    return write_text(jasc_format, request);
}

result read_jasc(const read_request& request)
{
    return read_text(jasc_format, request);
}

} // namespace formats
