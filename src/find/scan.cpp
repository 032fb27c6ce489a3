#include "scan.hpp"

#include "best.hpp"
#include "colours.hpp"
#include "words.hpp"

#include <algorithm>
#include <bitset>
#include <cstdlib>

namespace find {

namespace {

constexpr std::uint16_t LOW_BITS = 0x0FFFU;
constexpr std::uint16_t LOW_CODE_BITS = 0x0111U;

bool ranks_before(const colour_range& first, const colour_range& second)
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
            close(range_.count - 1, before_last_);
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

    void start(std::uint64_t offset, std::uint16_t word)
    {
        range_.offset = offset;
        range_.count = 0;
        features_ = run_features{};
        features_.first_black = (word & LOW_BITS) == 0;
        features_.top_clear = word >> 12U == 0;
        repeats_ = 0;
        numbers_ = false;
        stretches_ = {};
        if (++run_ == 0) { // after 2^32 runs: no stamp may be taken for this run's
            stamps_.fill(0);
            run_ = 1;
        }
        extend(word);
    }

    // Adds `word` after the first, splitting the run where a stretch of
    // numbers starts or ends.
    void step_to(std::uint16_t word)
    {
        const int step = static_cast<int>(word & LOW_BITS) - static_cast<int>(last_ & LOW_BITS);
        const std::array<bool, STRETCH_KINDS> alike = {std::abs(step - step_) <= CURVE_STEP,
                                                       step > 0 && step <= SMOOTH_STEP};
        bool long_one_ended = false;
        bool long_one_started = false;
        std::size_t started = 0;
        for (std::size_t kind = 0; kind < STRETCH_KINDS; ++kind) {
            stretch& held = stretches_[kind];
            if (!alike[kind]) {
                long_one_ended = long_one_ended || held.length > LONG_STRETCH;
                count_stretch(kind, held.length);
                held.length = 0;
                continue;
            }
            if (held.length++ == 0) {
                held.first = range_.count - 1;
                held.before = before_last_;
            }
            if (held.length == LONG_STRETCH + 1 && !long_one_started) {
                long_one_started = true;
                started = kind;
            }
        }
        step_ = step;
        if (long_one_started && !numbers_) {
            split_at(stretches_[started], word);
        } else if (long_one_ended && numbers_ && !any_long()) {
            close(range_.count, features_);
            start(range_.offset + WORD_SIZE * range_.count, word);
        } else {
            extend(word);
        }
    }

    [[nodiscard]] bool any_long() const
    {
        return std::any_of(stretches_.begin(), stretches_.end(),
                           [](const stretch& held) { return held.length > LONG_STRETCH; });
    }

    void count_stretch(std::size_t kind, std::uint32_t length)
    {
        if (length > LONG_STRETCH) {
            std::array<std::uint32_t*, STRETCH_KINDS> counts = {&features_.curved, &features_.smooth};
            *counts[kind] += length;
        }
    }

    // The words before `numbers` are a run; the stretch, and `word`, start
    // a run of numbers, taken again from the words held.
    void split_at(const stretch& numbers, std::uint16_t word)
    {
        const std::uint64_t first = numbers.first;
        const std::uint64_t count = range_.count;
        const std::uint64_t offset = range_.offset;
        std::array<std::uint16_t, RECENT> held = recent_;
        close(first, numbers.before);
        start(offset + WORD_SIZE * first, held[static_cast<std::size_t>(first % RECENT)]);
        numbers_ = true;
        for (std::uint64_t i = first + 1; i < count; ++i) {
            step_to(held[static_cast<std::size_t>(i % RECENT)]);
        }
        step_to(word);
    }

    void extend(std::uint16_t word)
    {
        before_last_ = features_;
        if (range_.count < PREVIEW_WORDS) {
            range_.preview[static_cast<std::size_t>(range_.count)] = word;
        }
        recent_[static_cast<std::size_t>(range_.count % RECENT)] = word;
        features_.even += (word & LOW_CODE_BITS) == 0 ? 1U : 0U;
        const std::uint16_t key = colour_key(word);
        if (stamps_[key] != run_) {
            stamps_[key] = run_;
            ++features_.colours;
            for (unsigned field = 0; field < 3; ++field) {
                features_.levels[field] |= static_cast<std::uint8_t>(1U << key_level(key, field));
            }
        }
        ++range_.count;
        last_ = word;
    }

