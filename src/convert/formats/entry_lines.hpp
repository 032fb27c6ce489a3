// The fast readings of the text palettes' commonest entry lines, as the
// reading loop hands them its buffer: each format's line shape, read in
// place, and one loop that takes such lines while they last. What they take
// must be what the general reading would make of the same lines.
#ifndef PALCONV_CONVERT_FORMATS_ENTRY_LINES_HPP
#define PALCONV_CONVERT_FORMATS_ENTRY_LINES_HPP

#include "common.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace formats {

// How far past the end of what it is given a fast reading may load, though
// it uses none of those bytes: the reading loop's buffer has this much more.
constexpr std::size_t LOOK_PAST = 64;

// The line feeds of some text, found 64 bytes at a time ahead of the lines
// that end at them, so that reading a line never waits for the search for
// its end.
class line_feeds {
public:
    line_feeds(const char* from, const char* end) : block_(from), end_(end) { find(); }

    // The next line feed, or null where there is none before the end.
    const char* next()
    {
        while (found_ == 0) {
            block_ += BLOCK;
            if (block_ >= end_) {
                return nullptr;
            }
            find();
        }
        const char* feed = block_ + __builtin_ctzll(found_);
        found_ &= found_ - 1;
        return feed;
    }

private:
    static constexpr std::ptrdiff_t BLOCK = 64;

    // The feeds among the BLOCK bytes at block_, or as many as come before
    // end_; loads all BLOCK of them, which LOOK_PAST allows.
    void find()
    {
        found_ = 0;
#ifdef __SSE2__
        const __m128i feed = _mm_set1_epi8('\n');
        for (std::ptrdiff_t part = 0; part < BLOCK; part += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + part));
            const auto matched = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
            found_ |= std::uint64_t{matched} << static_cast<unsigned>(part);
        }
#else
        for (std::ptrdiff_t i = 0; i < BLOCK; ++i) {
            found_ |= std::uint64_t{block_[i] == '\n'} << static_cast<unsigned>(i);
        }
#endif
        if (end_ - block_ < BLOCK) {
            found_ &= (std::uint64_t{1} << static_cast<unsigned>(end_ - block_)) - 1;
        }
    }

    const char* block_;
    const char* end_;
    std::uint64_t found_ = 0;
};

// Six hexadecimal digits at `digits` as the levels of an entry, all of
// them read whatever each is.
inline bool hex_levels(const char* digits, palette_entry& levels)
{
    unsigned not_hex = 0;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const unsigned high = hex_table[static_cast<std::uint8_t>(digits[2 * k])];
        const unsigned low = hex_table[static_cast<std::uint8_t>(digits[2 * k + 1])];
        not_hex |= high | low;
        levels[k] = static_cast<std::uint8_t>(high << 4U | low);
    }
    return (not_hex & NOT_HEX) == 0;
}

// Puts the word for `levels` at the `index`th word of `words`.
inline void put_word(char* words, std::size_t index, const palette_entry& levels)
{
    words[WORD_SIZE * index] = static_cast<char>(code_table[levels[0]] | code_table[levels[1]] << 4U);
    words[WORD_SIZE * index + 1] = static_cast<char>(code_table[levels[2]]);
}

// Levels that make the word at `word` again, for a line that keeps the
// levels of the entry before it.
inline palette_entry levels_of_word(const char* word)
{
    return decode_colour_word(static_cast<std::uint16_t>(static_cast<std::uint8_t>(word[0]) |
                                                         static_cast<std::uint8_t>(word[1]) << 8U));
}

// The line end at `stop`, before `end`: where the next line starts, past a
// line feed or a CR LF, or null for anything else or an end not known yet.
inline const char* after_line_end(const char* stop, const char* end)
{
    const std::ptrdiff_t left = end - stop;
    if (left >= 1 && stop[0] == '\n') {
        return stop + 1;
    }
    if (left >= 2 && stop[0] == '\r' && stop[1] == '\n') {
        return stop + 2;
    }
    return nullptr;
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
// LF or CR LF, and returns whether the line is of its shape.
template <typename Line>
std::size_t take_ended_lines(std::string_view text, std::size_t longest, char* words, std::size_t most,
                             std::size_t& count)
{
    const char* line = text.data();
    line_feeds feeds(line, line + text.size());
    std::size_t taken = 0;
    for (; taken < most; ++taken) {
        const char* feed = feeds.next();
        if (feed == nullptr) {
            break;
        }
        const char* stop = feed;
        if (stop != line && stop[-1] == '\r') {
            --stop;
        }
        palette_entry levels{};
        if (static_cast<std::size_t>(stop - line) > longest || !Line::take(line, stop, levels)) {
            break;
        }
        put_word(words, taken, levels);
        line = feed + 1;
    }
    count = taken;
    return static_cast<std::size_t>(line - text.data());
}

} // namespace formats

#endif
