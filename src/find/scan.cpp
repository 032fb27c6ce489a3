#include "scan.hpp"

#include "tracker.hpp"
#include "words.hpp"

#include <algorithm>
#include <bitset>
#include <cstdlib>

namespace find {

namespace {

// The words of a block that can be part of a range: those of each chunk
// of CHUNK bytes where a run of FEWEST_WORDS may start, at either
// alignment. A run that starts in a chunk where none may start is too
// short to be a range, so a tracker goes through such a chunk only as far
// as the run it brought in goes.
class block_filter {
public:
    static constexpr std::size_t CHUNK = 64;
    static constexpr std::size_t AHEAD = 2 * (FEWEST_WORDS - 1);

    void feed(const word_block& block, std::array<run_tracker, 2>& alignments)
    {
        const std::uint8_t* bytes = block.bytes;
        const std::size_t starts = block.starts;
        const std::uint64_t offset = block.offset;
        mark_equal_tops(bytes, block.held);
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
    result read = each_block(file, block_filter::AHEAD,
                             [&](const word_block& block) { filter.feed(block, alignments); });
    for (run_tracker& tracker : alignments) {
        tracker.finish();
    }
    best = kept.take();
    return read;
}

} // namespace find