    // Offers the run's first `count` words, of which `features` tells.
    void close(std::uint64_t count, run_features features)
    {
        if (count == range_.count) {
            for (std::size_t kind = 0; kind < STRETCH_KINDS; ++kind) {
                count_stretch(kind, stretches_[kind].length);
            }
            features = features_;
        }
        step_ = 0;
        if (count < FEWEST_WORDS || features.colours < FEWEST_COLOURS) {
            return;
        }
        colour_range closed = range_;
        closed.count = count;
        features.words = count;
        closed.score = range_score(features);
        if (closed.score >= LEAST_SCORE) {
            best_.offer(closed);
        }
    }

    // Enough words to take a stretch again from its first.
    static constexpr std::size_t RECENT = 16;
    static_assert(RECENT > LONG_STRETCH + 1);

    best_ranges& best_;
    colour_range range_;
    run_features features_;
    run_features before_last_; // the run before its last word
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

// The words of a block that can be part of a range: those of each chunk
// of CHUNK bytes where a run of FEWEST_WORDS may start, at either
// alignment. A run that starts in a chunk where none may start is too
// short to be a range, so a tracker goes through such a chunk only as far
// as the run it brought in goes.
class block_filter {
public:
    static constexpr std::size_t CHUNK = 64;
    static constexpr std::size_t AHEAD = 2 * (FEWEST_WORDS - 1);

    void feed(const std::uint8_t* bytes, std::size_t starts, std::size_t held, std::uint64_t offset,
              std::array<run_tracker, 2>& alignments)
    {
        mark_equal_tops(bytes, held);
        for (std::size_t chunk = 0; chunk < starts; chunk += CHUNK) {
            const std::size_t end = std::min(starts, chunk + CHUNK);
            if (skips_padding(bytes, chunk, end, alignments)) {
                continue;
            }
            if (may_start(chunk, end)) {
                for (std::size_t i = chunk; i < end; ++i) {
                    alignments[(offset + i) & 1U].add(offset + i, word_of(bytes[i], bytes[i + 1]));
                }
                continue;
            }
            for (std::size_t first = chunk; first < chunk + 2 && first < end; ++first) {
                run_tracker& tracker = alignments[(offset + first) & 1U];
                std::size_t i = first;
                for (; i < end && tracker.carries_over(offset + chunk); i += 2) {
                    tracker.add(offset + i, word_of(bytes[i], bytes[i + 1]));
                }
                // A run that goes on past the block goes on in the next.
                if (!tracker.carries_over(offset + chunk)) {
                    tracker.rest();
                }
            }
        }
    }

private:
    // equal_[i]: whether bytes i and i + 2, the high bytes of two words in
    // a row, have the same bits 12-15; none past the block's end.
    void mark_equal_tops(const std::uint8_t* bytes, std::size_t held)
    {
        equal_.assign(held + AHEAD + 2, 0);
        for (std::size_t i = 0; i + 2 < held; ++i) {
            equal_[i] = ((bytes[i] ^ bytes[i + 2]) & 0xF0U) == 0 ? 1 : 0;
        }
    }

    // Whether the chunk is all one byte, which both trackers already skip
    // as padding.
    static bool skips_padding(const std::uint8_t* bytes, std::size_t chunk, std::size_t end,
                              const std::array<run_tracker, 2>& alignments)
    {
        const std::uint8_t first = bytes[chunk];
        const std::uint16_t word = word_of(first, first);
        if (!alignments[0].skips(word) || !alignments[1].skips(word)) {
            return false;
        }
        unsigned differ = 0;
        for (std::size_t i = chunk; i <= end; ++i) {
            differ |= static_cast<unsigned>(bytes[i] ^ first);
        }
        return differ == 0;
    }

    [[nodiscard]] bool may_start(std::size_t chunk, std::size_t end) const
    {
        unsigned any = 0;
        for (std::size_t i = chunk + 1; i < end + 1; ++i) {
            any |= static_cast<unsigned>(equal_[i] & equal_[i + 2] & equal_[i + 4] & equal_[i + 6] &
                                         equal_[i + 8]);
        }
        return any != 0;
    }

    std::vector<std::uint8_t> equal_;
};

} // namespace

result scan_for_colours(byte_source& file, std::size_t most, std::vector<colour_range>& best)
{
    best_ranges kept(most, ranks_before);
    std::array<run_tracker, 2> alignments = {run_tracker(kept), run_tracker(kept)};
    block_filter filter;
    const result read =
        each_block(file, block_filter::AHEAD,
                   [&](const std::uint8_t* bytes, std::size_t starts, std::size_t held,
                       std::uint64_t offset) { filter.feed(bytes, starts, held, offset, alignments); });
    for (run_tracker& tracker : alignments) {
        tracker.finish();
    }
    best = kept.take();
    return read;
}

} // namespace find
