// hex: one rrggbb a line, as palette sites list them. Written in lower
// case with LF; read with an optional #, either case, blank lines allowed.
// Both ways in constant memory.
#include "entry_lines.hpp"
#include "text.hpp"
#include "text_format.hpp"

namespace formats {

namespace {

void entry_text(const palette_entry& entry, std::string& text)
{
    for (const std::uint8_t level : entry) {
        text::append_hex(text, level, 2, text::LOWER_HEX_DIGITS);
    }
    text += '\n';
}

bool skips(std::string_view line)
{
    return trim(line).empty();
}

bool parse(std::string_view line, palette_entry& levels)
{
    line = trim(line);
    if (!line.empty() && line.front() == '#') {
        line.remove_prefix(1);
    }
    return line.size() == 6 && hex_levels(line.data(), levels);
}

// "rrggbb", with or without a #, straight before its line end. The two
// are two ways, not one with the # skipped where it is, so that where the
// next line starts never waits for the byte that tells them apart.
struct plain_line {
    static const char* take(const char* line, const char* end, palette_entry& levels)
    {
        if (end - line > 6 && hex_levels(line, levels)) {
            return after_line_end(line + 6, end);
        }
        if (end - line > 7 && *line == '#' && hex_levels(line + 1, levels)) {
            return after_line_end(line + 7, end);
        }
        return nullptr;
    }
};

} // namespace

const text_format hex_format = {
    [](std::string_view /*name*/, std::size_t /*count*/) { return std::string(); },
    entry_text,
    false,
    0,
    "",
    nullptr,
    skips,
    parse,
    "expected a colour as rrggbb",
    take_short_lines<plain_line>,
};

result write_hex(const write_request& request)
{
    return write_text(hex_format, request);
}

result read_hex(const read_request& request)
{
    return read_text(hex_format, request);
}

} // namespace formats
