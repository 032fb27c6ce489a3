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
            return;
        }
        // Without a branch: on a table of numbers, a word comes twice in a
        // row now and then.
        repeats_ = word == last_ ? repeats_ + 1 : 0;
        if (repeats_ < 2) {
            step_to(word);
        } else {
            // A word a third time in a row is padding or a fill: the run
            // ends before the second.
            close(range_.count - 1, before(range_.count - 1));
            range_.count = 0;
            skipping_ = true;
        }
    }

    // Adds, for each bit i of `words` in order, the word at `bytes + i`,
    // of offset `offset + i`: the steps of a stretch in one loop.
    void add_each(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t words);

    void finish() { close(range_.count, features_); }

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
    // What was counted of the run before one of its words: enough to offer
    // the words before a stretch of numbers as a run of their own.
    struct counted_before {
        std::uint32_t colours = 0;
        std::uint32_t even = 0;
        std::uint32_t levels = 0;
    };

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offset then word, as add() has them
    void start(std::uint64_t offset, std::uint16_t word);

    // Adds `word` after the first, splitting the run where a stretch of
    // numbers starts or ends.
    void step_to(std::uint16_t word);

    // Adds `word` where a stretch has just grown longer than LONG_STRETCH
    // (`grown`), or one that was has `ended`.
    void step_past_long(std::uint16_t word, const std::array<std::uint32_t, STRETCH_KINDS>& ended,
                        bool grown);

    // Every bit set if `condition` holds, else none.
    static std::uint32_t all_if(bool condition) { return 0U - static_cast<std::uint32_t>(condition); }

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
                           [](std::uint32_t length) { return length > LONG_STRETCH; });
    }

    void count_stretch(std::size_t kind, std::uint32_t length);

    // The words before the stretch that has just grown long are a run; the
    // stretch, and `word`, start a run of numbers, taken again from the
    // words held.
    void split_at(std::uint16_t word);

    void extend(std::uint16_t word);

    // The run before its word at index `index`, one of the last RECENT.
    [[nodiscard]] run_features before(std::uint64_t index) const;

    // Offers the run's first `count` words, of which `features` tells.
    void close(std::uint64_t count, const run_features& features);

    // Enough words to take a stretch again from its first.
    static constexpr std::size_t RECENT = 16;
    static_assert(RECENT > LONG_STRETCH + 1);

    best_ranges& best_;
    colour_range range_;
    run_features features_;
    // By kind, the steps of the stretch of alike steps that ends at the
    // last word stepped to: it starts that many words before.
    std::array<std::uint32_t, STRETCH_KINDS> stretches_{};
    std::array<std::uint16_t, RECENT> recent_{};  // the run's last words, by index
    std::array<counted_before, RECENT> before_{}; // the run before each of them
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
