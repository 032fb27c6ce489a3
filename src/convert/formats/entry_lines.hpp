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

#if defined(__SSE2__) && !defined(PALCONV_PORTABLE_ONLY)
#define PALCONV_TEXT_SSE2 1
#include <emmintrin.h>
#endif

namespace formats {

// How far past the end of what it is given a fast reading may load, though
// it uses none of those bytes: the reading loop's buffer has this much more.
constexpr std::size_t LOOK_PAST = 64;

// The first CR or LF in [from, end), or null. Loads up to 15 bytes past
// `end`.
inline const char* find_line_end(const char* from, const char* end)
{
#ifdef PALCONV_TEXT_SSE2
    for (; from < end; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (found != 0) {
            const char* first = from + __builtin_ctz(found);
            return first < end ? first : nullptr;
        }
    }
#else
    for (; from < end; ++from) {
        if (*from == '\n' || *from == '\r') {
            return from;
        }
    }
#endif
    return nullptr;
}

// The CRs and LFs of some text, found 64 bytes at a time ahead of the
// lines that end at them, so that reading a line never waits for the
// search for its end.
class line_ends {
public:
    line_ends(const char* from, const char* end) : block_(from), end_(end) { find(); }

    // The next CR or LF, or null where there is none before the end.
    const char* next()
    {
        while (found_ == 0) {
            block_ += BLOCK;
            if (block_ >= end_) {
                return nullptr;
            }
            find();
        }
        const char* found = block_ + __builtin_ctzll(found_);
        found_ &= found_ - 1;
        return found;
    }

private:
    static constexpr std::ptrdiff_t BLOCK = 64;

    // The ends among the BLOCK bytes at block_, or as many as come before
    // end_; loads all BLOCK of them, which LOOK_PAST allows.
    void find()
    {
        found_ = 0;
#ifdef PALCONV_TEXT_SSE2
        for (std::ptrdiff_t part = 0; part < BLOCK; part += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block_ + part));
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
            found_ |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(ends))}
                      << static_cast<unsigned>(part);
        }
#else
        for (std::ptrdiff_t i = 0; i < BLOCK; ++i) {
            found_ |= std::uint64_t{block_[i] == '\n' || block_[i] == '\r'} << static_cast<unsigned>(i);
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

// The line end at `stop`, before `end`: where the next line starts, past an
// LF, a CR LF or a lone CR; null for anything else, or for a CR last before
// `end`, which may be the first of a CR LF.
inline const char* after_line_end(const char* stop, const char* end)
{
    const std::ptrdiff_t left = end - stop;
    if (left >= 1 && stop[0] == '\n') {
        return stop + 1;
    }
    if (left >= 2 && stop[0] == '\r') {
        return stop + (stop[1] == '\n' ? 2 : 1);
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
// LF, CR LF or CR, and returns whether the line is of its shape.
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
