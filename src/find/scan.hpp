// The scan for tables of colour words: ranges of a file, at either
// alignment, whose words look like stored colours, best first.
//
// A range is a run of words whose bits 12-15 are all the same, broken
// where a word comes a third time in a row. What makes a run look like
// colours, and the score it gets for it, is told by range_score: the
// manual page says it in words.
#ifndef PALCONV_FIND_SCAN_HPP
#define PALCONV_FIND_SCAN_HPP

#include "bytes.hpp"
#include "result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// A range shows, and is scored on, its first this many words at most.
constexpr std::size_t PREVIEW_WORDS = 16;
// Fewer words, or fewer colours, than these are never a range.
constexpr std::size_t FEWEST_WORDS = 6;
constexpr std::size_t FEWEST_COLOURS = 4;
// A range that scores less is not listed.
constexpr std::uint32_t LEAST_SCORE = 300;

struct colour_range {
    std::uint64_t offset = 0; // of its first byte; odd for the odd alignment
    std::uint64_t count = 0;  // of words
    std::uint32_t score = 0;  // in hundredths
    std::array<std::uint16_t, PREVIEW_WORDS> preview{};
};

// Steps of a run that belong to a stretch of more than this many alike
// are a table of numbers'; a ramp of shades is never so long.
constexpr std::uint32_t LONG_STRETCH = 12;
// What a step of a table of numbers is, in bits 0-11 as a number: as near
// the step before as CURVE_STEP, as a curve or a counter has it, or a rise
// of at most SMOOTH_STEP, as pointers to small things have it. A ramp of
// shades makes such steps too, but no more than 7 of them in a row.
constexpr int CURVE_STEP = 32;
constexpr int SMOOTH_STEP = 48;

// What is counted over a run's words, to score it.
struct run_features {
    std::uint64_t words = 0;
    std::uint32_t colours = 0; // distinct, by level: odd and even codes alike
    // Steps in long stretches that curve, and that rise a little.
    std::uint32_t curved = 0;
    std::uint32_t smooth = 0;
    std::uint32_t even = 0;   // words whose three codes are all even
    std::uint32_t levels = 0; // the levels each field takes, a bit each, a byte a field
    bool first_black = false; // bits 0-11 of the first word clear
    bool top_clear = false;   // bits 12-15 clear
};

// The score of a run, in hundredths: its colours, times a weight in (0, 1]
// for each way it looks like colours rather than numbers.
std::uint32_t range_score(const run_features& run);

// The `most` best ranges of `file`, read once to its end in constant
// memory: by score, then by offset. Returns done, or the read fault.
result scan_for_colours(byte_source& file, std::size_t most, std::vector<colour_range>& best);

} // namespace find

#endif
