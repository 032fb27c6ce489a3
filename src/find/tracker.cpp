#include "tracker.hpp"

#include "colours.hpp"
#include "tops.hpp"
#include "words.hpp"

#include <algorithm>
#include <cstdlib>

namespace find {

namespace {

// Each colour's levels as run_features counts them: a bit a level, a byte
// a field.
constexpr std::array<std::uint32_t, COLOUR_KEYS> level_bits()
{
    std::array<std::uint32_t, COLOUR_KEYS> bits{};
    for (std::size_t key = 0; key < COLOUR_KEYS; ++key) {
        for (unsigned field = 0; field < 3; ++field) {
            bits[key] |= 1U << (8 * field + key_level(static_cast<std::uint16_t>(key), field));
        }
    }
    return bits;
}

constexpr std::array<std::uint32_t, COLOUR_KEYS> LEVEL_BITS = level_bits();

} // namespace

void run_tracker::add_each(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t words)
{
    for (; words != 0; words &= words - 1) {
        const unsigned i = lowest_bit(words);
        add(offset + i, word_at(bytes, i));
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offset then word, as add() has them
void run_tracker::start(std::uint64_t offset, std::uint16_t word)
{
    range_.offset = offset;
    range_.count = 0;
    features_ = run_features{};
    features_.first_black = (word & LOW_BITS) == 0;
    features_.top_clear = word >> 12U == 0;
    repeats_ = 0;
    numbers_ = false;
    stretches_.fill(0);
    // cppcheck-suppress knownConditionTrueFalse ; it wraps after 2^32 runs
    if (++run_ == 0) { // after 2^32 runs: no stamp may be taken for this run's
        stamps_.fill(0);
        run_ = 1;
    }
    extend(word);
}

void run_tracker::step_to(std::uint16_t word)
{
    const int step = static_cast<int>(word & LOW_BITS) - static_cast<int>(last_ & LOW_BITS);
    // The two tests toggle unpredictably on a table of numbers: they
    // become masks, not branches.
    const std::uint32_t curve_mask = all_if(std::abs(step - step_) <= CURVE_STEP);
    const std::uint32_t rise_mask = all_if(step > 0 && step <= SMOOTH_STEP);
    const std::array<std::uint32_t, STRETCH_KINDS> ended = {stretches_[curved] & ~curve_mask,
                                                            stretches_[smooth] & ~rise_mask};
    stretches_[curved] = (stretches_[curved] + 1) & curve_mask;
    stretches_[smooth] = (stretches_[smooth] + 1) & rise_mask;
    step_ = step;
    // Mostly, no stretch grows long or ends long.
    const bool grown = stretches_[curved] == LONG_STRETCH + 1 || stretches_[smooth] == LONG_STRETCH + 1;
    if (grown || std::max(ended[curved], ended[smooth]) > LONG_STRETCH) {
        step_past_long(word, ended, grown);
    } else {
        extend(word);
    }
}

void run_tracker::step_past_long(std::uint16_t word, const std::array<std::uint32_t, STRETCH_KINDS>& ended,
                                 bool grown)
{
    // A long stretch's steps count once it ends.
    count_stretch(curved, ended[curved]);
    count_stretch(smooth, ended[smooth]);
    const bool long_one_ended = ended[curved] > LONG_STRETCH || ended[smooth] > LONG_STRETCH;
    if (grown && !numbers_) {
        split_at(word);
    } else if (long_one_ended && numbers_ && !any_long()) {
        close(range_.count, features_);
        start(range_.offset + WORD_SIZE * range_.count, word);
    } else {
        extend(word);
    }
}

void run_tracker::count_stretch(std::size_t kind, std::uint32_t length)
{
    if (length > LONG_STRETCH) {
        (kind == curved ? features_.curved : features_.smooth) += length;
    }
}

void run_tracker::split_at(std::uint16_t word)
{
    const std::uint64_t count = range_.count;
    // The stretch has just grown long: its first word is that many steps back.
    const std::uint64_t first = count - (LONG_STRETCH + 1);
    const std::uint64_t offset = range_.offset;
    std::array<std::uint16_t, RECENT> held = recent_;
    close(first, before(first));
    start(offset + WORD_SIZE * first, held[static_cast<std::size_t>(first % RECENT)]);
    numbers_ = true;
    for (std::uint64_t i = first + 1; i < count; ++i) {
        step_to(held[static_cast<std::size_t>(i % RECENT)]);
    }
    step_to(word);
}

void run_tracker::extend(std::uint16_t word)
{
    if (range_.count < PREVIEW_WORDS) {
        range_.preview[static_cast<std::size_t>(range_.count)] = word;
    }
    const auto index = static_cast<std::size_t>(range_.count % RECENT);
    recent_[index] = word;
    before_[index] = {features_.colours, features_.even, features_.levels};
    features_.even += (word & LOW_CODE_BITS) == 0 ? 1U : 0U;
    const std::uint16_t key = colour_key(word);
    // Without branches: a colour met before has its levels counted already.
    features_.colours += stamps_[key] != run_ ? 1U : 0U;
    stamps_[key] = run_;
    features_.levels |= LEVEL_BITS[key];
    ++range_.count;
    last_ = word;
}

run_features run_tracker::before(std::uint64_t index) const
{
    const counted_before& counted = before_[static_cast<std::size_t>(index % RECENT)];
    run_features run = features_;
    run.colours = counted.colours;
    run.even = counted.even;
    run.levels = counted.levels;
    // Its steps in long stretches are the run's now. Before its last word
    // none are counted since; before a stretch that has just grown long,
    // none at all: they are counted as a long stretch ends, and the first
    // to grow long in a run splits it.
    return run;
}

void run_tracker::close(std::uint64_t count, const run_features& features)
{
    step_ = 0;
    // Such a run is no range; what its stretches count is not looked at
    // again, since a run starts afresh after it closes.
    if (count < FEWEST_WORDS) {
        return;
    }
    run_features counted = features;
    if (count == range_.count) {
        for (std::size_t kind = 0; kind < STRETCH_KINDS; ++kind) {
            count_stretch(kind, stretches_[kind]);
        }
        counted = features_;
    }
    if (counted.colours < FEWEST_COLOURS) {
        return;
    }
    if (below_least_score(counted.colours, count)) {
        return;
    }
    colour_range closed = range_;
    closed.count = count;
    counted.words = count;
    closed.score = range_score(counted);
    if (closed.score >= LEAST_SCORE) {
        best_.offer(closed);
    }
}

} // namespace find
