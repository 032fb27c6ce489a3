#include "scan.hpp"

#include "colours.hpp"
#include "tops.hpp"
#include "tracker.hpp"
#include "words.hpp"

#include <algorithm>
#include <bitset>
#include <cstdlib>

namespace find {

namespace {

// The fewest colours of any range listed: a range of n words and c colours
// scores at most 100 c (c / n)^2 (its weights are at most 1), which is
// below LEAST_SCORE for 4 colours in the fewest words, by far more than
// the rounding of the score's arithmetic.
constexpr std::uint32_t FEWEST_LISTED_COLOURS = 5;
static_assert(FEWEST_LISTED_COLOURS >= FEWEST_COLOURS);
constexpr std::uint64_t FEWER_COLOURS = FEWEST_LISTED_COLOURS - 1;
static_assert(100 * FEWER_COLOURS * FEWER_COLOURS * FEWER_COLOURS <
              (LEAST_SCORE - 100) * FEWEST_WORDS * FEWEST_WORDS);

// The words of a block that can be part of a range: those of the stretches
// of one alignment whose words all have the same bits 12-15, that hold at
// least FEWEST_WORDS and at least FEWEST_LISTED_COLOURS colours. A tracker
// starts afresh at each stretch's first word, and no run within another
// stretch is listed, so a tracker that is handed these stretches' words
// alone, and rests after each, lists what it would if handed every word.
class block_filter {
public:
    static constexpr std::size_t AHEAD = 2 * (FEWEST_WORDS - 1);

    void feed(const word_block& block, std::array<run_tracker, 2>& alignments)
    {
        const std::size_t groups = (block.starts + BITS - 1) / BITS;
        marks_.resize(groups + 1);
        mark_neighbours(block.bytes, block.held, marks_.data(), groups + 1);
        mark_long(groups);
        skipped_to_ = {};
        for (std::size_t k = 0; k < groups; ++k) {
            const std::size_t chunk = BITS * k;
            const std::size_t count = std::min(BITS, block.starts - chunk);
            const word_bits fed =
                long_[k + 1] & (count == BITS ? ~word_bits{0} : (word_bits{1} << count) - 1);
            if (fed == 0 || skips_padding(block.bytes, chunk, count, fed & marks_[k].breaks, alignments)) {
                continue;
            }
            feed_bits(block, k, fed, alignments);
        }
        // What the next block's first words need of this one's last.
        carried_starts_ = bits_before(starts_, block.starts);
        carried_goes_on_ = bits_before(goes_on_, block.starts);
    }

private:
    // For group k, at k + 1 (at 0, the 64 bytes before the block): in
    // starts_, where FEWEST_WORDS words of one bits 12-15 start; in long_,
    // the words of the stretches that hold them; in goes_on_, those of
    // long_ whose stretch goes on to the next word.
    void mark_long(std::size_t groups)
    {
        starts_.resize(groups + 1);
        long_.resize(groups + 1);
        goes_on_.resize(groups + 1);
        starts_[0] = carried_starts_;
        goes_on_[0] = carried_goes_on_;
        for (std::size_t k = 0; k < groups; ++k) {
            word_bits breaks = 0;
            for (std::size_t step = 0; step < AHEAD; step += 2) {
                breaks |= step == 0 ? marks_[k].breaks
                                    : marks_[k].breaks >> step | marks_[k + 1].breaks << (BITS - step);
            }
            starts_[k + 1] = ~breaks;
            word_bits inside = 0;
            for (std::size_t step = 0; step <= AHEAD; step += 2) {
                inside |= shifted_up(starts_, k + 1, step);
            }
            long_[k + 1] = inside;
            goes_on_[k + 1] = inside & ~marks_[k].breaks;
        }
    }

    // The 64 bits of `bits` for the bytes just before byte `end`.
    static word_bits bits_before(const std::vector<word_bits>& bits, std::size_t end)
    {
        const std::size_t k = end / BITS;
        const std::size_t shift = end % BITS;
        return shift == 0 ? bits[k] : bits[k] >> shift | bits[k + 1] << (BITS - shift);
    }

    // Bits `step` places back in the bits of bits[group - 1] and bits[group].
    static word_bits shifted_up(const std::vector<word_bits>& bits, std::size_t group, std::size_t step)
    {
        return step == 0 ? bits[group] : bits[group] << step | bits[group - 1] >> (BITS - step);
    }

