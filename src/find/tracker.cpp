#include "tracker.hpp"

#include "colours.hpp"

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
    const stepped curve = advance(stretches_[curved], std::abs(step - step_) <= CURVE_STEP);
    const stepped rise = advance(stretches_[smooth], step > 0 && step <= SMOOTH_STEP);
    // Counted once both kinds have stepped: a stretch that starts takes
    // the run as it was before this step.
    count_stretch(curved, curve.ended);
    count_stretch(smooth, rise.ended);
    step_ = step;
    if ((curve.long_one_started || rise.long_one_started) && !numbers_) {
        split_at(stretches_[curve.long_one_started ? curved : smooth], word);
    } else if ((curve.long_one_ended || rise.long_one_ended) && numbers_ && !any_long()) {
        close(range_.count, features_);
        start(range_.offset + WORD_SIZE * range_.count, word);
    } else {
        extend(word);
    }
}

run_tracker::stepped run_tracker::advance(stretch& held, bool alike)
{
    const std::uint32_t length = held.length;
    if (alike && length == 0) {
        held.first = range_.count - 1;
        held.before = before_last();
    }
    held.length = alike ? length + 1 : 0;
    return {alike ? 0 : length, !alike && length > LONG_STRETCH, held.length == LONG_STRETCH + 1};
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
    // Without branches: a colour met before has its levels counted already.
    last_was_new_ = stamps_[key] != run_;
    features_.colours += last_was_new_ ? 1U : 0U;
    stamps_[key] = run_;
    features_.levels |= LEVEL_BITS[key];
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
