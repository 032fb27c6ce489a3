// gpl: a GIMP palette. Written as GIMP writes one, with numbers
// right-aligned in three columns; read by GIMP 2.10's rules: the header
// line, an optional Name: line and then an optional Columns: line, # and
// empty lines skipped, and for each entry three integers and an optional
// name. Where GIMP guesses at a line that is not three numbers, it is
// refused. Both ways in constant memory.
#include "entry_lines.hpp"
#include "text.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace formats {

namespace {

using text::starts_with;

// The name as one line: a file name may hold any byte but the separator.
std::string one_line(std::string_view name)
{
    std::string line(name);
    std::replace_if(
        line.begin(), line.end(), [](char character) { return character == '\n' || character == '\r'; }, ' ');
    return line;
}

std::string header(std::string_view name, std::size_t /*count*/)
{
    return "GIMP Palette\nName: " + one_line(name) + "\nColumns: 16\n#\n";
}

// "RRR GGG BBB" and a tab, before the entry's index.
void entry_text(const palette_entry& entry, std::string& text)
{
    for (std::size_t k = 0; k < entry.size(); ++k) {
        const std::string number = std::to_string(entry[k]);
        text += std::string(3 - number.size(), ' ') + number + (k + 1 < entry.size() ? ' ' : '\t');
    }
}

// GIMP skips only an empty line and one that begins with #.
bool skips(std::string_view line)
{
    return line.empty() || line[0] == '#';
}

// What GIMP reads as a count of columns: after ASCII white space, a
// decimal integer of a C int, its sign included, and anything after it.
bool columns_count(std::string_view text)
{
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1); // which from_chars takes no more than one sign after
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    std::int32_t columns = 0;
    return std::from_chars(text.data(), text.data() + text.size(), columns).ec == std::errc();
}

// GIMP's header: the first line, a Name: line only as the second, and a
// Columns: line only right after it; any other line is the body's.
result read_header(std::optional<std::string_view> line, std::size_t number, header_state& state)
{
    constexpr std::string_view NAME = "Name: ";
    constexpr std::string_view COLUMNS = "Columns: ";
    if (number == 1) {
        return line && starts_with(*line, "GIMP Palette") ? result{}
                                                          : not_a_palette(1, "expected GIMP Palette");
    }
    if (line && number == 2 && starts_with(*line, NAME)) {
        state.named = true;
        return {};
    }
    state.over = true;
    if (line && number == 3 && state.named && starts_with(*line, COLUMNS)) {
        return columns_count(line->substr(COLUMNS.size())) ? result{}
                                                           : not_a_palette(3, "expected a number of columns");
    }
    state.in_body = line.has_value();
    return {};
}

// Three numbers, and then nothing or a blank and a name.
bool three_numbers(std::string_view line, palette_entry& levels)
{
    return take_levels(line, levels) && (line.empty() || is_blank(line.front()));
}

// A line of blanks alone is an entry for GIMP, which keeps the levels of
// the line before, black before the first.
bool parse(std::string_view line, palette_entry& levels)
{
    return trim(line).empty() || three_numbers(line, levels);
}

// Three numbers, and then nothing or a blank and a name: "RRR GGG BBB" as
// GIMP and palconv align them, read all at once, or else short numbers
// read one by one.
struct entry_line {
    static bool take(const char* line, const char* stop, palette_entry& levels)
    {
        constexpr std::ptrdiff_t NUMBERS = 11;
        if (stop - line >= NUMBERS && aligned_levels(line, levels) &&
            (stop - line == NUMBERS || is_blank(line[NUMBERS]))) {
            return true;
        }
        const char* after = line;
        return short_numbers(after, levels) && (after == stop || is_blank(*after));
    }
};

} // namespace

const text_format gpl_format = {
    header,
    entry_text,
    true,
    0,
    "",
    read_header,
    skips,
    parse,
    "expected three numbers from 0 to 255",
    take_ended_lines<entry_line>,
};

result write_gpl(const write_request& request)
{
    return write_text(gpl_format, request);
}

result read_gpl(const read_request& request)
{
    return read_text(gpl_format, request);
}

} // namespace formats
