#include "scan.hpp"

#include "best.hpp"
#include "colours.hpp"
#include "words.hpp"

#include <bitset>

namespace find {

namespace {

constexpr std::uint16_t LOW_BITS = 0x0FFFU;
constexpr std::uint16_t LOW_CODE_BITS = 0x0111U;

bool ranks_before(const colour_range& first, const colour_range& second)
{
    return first.score != second.score ? first.score > second.score : first.offset < second.offset;
}

using best_ranges = best_of<colour_range, bool (*)(const colour_range&, const colour_range&)>;

// Follows the runs of one alignment, word by word, and offers each that
// ends to `best`.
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
            close(range_.count);
            start(offset, word);
        } else if (word != last_) {
            repeats_ = 0;
            extend(word);
        } else if (++repeats_ < 2) {
            extend(word);
        } else {
            // A word a third time in a row is padding or a fill: the run
            // ends before the second.
            close(range_.count - 1);
            range_.count = 0;
            skipping_ = true;
        }
    }

    void finish() { close(range_.count); }

private:
    void start(std::uint64_t offset, std::uint16_t word)
    {
        range_.offset = offset;
        range_.count = 0;
        features_ = run_features{};
        features_.first_black = (word & LOW_BITS) == 0;
        features_.top_clear = word >> 12U == 0;
        repeats_ = 0;
        if (++run_ == 0) { // after 2^32 runs: no stamp may be taken for this run's
            stamps_.fill(0);
            run_ = 1;
        }
        extend(word);
    }

    void extend(std::uint16_t word)
    {
        if (range_.count < PREVIEW_WORDS) {
            range_.preview[range_.count] = word;
        }
        if (range_.count != 0) {
            const unsigned value = word & LOW_BITS;
            const unsigned before = last_ & LOW_BITS;
            features_.rising += value > before ? 1U : 0U;
            features_.smooth += (value > before ? value - before : before - value) <= SMOOTH_STEP ? 1U : 0U;
        }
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

    void close(std::uint64_t count)
    {
        if (count < FEWEST_WORDS || features_.colours < FEWEST_COLOURS) {
            return;
        }
        range_.count = count;
        features_.words = count;
        range_.score = range_score(features_);
        best_.offer(range_);
    }

    best_ranges& best_;
    colour_range range_;
    run_features features_;
    std::uint16_t last_ = 0;
    unsigned repeats_ = 0; // of last_, after its first
    bool skipping_ = false;
    std::uint32_t run_ = 0;
    std::array<std::uint32_t, COLOUR_KEYS> stamps_{}; // the run that last met each colour
};

double fraction(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

std::uint32_t range_score(const run_features& run)
{
    const std::uint64_t steps = run.words - 1;
    const double rising = fraction(run.rising, steps);
    const double smooth = fraction(run.smooth, steps);
    unsigned fields_used = 0;
    for (const std::uint8_t levels : run.levels) {
        fields_used += std::bitset<8>(levels).count() >= 3 ? 1U : 0U;
    }
    double weight = fraction(run.colours, run.words); // few repeats
    weight *= run.top_clear ? 1.0 : 0.6;
    weight *= rising > 0.75 ? std::max(0.05, (1.0 - rising) * 4.0) : 1.0; // not a table of pointers
    weight *= 1.0 - 0.9 * smooth;                                         // not a curve of numbers
    weight *= (1.0 + fields_used) / 4.0;                                  // all three fields take many levels
    weight *= 0.6 + 0.4 * fraction(run.even, run.words);                  // even codes, as converters write
    weight *= run.first_black ? 1.0 : 0.85;                               // a palette often starts with black
    return static_cast<std::uint32_t>(100.0 * run.colours * weight + 0.5);
}

result scan_for_colours(byte_source& file, std::size_t most, std::vector<colour_range>& best)
{
    best_ranges kept(most, ranks_before);
    std::array<run_tracker, 2> alignments = {run_tracker(kept), run_tracker(kept)};
    const result read = each_word(
        file, [&](std::uint64_t offset, std::uint16_t word) { alignments[offset & 1U].add(offset, word); });
    for (run_tracker& tracker : alignments) {
        tracker.finish();
    }
    best = kept.take();
    return read;
}

} // namespace find
