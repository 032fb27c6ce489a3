// How the searches go through a file: each alignment's words handed to
// its follower, but where no match long enough can be.
#ifndef PALCONV_FIND_FOLLOW_HPP
#define PALCONV_FIND_FOLLOW_HPP

#include "colours.hpp"
#include "search.hpp"
#include "tops.hpp"
#include "wanted.hpp"
#include "window.hpp"
#include "words.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// Where a match of `window` words may start in a block: the words of each
// group that are wanted, and then those where `window` wanted words of one
// alignment start.
class window_starts {
public:
    window_starts(const colour_set& wanted, std::size_t window) : wanted_(wanted), window_(window) {}

    // Marks the starts among the block's first `groups` groups of words.
    // By doubling: where runs of 2, 4 ... wanted words start, up to the
    // largest power of two within `window`, then where such a run and one
    // that ends at the window's last word both start. A start looks at most
    // 2 * window bits (window being at most 32) into the next group, so the
    // group after the last needs nothing past it.
    void mark(const word_block& block, std::size_t groups)
    {
        marks_.resize(groups + 1);
        wanted_.mark(block.bytes, block.held, marks_.data(), groups + 1);
        std::size_t run = 1;
        for (; 2 * run <= window_; run *= 2) {
            keep_with_bits_on(marks_.data(), marks_.size(), 2 * run);
        }
        if (window_ > run) {
            keep_with_bits_on(marks_.data(), marks_.size(), 2 * (window_ - run));
        }
    }

    // The starts of a group, once marked.
    [[nodiscard]] word_bits of_group(std::size_t group) const { return marks_[group]; }

    // The first group from `group` on, below `groups`, with a start; or `groups`.
    [[nodiscard]] std::size_t next_with_starts(std::size_t group, std::size_t groups) const
    {
        while (group < groups && marks_[group] == 0) {
            ++group;
        }
        return group;
    }

private:
    wanted_colours wanted_;
    std::size_t window_;
    std::vector<word_bits> marks_;
};

// Hands `follower` the words of one alignment among a group's `count`,
// from its `first`: each from a start of a match, and on while the
// follower follows one.
template <typename Follower>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the group's start, then where in it
void follow_group(const word_block& block, std::size_t chunk, std::size_t first, std::size_t count,
                  word_bits starts, Follower& follower)
{
    std::size_t i = first;
    while (i < count) {
        if (follower.idle()) {
            const word_bits later = i >= BITS ? 0 : starts >> i << i;
            if (later == 0 || lowest_bit(later) >= count) {
                return;
            }
            i = lowest_bit(later);
        }
        const std::size_t byte = chunk + i;
        follower.add(block.offset + byte, word_at(block.bytes, byte));
        i += 2;
    }
}

// Hands each follower the words of its alignment, where a match of at
// least `window` words may be: an idle follower takes no word where no
// run of `window` wanted words starts, since any match that starts there
// is too short, and each word it would take there ends or starts nothing.
template <typename Follower>
result follow_both(byte_source& file, const colour_set& wanted, std::size_t window,
                   std::array<Follower, 2>& alignments)
{
    window_starts starts(wanted, window);
    const auto visit = [&](const word_block& block) {
        const std::size_t groups = (block.starts + BITS - 1) / BITS;
        starts.mark(block, groups);
        for (std::size_t k = 0; k < groups; ++k) {
            if (alignments[0].idle() && alignments[1].idle()) {
                // Neither takes a word of a group without a start.
                k = starts.next_with_starts(k, groups);
                if (k == groups) {
                    break;
                }
            }
            const std::size_t chunk = BITS * k;
            const std::size_t count = std::min(BITS, block.starts - chunk);
            const word_bits here = starts.of_group(k);
            for (std::size_t first = 0; first < 2; ++first) {
                const std::size_t alignment = (block.offset + chunk + first) & 1U;
                const word_bits of_alignment = here & EVERY_OTHER << first;
                follow_group(block, chunk, first, count, of_alignment, alignments[alignment]);
            }
        }
    };
    result read = each_block(file, 2 * window, visit);
    for (Follower& follower : alignments) {
        follower.finish();
    }
    return read;
}

} // namespace find

#endif
