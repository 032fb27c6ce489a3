#include "scan.hpp"

#include "tops.hpp"
#include "tracker.hpp"
#include "words.hpp"

#include <algorithm>
#include <bitset>
#include <cstdlib>

namespace find {

namespace {

// The words of a block that can be part of a range: those of the stretches
// of one alignment whose words all have the same bits 12-15, and that hold
// at least FEWEST_WORDS. A tracker starts afresh at each such stretch's
// first word, and no run within a shorter one is a range, so a tracker
// that is handed the long stretches' words alone, and rests after each,
// lists what it would list if it were handed every word.
class block_filter {
public:
    static constexpr std::size_t AHEAD = 2 * (FEWEST_WORDS - 1);

    void feed(const word_block& block, std::array<run_tracker, 2>& alignments)
    {
        const std::size_t groups = (block.starts + BITS - 1) / BITS;
        breaks_.resize(groups + 1);
        mark_top_breaks(block.bytes, block.held, breaks_.data(), groups + 1);
        mark_starts(groups);
        for (std::size_t k = 0; k < groups; ++k) {
            const std::size_t chunk = BITS * k;
            const std::size_t count = std::min(BITS, block.starts - chunk);
            word_bits fed = in_long_stretch(k) & (count == BITS ? ~word_bits{0} : (word_bits{1} << count) - 1);
            if (fed == 0 || skips_padding(block.bytes, chunk, count, fed & breaks_[k], alignments)) {
                continue;
            }
            feed_bits(block, chunk, fed, breaks_[k], alignments);
        }
        // What the next block's first words need of this one's last.
        carried_ = bits_before(block.starts);
    }

private:
    // starts_[k + 1], bit i: whether FEWEST_WORDS words of one bits 12-15
    // start at byte 64k + i; starts_[0] the same for the 64 bytes before
    // the block.
    void mark_starts(std::size_t groups)
    {
        starts_.resize(groups + 1);
        starts_[0] = carried_;
        for (std::size_t k = 0; k < groups; ++k) {
            word_bits breaks = 0;
            for (std::size_t step = 0; step < AHEAD; step += 2) {
                breaks |= shifted_down(breaks_, k, step);
            }
            starts_[k + 1] = ~breaks;
        }
    }

    // The words of group k that lie in a long stretch: those that such a
    // stretch's first FEWEST_WORDS take in.
    [[nodiscard]] word_bits in_long_stretch(std::size_t k) const
    {
        word_bits in = 0;
        for (std::size_t step = 0; step <= AHEAD; step += 2) {
            in |= shifted_up(starts_, k + 1, step);
        }
        return in;
    }

    // The 64 bits of starts_ for the bytes just before byte `end`.
    [[nodiscard]] word_bits bits_before(std::size_t end) const
    {
        const std::size_t k = end / BITS;
        const std::size_t shift = end % BITS;
        return shift == 0 ? starts_[k] : starts_[k] >> shift | starts_[k + 1] << (BITS - shift);
    }

    // Bits `step` places on in the bits of bits[k] and bits[k + 1].
    static word_bits shifted_down(const std::vector<word_bits>& bits, std::size_t k, std::size_t step)
    {
        return step == 0 ? bits[k] : bits[k] >> step | bits[k + 1] << (BITS - step);
    }

    // Bits `step` places back in the bits of bits[k - 1] and bits[k].
    static word_bits shifted_up(const std::vector<word_bits>& bits, std::size_t k, std::size_t step)
    {
        return step == 0 ? bits[k] : bits[k] << step | bits[k - 1] >> (BITS - step);
    }

    // Hands each word of `fed` to its tracker, which rests where its
    // stretch ends.
    static void feed_bits(const word_block& block, std::size_t chunk, word_bits fed, word_bits breaks,
                          std::array<run_tracker, 2>& alignments)
    {
        while (fed != 0) {
            const unsigned i = lowest_bit(fed);
            const std::size_t at = chunk + i;
            run_tracker& tracker = alignments[(block.offset + at) & 1U];
            tracker.add(block.offset + at, word_of(block.bytes[at], block.bytes[at + 1]));
            if ((breaks >> i & 1U) != 0) {
                tracker.rest();
            }
            fed &= fed - 1;
        }
    }

    // Whether the chunk's `count` words are all one byte's, which both
    // trackers skip as padding, with no stretch ending among them.
    static bool skips_padding(const std::uint8_t* bytes, std::size_t chunk, std::size_t count, word_bits ends,
                              const std::array<run_tracker, 2>& alignments)
    {
        const std::uint8_t first = bytes[chunk];
        const std::uint16_t word = word_of(first, first);
        if (ends != 0 || !alignments[0].skips(word) || !alignments[1].skips(word)) {
            return false;
        }
        unsigned differ = 0;
        for (std::size_t i = chunk; i <= chunk + count; ++i) {
            differ |= static_cast<unsigned>(bytes[i] ^ first);
        }
        return differ == 0;
    }

    std::vector<word_bits> breaks_;
    std::vector<word_bits> starts_;
    word_bits carried_ = 0;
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
