// palfind's run: one of its three tasks, its lines written as found.
#include "find.hpp"

#include "needle.hpp"
#include "scan.hpp"
#include "search.hpp"
#include "show.hpp"

#include <string>
#include <vector>

namespace find {

namespace {

// An empty text still goes to the sink, as a write of no bytes, so a fault it returns then is told
// too.
result write_lines(byte_sink& out, const std::string& text)
{
    return out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// "0x0000a000 48 " and the first PREVIEW_WORDS words, a line a range.
std::string range_lines(const std::vector<colour_range>& ranges, bool colour)
{
    std::string text;
    for (const colour_range& range : ranges) {
        append_offset(text, range.offset);
        text += ' ' + std::to_string(range.count);
        // The count printed before is the whole range's, but the preview holds PREVIEW_WORDS at
        // most: a range of 48 words prints 48 and then 16 words, one of 7 prints all 7. The bound
        // keeps the index within the array.
        const std::uint64_t shown = std::min<std::uint64_t>(range.count, PREVIEW_WORDS);
        for (std::size_t i = 0; i < shown; ++i) {
            text += ' ';
            append_word(text, range.preview[i], colour);
        }
        text += '\n';
    }
    return text;
}

// "0x0000a000 8 entries 0-7", a line a place.
std::string match_lines(const std::vector<palette_match>& matches)
{
    std::string text;
    for (const palette_match& match : matches) {
        append_offset(text, match.offset);
        // Entries are numbered from 0 and the last is included, hence the 1 taken off: 8 words
        // from entry 4 on are told as entries 4-11.
        text += ' ' + std::to_string(match.count) + " entries " + std::to_string(match.first_entry) + '-' +
                std::to_string(match.first_entry + match.count - 1) + '\n';
    }
    return text;
}

// "0x0000a000 40 colours 12", a line a run.
std::string run_lines(const std::vector<set_match>& runs)
{
    std::string text;
    for (const set_match& run : runs) {
        append_offset(text, run.offset);
        text += ' ' + std::to_string(run.count) + " colours " + std::to_string(run.colours) + '\n';
    }
    return text;
}

// Writes what was found before any read fault, then hands the fault on.
template <typename Found>
result tell(byte_sink& out, const result& read, const std::vector<Found>& lines, const std::string& text,
            findings& found)
{
    // Set from the lines themselves before they are written, so it stays true when the write then
    // fails.
    found.found = !lines.empty();
    const result written = write_lines(out, text);
    // A fault of the sink goes before one of the read, which is handed on only if the lines found
    // before it were written.
    return written.done() ? read : written;
}

result look_for_palette(const find_request& request, byte_source& file, byte_sink& out, findings& found)
{
    needle wanted;
    if (result read = read_needle(request, wanted); !read.done()) {
        // Marks the fault as the palette's, so that the host does not lay it to the input, of
        // which nothing has been read yet.
        return std::move(read).of(result::file::palette);
    }
    if (wanted.is_set) {
        std::vector<set_match> runs;
        const result read = search_colour_set(file, wanted.colours, request.lines, runs);
        return tell(out, read, runs, run_lines(runs), found);
    }
    std::vector<palette_match> matches;
    const result read = search_in_order(file, wanted.palette, request.lines, matches);
    return tell(out, read, matches, match_lines(matches), found);
}

} // namespace

result run_find(const find_request& request, byte_source& file, byte_sink& out, findings& found)
{
    // Clears what an earlier run left in the caller's object, so that a return before any search,
    // as for a refused palette, leaves it false.
    found = findings{};
    switch (request.what) {
    case find_request::task::show:
        return show_words(file, request.offset, request.count, request.colour, out, found.found);
    case find_request::task::palette:
        return look_for_palette(request, file, out, found);
    case find_request::task::scan:
        break;
    }
    std::vector<colour_range> ranges;
    const result read = scan_for_colours(file, request.lines, ranges);
    return tell(out, read, ranges, range_lines(ranges, request.colour), found);
}

} // namespace find
