// The patch itself: the original copied through one block at a time, the
// palette's words merged into the block where their place is.
#include "patch.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

// Large enough that a copy costs no more calls than cp makes of the same
// file, small enough to hold anywhere, a web page's memory included.
constexpr std::size_t PATCH_BLOCK_SIZE = std::size_t{1} << 18U;

// A fault of the original's, as the message about it tells it: under the
// original's own name. The output's faults stay the output's.
result about_original(result what)
{
    return what.about == result::file::input ? std::move(what).of(result::file::into) : what;
}

} // namespace

patching_sink::patching_sink(byte_source& original, const word_range& range, bool raw_palette,
                             byte_sink& output)
    : original_(original), range_(range), raw_palette_(raw_palette), output_(output), block_(PATCH_BLOCK_SIZE)
{
}

// The first fault is the one told; the ones it brings after it are not.
result patching_sink::fault(result what)
{
    if (failure_.done()) {
        failure_ = std::move(what);
    }
    return failure_;
}

// Reads the original into block_ from `from`, at most `wanted` bytes, and
// returns how many came.
std::size_t patching_sink::fill(std::size_t from, std::size_t wanted)
{
    std::size_t got = 0;
    result outcome = original_.read(block_.data() + from, wanted, got);
    original_read_ += got;
    original_ended_ = got < wanted;
    if (!outcome.done()) {
        fault(about_original(std::move(outcome)));
    }
    return got;
}

// Writes the first `count` bytes of block_; false once the output fails.
bool patching_sink::flush(std::size_t count)
{
    if (count != 0) {
        if (result written = output_.write(block_.data(), count); !written.done()) {
            fault(std::move(written));
        }
    }
    return failure_.done();
}

// Copies the original's bytes before the offset; an original that ends
// before it is found at the first word's place.
void patching_sink::start()
{
    started_ = true;
    std::uint64_t left = range_.offset;
    while (left != 0 && !original_ended_ && failure_.done()) {
        const std::size_t got =
            fill(0, static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), left)));
        left -= got;
        flush(got);
    }
}

// Whether the next word's place is the original's last byte alone, and no
// word has been given it yet.
bool patching_sink::at_cut_place() const
{
    return original_ended_ && held_ - next_ == 1 && !cut_word_ && failure_.done();
}

// How many whole words of the original block_ holds from next_, taking the
// next block once the words there are used up; none at the original's end,
// or at its last byte alone, which one word more may take.
std::size_t patching_sink::place_for_words()
{
    if (held_ - next_ < WORD_SIZE && !original_ended_ && flush(next_)) {
        // A byte left over is the low byte of the next word's place.
        const std::size_t left_over = held_ - next_;
        std::memmove(block_.data(), block_.data() + next_, left_over);
        held_ = left_over + fill(left_over, block_.size() - left_over);
        next_ = 0;
    }
    const std::size_t words = (held_ - next_) / WORD_SIZE;
    runs_past_end_ = words == 0 && failure_.done() && !at_cut_place();
    return failure_.done() ? words : 0;
}

// Puts the word held for the original's last byte there, its low byte
// alone, merged as every word is.
result patching_sink::put_cut_word()
{
    const std::uint16_t merged = merge_colour_word(block_[next_], *cut_word_);
    if (result fits = check_cut_word(merged, range_, original_read_); !fits.done()) {
        return fits;
    }
    block_[next_] = static_cast<std::uint8_t>(merged & 0xFFU);
    return {};
}

void patching_sink::merge_words(const std::uint8_t* bytes, std::size_t words)
{
    const std::uint64_t limit = range_.count.value_or(std::numeric_limits<std::uint64_t>::max());
    while (words != 0 && words_ < limit && !runs_past_end_ && failure_.done()) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(words, limit - words_));
        std::size_t run = std::min(wanted, place_for_words());
        std::uint8_t* place = block_.data() + next_;
        for (std::size_t i = 0; i < run * WORD_SIZE; i += WORD_SIZE) {
            store_word(place + i, merge_colour_word(word_at(place, i), word_at(bytes, i)));
        }
        next_ += run * WORD_SIZE;
        if (run == 0 && at_cut_place()) {
            cut_word_ = word_at(bytes, 0);
            run = 1;
        }
        bytes += run * WORD_SIZE;
        words -= run;
        words_ += run;
    }
    words_ += words; // those past the count, or past a fault, only counted
}

result patching_sink::write(const std::uint8_t* bytes, std::size_t count)
{
    if (!started_) {
        start();
    }
    if (count != 0 && lone_) {
        const std::array<std::uint8_t, WORD_SIZE> word = {*lone_, bytes[0]};
        lone_.reset();
        merge_words(word.data(), 1);
        ++bytes;
        --count;
    }
    merge_words(bytes, count / WORD_SIZE);
    if (count % WORD_SIZE != 0) {
        lone_ = bytes[count - 1];
    }
    return !failure_.done() && failure_.about == result::file::output ? failure_ : result{};
}

result patching_sink::finish()
{
    if (!started_) {
        start();
    }
    if (!failure_.done()) {
        return failure_;
    }
    if (lone_) {
        return fault(result::refused("makes " + std::to_string(words_ * WORD_SIZE + 1) +
                                     " bytes of colour words: not a whole number of words"));
    }
    if (result counted = check_palette_count(raw_palette_, range_.count, words_); !counted.done()) {
        return fault(std::move(counted));
    }
    if (runs_past_end_) {
        return fault(about_original(
            check_patch_range(original_read_, {range_.offset, range_.count.value_or(words_)})));
    }
    if (cut_word_) {
        if (result put = put_cut_word(); !put.done()) {
            return fault(std::move(put));
        }
    }
    flush(held_);
    while (!original_ended_ && failure_.done()) {
        flush(fill(0, block_.size()));
    }
    return failure_;
}
