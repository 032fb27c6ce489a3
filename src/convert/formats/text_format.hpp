// The text palettes as rows of one table: for each, its header, the text of
// an entry, what a line may skip and how an entry line is read. One reading
// loop (text_reader.cpp) and one writing loop (text_writer.cpp) drive them
// all, so that a rule of the lines, their ends or their numbers is kept in
// one place.
#ifndef PALCONV_CONVERT_FORMATS_TEXT_FORMAT_HPP
#define PALCONV_CONVERT_FORMATS_TEXT_FORMAT_HPP

#include "codecs.hpp"
#include "common.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

// What the header has told, kept by the format's header rule as the lines
// come.
struct header_state {
    bool over = false;                // the header has ended
    bool in_body = false;             // the line just given is the body's first, not the header's
    bool named = false;               // a name line came
    std::optional<std::size_t> count; // the entries that a counting header says follow
};

// Reads line `number` (from 1) of the header, or learns that the input ends
// before it where `line` is none. Returns done, or the refusal of the line.
using header_rule = result (*)(std::optional<std::string_view> line, std::size_t number, header_state& state);

// Takes whole entry lines of the format's commonest shapes from the front of
// `text`, each ended within it and at most `longest` bytes before its end,
// while they last and at most `most` of them, and puts each one's word into
// `words`. Returns the bytes taken, `count` being the lines; the general
// reading takes the line where it stops.
using entry_lines_rule = std::size_t (*)(std::string_view text, std::size_t longest, char* words,
                                         std::size_t most, std::size_t& count);

struct text_format {
    // Writing. The header before the entries, for a palette named `name`
    // of `count` entries (counted only where the format counts first).
    std::string (*header)(std::string_view name, std::size_t count);
    // Appends the text of one entry to `text`, its line end included
    // unless `numbered`: then "Index K" and a line feed follow, K from 0.
    void (*entry_text)(const palette_entry& entry, std::string& text);
    bool numbered;
    // For a format that counts its entries first, the most it holds and
    // what the refusal of more calls it; 0 for a format streamed.
    std::size_t most_entries;
    std::string_view holder;

    // Reading. No header rule for a format of entries alone.
    header_rule read_header;
    // Whether a body line is skipped; none for a format that skips none.
    bool (*skips)(std::string_view line);
    // Reads an entry line into `levels`, which hold the previous entry's
    // (black before the first); false for a line that is no entry.
    bool (*parse)(std::string_view line, palette_entry& levels);
    // What the refusal of a line that is no entry says was expected.
    std::string_view expected;
    // The fast reading of the commonest lines; none for a format without.
    entry_lines_rule fast;
};

// The longest line, before its end, that a text palette's reading takes.
constexpr std::size_t LONGEST_LINE = 65536;

// How a text palette is read: `fast` false reads every line the general
// way, as the fast reading must agree with byte for byte; a line longer
// than `longest_line`, which must be at least 2, is refused, with its
// number.
struct text_reading {
    bool fast = true;
    std::size_t longest_line = LONGEST_LINE;
};

// Both keep the contracts of write_palette and palette_reader.
result write_text(const text_format& format, const write_request& request);
result read_text(const text_format& format, const read_request& request, text_reading how = {});

extern const text_format jasc_format;
extern const text_format gpl_format;
extern const text_format hex_format;
extern const text_format paintnet_format;

} // namespace formats

#endif
