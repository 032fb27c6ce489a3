// How the searches go through a file: each alignment's words handed to
// its follower, but where no match long enough can be.
#ifndef PALCONV_FIND_FOLLOW_HPP
#define PALCONV_FIND_FOLLOW_HPP

#include "colours.hpp"
#include "search.hpp"
#include "words.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// Whether each word of a block has a colour that is looked for, a byte
// each, with none past the block's end.
class wanted_words {
public:
    explicit wanted_words(const colour_set& wanted)
    {
        for (std::size_t low = 0; low < by_low_bits_.size(); ++low) {
            by_low_bits_[low] = wanted.test(colour_key(static_cast<std::uint16_t>(low))) ? 1 : 0;
        }
    }

    // Marks the words that start at bytes[0] to bytes[held - 2], and room
    // for windows of `window` words to look past them.
    void mark(const std::uint8_t* bytes, std::size_t held, std::size_t window)
    {
        marks_.assign(held + 2 * window, 0);
        for (std::size_t i = 0; i + 1 < held; ++i) {
            marks_[i] = by_low_bits_[word_of(bytes[i], bytes[i + 1]) & 0xFFFU];
        }
    }

    // Whether `window` words in a row of one alignment, all wanted, start
    // at a byte from `first` to `end`.
    [[nodiscard]] bool window_starts(std::size_t first, std::size_t end, std::size_t window) const
    {
        for (std::size_t i = first; i < end; ++i) {
            unsigned all = 1;
            for (std::size_t k = 0; k < window && all != 0; ++k) {
                all &= marks_[i + 2 * k];
            }
            if (all != 0) {
                return true;
            }
        }
        return false;
    }

private:
    std::array<std::uint8_t, 1U << 12U> by_low_bits_{};
    std::vector<std::uint8_t> marks_;
};

// Hands each follower the words of its alignment, where a match of at
// least `window` words may be: in a chunk where no such run of wanted
// words starts, a follower takes only the words that end what it follows,
// since any match that starts there is too short.
template <typename Follower>
result follow_both(byte_source& file, const colour_set& wanted, std::size_t window,
                   std::array<Follower, 2>& alignments)
{
    constexpr std::size_t CHUNK = 64;
    wanted_words marks(wanted);
    const std::size_t ahead = 2 * window;
    const auto visit = [&](const word_block& block) {
        const std::uint8_t* bytes = block.bytes;
        const std::size_t starts = block.starts;
        const std::uint64_t offset = block.offset;
        marks.mark(bytes, block.held, window);
        for (std::size_t chunk = 0; chunk < starts; chunk += CHUNK) {
            const std::size_t end = std::min(starts, chunk + CHUNK);
            const bool may_match = marks.window_starts(chunk, end, window);
            for (std::size_t first = chunk; first < chunk + 2 && first < end; ++first) {
                Follower& follower = alignments[(offset + first) & 1U];
                for (std::size_t i = first; i < end && (may_match || !follower.idle()); i += 2) {
                    follower.add(offset + i, word_of(bytes[i], bytes[i + 1]));
                }
            }
        }
    };
    result read = each_block(file, ahead, visit);
    for (Follower& follower : alignments) {
        follower.finish();
    }
    return read;
}

} // namespace find

#endif
