// The fast readings of the text palettes' commonest entry lines, as the
// reading loop hands them its buffer: each format's line shape, read in
// place, and one loop that takes such lines while they last. What they take
// must be what the general reading would make of the same lines.
#ifndef PALCONV_CONVERT_FORMATS_ENTRY_LINES_HPP
#define PALCONV_CONVERT_FORMATS_ENTRY_LINES_HPP

#include "common.hpp"
#include "entry_digits.hpp"
#include "line_ends.hpp"

#include <cstddef>
#include <string_view>

namespace formats {

// Puts the word for `levels` at the `index`th word of `words`.
inline void put_word(char* words, std::size_t index, const palette_entry& levels)
{
    store_colour_word(words + WORD_SIZE * index, levels[0], levels[1], levels[2]);
}

// Levels that make the word at `word` again, for a line that keeps the
// levels of the entry before it.
inline palette_entry levels_of_word(const char* word)
{
    return decode_colour_word(word_at(word, 0));
}

// Takes lines of a few lengths, as entry_lines_rule says: each call of
// `Line::take(line, end, levels)` returns where the line after the one at
// `line` starts, or null where that line is not of its shape or not ended
// before `end`. No search for line ends: a line of a known length is looked
// at where its end must be.
template <typename Line>
std::size_t take_short_lines(std::string_view text, std::size_t /*longest*/, char* words, std::size_t most,
                             std::size_t& count)
{
    const char* line = text.data();
    const char* const end = line + text.size();
    std::size_t taken = 0;
    for (; taken < most; ++taken) {
        palette_entry levels{};
        const char* next = Line::take(line, end, levels);
        if (next == nullptr) {
            break;
        }
        put_word(words, taken, levels);
        line = next;
    }
    count = taken;
    return static_cast<std::size_t>(line - text.data());
}

// Takes lines of any length, as entry_lines_rule says: each call of
// `Line::take(line, stop, levels)` is given a line's bytes before its end,
// LF, CR LF or CR, which is at `stop`, and returns whether the line is of
// its shape.
template <typename Line>
std::size_t take_ended_lines(std::string_view text, std::size_t longest, char* words, std::size_t most,
                             std::size_t& count)
{
    const char* line = text.data();
    const char* const end = line + text.size();
    line_ends ends(line, end);
    std::size_t taken = 0;
    for (; taken < most; ++taken) {
        const char* stop = ends.next();
        if (stop == nullptr) {
            break;
        }
        const char* next = stop + 1;
        if (*stop == '\r') {
            if (next == end) {
                break; // an LF may follow that is not read yet
            }
            if (*next == '\n') {
                ends.next();
                ++next;
            }
        }
        palette_entry levels{};
        if (static_cast<std::size_t>(stop - line) > longest || !Line::take(line, stop, levels)) {
            break;
        }
        put_word(words, taken, levels);
        line = next;
    }
    count = taken;
    return static_cast<std::size_t>(line - text.data());
}

} // namespace formats

#endif
