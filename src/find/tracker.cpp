#include "tracker.hpp"

#include "colours.hpp"

#include <cstdlib>

namespace find {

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
    for (stretch& held : stretches_) {
        held.length = 0; // what else it holds is set when it starts again
    }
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
    const std::array<bool, STRETCH_KINDS> alike = {std::abs(step - step_) <= CURVE_STEP,
                                                   step > 0 && step <= SMOOTH_STEP};
    bool long_one_ended = false;
    bool long_one_started = false;
    std::size_t started = 0;
    // Counted once both kinds are looked at: a stretch that starts takes
    // the run as it was before this step.
    std::array<std::uint32_t, STRETCH_KINDS> ended{};
    for (std::size_t kind = 0; kind < STRETCH_KINDS; ++kind) {
        stretch& held = stretches_[kind];
        const std::uint32_t length = held.length;
        // Without branches where the steps go either way.
        long_one_ended = long_one_ended || (!alike[kind] && length > LONG_STRETCH);
        ended[kind] = alike[kind] ? 0 : length;
        held.length = alike[kind] ? length + 1 : 0;
        if (alike[kind] && length == 0) {
            held.first = range_.count - 1;
            held.before = before_last();
        }
        if (held.length == LONG_STRETCH + 1 && !long_one_started) {
            long_one_started = true;
            started = kind;
        }
    }
    for (std::size_t kind = 0; kind < STRETCH_KINDS; ++kind) {
        count_stretch(kind, ended[kind]);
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

void run_tracker::count_stretch(std::size_t kind, std::uint32_t length)
{
    if (length > LONG_STRETCH) {
        std::array<std::uint32_t*, STRETCH_KINDS> counts = {&features_.curved, &features_.smooth};
        *counts[kind] += length;
    }
}

void run_tracker::split_at(const stretch& numbers, std::uint16_t word)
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

void run_tracker::extend(std::uint16_t word)
{
    if (range_.count < PREVIEW_WORDS) {
        range_.preview[static_cast<std::size_t>(range_.count)] = word;
    }
    recent_[static_cast<std::size_t>(range_.count % RECENT)] = word;
    last_was_even_ = (word & LOW_CODE_BITS) == 0;
    features_.even += last_was_even_ ? 1U : 0U;
    levels_before_last_ = features_.levels;
    const std::uint16_t key = colour_key(word);
    last_was_new_ = stamps_[key] != run_;
    if (last_was_new_) {
        stamps_[key] = run_;
        ++features_.colours;
        for (unsigned field = 0; field < 3; ++field) {
            features_.levels[field] |= static_cast<std::uint8_t>(1U << key_level(key, field));
        }
    }
    ++range_.count;
    last_ = word;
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
            count_stretch(kind, stretches_[kind].length);
        }
        counted = features_;
    }
    if (counted.colours < FEWEST_COLOURS) {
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