    // Hands each word of `fed`, of group `group`, to its tracker, but those
    // of a stretch with too few colours; a tracker rests where its stretch
    // ends.
    void feed_bits(const word_block& block, std::size_t group, word_bits fed,
                   std::array<run_tracker, 2>& alignments)
    {
        const std::size_t chunk = BITS * group;
        const word_bits first = fed & ~shifted_up(goes_on_, group + 1, 2);
        for (std::size_t parity = 0; parity < 2; ++parity) {
            run_tracker& tracker = alignments[(block.offset + parity) & 1U];
            word_bits words = fed & EVERY_OTHER << parity & ~words_before(parity, skipped_to_[parity], chunk);
            while (words != 0) {
                const unsigned i = lowest_bit(words);
                const std::size_t byte = chunk + i;
                if ((first >> i & 1U) != 0) {
                    if (const std::size_t end = end_if_dull(block, byte); end != 0) {
                        skipped_to_[parity] = end;
                        words &= ~words_before(parity, end, chunk);
                        continue;
                    }
                } else if (!tracker.following()) {
                    // The rest of a stretch of the last block's with too few colours.
                    const word_bits firsts = words & first;
                    words = firsts == 0 ? 0 : words >> lowest_bit(firsts) << lowest_bit(firsts);
                    continue;
                }
                tracker.add(block.offset + byte, word_of(block.bytes[byte], block.bytes[byte + 1]));
                if ((marks_[group].breaks >> i & 1U) != 0) {
                    tracker.rest();
                }
                words &= words - 1;
            }
        }
    }

    // The words of the group at byte `chunk` that start before byte `end`
    // at the parity `parity`.
    static word_bits words_before(std::size_t parity, std::size_t end, std::size_t chunk)
    {
        const std::size_t count = end <= chunk ? 0 : end - chunk;
        return EVERY_OTHER << parity & (count >= BITS ? ~word_bits{0} : (word_bits{1} << count) - 1);
    }

    // Where the stretch whose first word is at byte `first` ends (the byte
    // past its last word's first) if it has fewer than
    // FEWEST_LISTED_COLOURS colours; 0 if it has them, or may: it goes on
    // past the bytes held. Its colours are its first word's and each that
    // its words change to.
    std::size_t end_if_dull(const word_block& block, std::size_t first)
    {
        if (++stamp_ == 0) { // after 2^32 stretches: no colour may look met
            met_.fill(0);
            stamp_ = 1;
        }
        std::uint32_t colours = 0;
        const auto meet = [&](std::size_t word) {
            const std::uint16_t key = colour_key(word_of(block.bytes[word], block.bytes[word + 1]));
            colours += met_[key] != stamp_ ? 1U : 0U;
            met_[key] = stamp_;
        };
        meet(first);
        const word_bits alignment = EVERY_OTHER << (first & 1U);
        for (std::size_t k = first / BITS, from = first % BITS;; ++k, from = 0) {
            const word_bits ahead = alignment & ~word_bits{0} << from;
            const word_bits ends = marks_[k].breaks & ahead;
            const std::size_t last = ends == 0 ? BITS : lowest_bit(ends);
            word_bits changes =
                marks_[k].changes & ahead & (last == BITS ? ~word_bits{0} : (word_bits{1} << last) - 1);
            for (; changes != 0 && colours < FEWEST_LISTED_COLOURS; changes &= changes - 1) {
                meet(BITS * k + lowest_bit(changes) + 2);
            }
            if (colours >= FEWEST_LISTED_COLOURS) {
                return 0;
            }
            if (ends != 0) {
                const std::size_t end = BITS * k + last + 1;
                return end + 2 >= block.held ? 0 : end; // where the bytes held end, it may go on
            }
        }
    }

    // Whether the chunk's `count` words are all one byte's, which both
    // trackers skip as padding, with no stretch ending among them.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where the chunk starts, then how long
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

    std::vector<neighbours> marks_;
    std::vector<word_bits> starts_;
    std::vector<word_bits> long_;
    std::vector<word_bits> goes_on_;
    word_bits carried_starts_ = 0;
    word_bits carried_goes_on_ = 0;
    std::array<std::uint32_t, COLOUR_KEYS> met_{}; // the stretch that last met each colour
    std::uint32_t stamp_ = 0;
    std::array<std::size_t, 2> skipped_to_{}; // by the parity of a byte within the block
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
