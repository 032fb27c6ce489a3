// The runs of one alignment of a file, followed word by word for the
// scan: what each counts of its words, and where each is split.
#ifndef PALCONV_FIND_TRACKER_HPP
#define PALCONV_FIND_TRACKER_HPP

#include "best.hpp"
#include "colours.hpp"
#include "scan.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace find {

inline constexpr std::uint16_t LOW_BITS = 0x0FFFU;
inline constexpr std::uint16_t LOW_CODE_BITS = 0x0111U;

inline bool ranks_before(const colour_range& first, const colour_range& second)
{
    return first.score != second.score ? first.score > second.score : first.offset < second.offset;
}

using best_ranges = best_of<colour_range, bool (*)(const colour_range&, const colour_range&)>;

// The kinds of step that a table of numbers is made of.
enum stretch_kind : std::size_t { curved, smooth, STRETCH_KINDS };

// Follows the runs of one alignment, word by word, and offers each that
// ends to `best`. Where a long stretch of numbers starts within a run, the
// words before it are a run of their own, and so are those after it ends:
// a palette beside a table of numbers is still found.
class run_tracker {
public:
    explicit run_tracker(best_ranges& best) : best_(best) {}

    void add(std::uint64_t offset, std::uint16_t word)
    {
        if (skipping_ && word == last_) {
            return;
        }
        skipping_ = false;
        if (range_.count == 0 || word >> 12U != last_ >> 12U) {
            close(range_.count, features_);
            start(offset, word);
        } else if (word != last_) {
            repeats_ = 0;
            step_to(word);
        } else if (++repeats_ < 2) {
            step_to(word);
        } else {
            // A word a third time in a row is padding or a fill: the run
            // ends before the second.
            close(range_.count - 1, before_last());
            range_.count = 0;
            skipping_ = true;
        }
    }

    void finish() { close(range_.count, features_); }

    // Whether the run being followed started before `offset`, or padding
    // brought in is being skipped.
    [[nodiscard]] bool carries_over(std::uint64_t offset) const
    {
        return skipping_ || (range_.count != 0 && range_.offset < offset);
    }

    // Whether a run is being followed, or padding skipped: from the first
    // word handed to the tracker until it rests.
    [[nodiscard]] bool following() const { return skipping_ || range_.count != 0; }

    // Whether `word` is padding being skipped.
    [[nodiscard]] bool skips(std::uint16_t word) const { return skipping_ && last_ == word; }

    // Ends the run being followed, and follows none until the next word.
    void rest()
    {
        close(range_.count, features_);
        range_.count = 0;
        skipping_ = false;
    }

private:
    struct stretch {
        std::uint32_t length = 0; // steps
        std::uint64_t first = 0;  // the index in the run of its first word
        run_features before;      // the run before its first word
    };

    // What a step did to a stretch of one kind.
    struct stepped {
        std::uint32_t ended = 0; // the length of the stretch that ended, or 0
        bool long_one_ended = false;
        bool long_one_started = false; // it has just grown longer than LONG_STRETCH
    };

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offset then word, as add() has them
    void start(std::uint64_t offset, std::uint16_t word);

    // Adds `word` after the first, splitting the run where a stretch of
    // numbers starts or ends.
    void step_to(std::uint16_t word);

    // Takes `held` one step on: alike the steps before, or not.
    stepped advance(stretch& held, bool alike);

    // Whether a run of `count` words and `colours` colours scores below
    // LEAST_SCORE whatever else it shows: its score is at most
    // 100 colours^3 / count^2 (see range_score), which this compares with
    // room for the rounding of the score's arithmetic.
    static bool below_least_score(std::uint64_t colours, std::uint64_t count)
    {
        constexpr std::uint64_t MOST_COUNTED = 1U << 16U; // beyond it, 100 * 512^3 < 299 * count^2
        static_assert(100 * COLOUR_KEYS * COLOUR_KEYS * COLOUR_KEYS <
                      (LEAST_SCORE - 1) * MOST_COUNTED * MOST_COUNTED);
        return count > MOST_COUNTED || 100 * colours * colours * colours < (LEAST_SCORE - 1) * count * count;
    }

    [[nodiscard]] bool any_long() const
    {
        return std::any_of(stretches_.begin(), stretches_.end(),
                           [](const stretch& held) { return held.length > LONG_STRETCH; });
    }

    void count_stretch(std::size_t kind, std::uint32_t length);

    // The words before `numbers` are a run; the stretch, and `word`, start
    // a run of numbers, taken again from the words held.
    void split_at(const stretch& numbers, std::uint16_t word);

    void extend(std::uint16_t word);

    // The run before its last word: what extend() counted of it taken away.
    [[nodiscard]] run_features before_last() const
    {
        // Field by field: the run's features were just stored so.
        run_features before;
        before.words = features_.words;
        before.colours = features_.colours - (last_was_new_ ? 1U : 0U);
        before.curved = features_.curved;
        before.smooth = features_.smooth;
        before.even = features_.even - (last_was_even_ ? 1U : 0U);
        before.levels = levels_before_last_;
        before.first_black = features_.first_black;
        before.top_clear = features_.top_clear;
        return before;
    }

    // Offers the run's first `count` words, of which `features` tells.
    void close(std::uint64_t count, const run_features& features);

    // Enough words to take a stretch again from its first.
    static constexpr std::size_t RECENT = 16;
    static_assert(RECENT > LONG_STRETCH + 1);

    best_ranges& best_;
    colour_range range_;
    run_features features_;
    // What the last word added: a colour, an even word, levels.
    bool last_was_new_ = false;
    bool last_was_even_ = false;
    std::uint32_t levels_before_last_ = 0;
    std::array<stretch, STRETCH_KINDS> stretches_{};
    std::array<std::uint16_t, RECENT> recent_{}; // the run's last words, by index
    std::uint16_t last_ = 0;
    int step_ = 0;         // from the word before last_ to last_
    bool numbers_ = false; // whether this run is the stretch of a table of numbers
    unsigned repeats_ = 0; // of last_, after its first
    bool skipping_ = false;
    std::uint32_t run_ = 0;
    std::array<std::uint32_t, COLOUR_KEYS> stamps_{}; // the run that last met each colour
};

} // namespace find

#endif
