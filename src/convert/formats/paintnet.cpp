// paintnet: a Paint.NET palette, one AARRGGBB a line after ; comments.
// Written opaque, in upper case as Paint.NET writes it, with CR LF; read
// with either line end, the alpha ignored. Both ways in constant memory.
#include "entry_lines.hpp"
#include "text.hpp"
#include "text_format.hpp"

namespace formats {

namespace {

std::string header(std::string_view /*name*/, std::size_t /*count*/)
{
    return "; paint.net Palette File\r\n";
}

void entry_text(const palette_entry& entry, std::string& text)
{
    text += "FF";
    for (const std::uint8_t level : entry) {
        text::append_hex(text, level, 2, text::UPPER_HEX_DIGITS);
    }
    text += "\r\n";
}

bool skips(std::string_view line)
{
    line = trim(line);
    return line.empty() || line.front() == ';';
}

bool parse(std::string_view line, palette_entry& levels)
{
    line = trim(line);
    std::uint8_t alpha = 0;
    return line.size() == 8 && hex_level(line.data(), alpha) && hex_levels(line.data() + 2, levels);
}

// "aarrggbb" straight before its line end.
struct plain_line {
    static const char* take(const char* line, const char* end, palette_entry& levels)
    {
        std::uint8_t alpha = 0;
        return end - line > 8 && hex_level(line, alpha) && hex_levels(line + 2, levels)
                   ? after_line_end(line + 8, end)
                   : nullptr;
    }
};

} // namespace

const text_format paintnet_format = {
    header,
    entry_text,
    false,
    0,
    "",
    nullptr,
    skips,
    parse,
    "expected a colour as aarrggbb",
    take_short_lines<plain_line>,
};

result write_paintnet(const write_request& request)
{
    return write_text(paintnet_format, request);
}

result read_paintnet(const read_request& request)
{
    return read_text(paintnet_format, request);
}

} // namespace formats
