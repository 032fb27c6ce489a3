// Where the lines of a text palette end, an LF, a CR LF or a lone CR, as
// the reading loop and the fast readings find them in the loop's buffer.
#ifndef PALCONV_CONVERT_FORMATS_LINE_ENDS_HPP
#define PALCONV_CONVERT_FORMATS_LINE_ENDS_HPP

#include <cstddef>
#include <cstdint>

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

} // namespace formats

#endif
