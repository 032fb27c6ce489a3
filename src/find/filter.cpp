/*
 * Sifts blocks of bytes for stretches of words at both alignments and hands two run trackers only
 * the words that may matter. Each block is first marked with where stretches break and which words
 * lie in long ones, then just its live groups are visited. Uniform padding and stretches with too
 * few colours are dropped before a tracker sees them, the colours needed depending on the worst
 * result in kept_. Blocks must come in order, since the bits of one's last words are carried into
 * the next.
 */
#include "filter.hpp"

#include "colours.hpp"

#include <algorithm>

namespace find {

void block_filter::feed(const word_block& block, std::array<run_tracker, 2>& alignments)
{
    const std::size_t groups = (block.starts + BITS - 1) / BITS;
    breaks_.resize(groups + 1);
    mark_breaks_by(tops_by_, block.bytes, block.held, breaks_.data(), groups + 1);
    mark_long(groups);
    // Skips and the cached group are counted from the block's start, so the last block's would be
    // wrong here.
    skipped_to_ = {};
    changes_group_ = NO_GROUP;
    for (std::size_t word = 0; word < live_.size(); ++word) {
        for (word_bits live = live_[word]; live != 0; live &= live - 1) {
            feed_group(block, BITS * word + lowest_bit(live), alignments);
        }
    }
    // What the next block's first words need of this one's last.
    carried_starts_ = bits_before(starts_, block.starts);
    carried_goes_on_ = bits_before(goes_on_, block.starts);
}

// Slot 0 of starts_ and goes_on_ takes the last block's closing bits, so group g stands at g + 1;
// breaks_ has no such slot and is indexed by g itself.
void block_filter::mark_long(std::size_t groups)
{
    starts_.resize(groups + 1);
    long_.resize(groups + 1);
    goes_on_.resize(groups + 1);
    live_.resize((groups + BITS - 1) / BITS);
    starts_[0] = carried_starts_;
    goes_on_[0] = carried_goes_on_;
    mark_stretches(breaks_.data(), groups, {starts_.data(), long_.data(), goes_on_.data(), live_.data()});
}

void block_filter::feed_group(const word_block& block, std::size_t group,
                              std::array<run_tracker, 2>& alignments)
{
    const std::size_t chunk = BITS * group;
    const std::size_t count = std::min(BITS, block.starts - chunk);
    const word_bits fed = long_[group + 1] & (count == BITS ? ~word_bits{0} : (word_bits{1} << count) - 1);
    if (fed != 0 && !skips_padding(block.bytes, chunk, count, fed & breaks_[group], alignments)) {
        feed_bits(block, group, fed, alignments);
    }
}

// Returns the BITS bits that end just before position `end`. Slot 0 being the carry, with BITS at
// 64 and end 100 they are slot 1 from bit 36 up and the low 36 bits of slot 2: positions 36 to 99.
// A shift of 0 stands apart because shifting by the full width is undefined.
word_bits block_filter::bits_before(const std::vector<word_bits>& bits, std::size_t end)
{
    const std::size_t k = end / BITS;
    const std::size_t shift = end % BITS;
    return shift == 0 ? bits[k] : bits[k] >> shift | bits[k + 1] << (BITS - shift);
}

word_bits block_filter::shifted_up(const std::vector<word_bits>& bits, std::size_t group, std::size_t step)
{
    return step == 0 ? bits[group] : bits[group] << step | bits[group - 1] >> (BITS - step);
}

void block_filter::feed_bits(const word_block& block, std::size_t group, word_bits fed,
                             std::array<run_tracker, 2>& alignments)
{
    const std::size_t chunk = BITS * group;
    // A word begins a stretch unless the word two bytes before it, the previous one of its
    // alignment, goes on into it.
    const word_bits first = fed & ~shifted_up(goes_on_, group + 1, 2);
    for (std::size_t parity = 0; parity < 2; ++parity) {
        run_tracker& tracker = alignments[(block.offset + parity) & 1U];
        word_bits words = fed & EVERY_OTHER << parity & ~words_before(parity, skipped_to_[parity], chunk);
        while (words != 0) {
            const unsigned i = lowest_bit(words);
            if ((first >> i & 1U) != 0) {
                if (const std::size_t end = end_if_dull(block, chunk + i); end != 0) {
                    // A dull stretch may reach into later groups, where this end masks out its
                    // remaining words.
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
            // The tracker follows from the stretch's first word until the
            // stretch breaks: no word between needs a test of its own.
            const word_bits stretch = stretch_from(words, first, breaks_[group]);
            tracker.add_each(block.offset + chunk, block.bytes + chunk, stretch);
            if ((stretch & breaks_[group]) != 0) {
                tracker.rest();
            }
            words &= ~stretch;
        }
    }
}

// Takes the lowest word and those after it, up to the next stretch's first word or through the
// first break. With words at bits 0, 2, 4 and 6, a first at 4 makes before_next 15, which leaves
// bits 0 and 2.
word_bits block_filter::stretch_from(word_bits words, word_bits first, word_bits breaks)
{
    const word_bits later_firsts = first & (words & (words - 1));
    const word_bits ends = words & breaks;
    // Below the next first word, and through the first end; all if none.
    const word_bits before_next =
        later_firsts == 0 ? ~word_bits{0} : (later_firsts ^ (later_firsts - 1)) >> 1U;
    const word_bits through_end = ends == 0 ? ~word_bits{0} : ends ^ (ends - 1);
    return words & before_next & through_end;
}

word_bits block_filter::words_before(std::size_t parity, std::size_t end, std::size_t chunk)
{
    const std::size_t count = end <= chunk ? 0 : end - chunk;
    return EVERY_OTHER << parity & (count >= BITS ? ~word_bits{0} : (word_bits{1} << count) - 1);
}

std::size_t block_filter::end_if_dull(const word_block& block, std::size_t first)
{
    const std::size_t end = stretch_end(first);
    if (end + 2 >= block.held) {
        return 0; // where the bytes held end, it may go on
    }
    const std::uint32_t needed = colours_needed();
    // With first 10 and end 17 the words start at 10, 12, 14 and 16: (17 - 1 - 10) / 2 + 1 = 4.
    const std::size_t words = (end - 1 - first) / 2 + 1;
    // A stretch has no more colours than words.
    return words < needed || colours_in(block, first, end, needed) < needed ? end : 0;
}

std::size_t block_filter::stretch_end(std::size_t first) const
{
    const word_bits alignment = EVERY_OTHER << (first & 1U);
    for (std::size_t k = first / BITS, from = first % BITS;; ++k, from = 0) {
        // The bytes past those held break every stretch.
        if (const word_bits ends = breaks_[k] & alignment & ~word_bits{0} << from; ends != 0) {
            return BITS * k + lowest_bit(ends) + 1;
        }
    }
}

// Stops counting at `most`, as the caller only asks whether there are enough. A key is met when it
// bears the current stamp, so a new stamp forgets the last stretch without clearing met_. Only a
// word whose colour differs from the one before can bring a new colour, hence the walk over
// changes.
std::uint32_t block_filter::colours_in(const word_block& block, std::size_t first, std::size_t end,
                                       std::uint32_t most)
{
    // cppcheck-suppress knownConditionTrueFalse ; the stamp wraps, after 2^32 stretches
    if (++stamp_ == 0) { // then no colour may look met
        met_.fill(0);
        stamp_ = 1;
    }
    std::uint32_t colours = 0;
    const auto meet = [&](std::size_t word) {
        const std::uint16_t key = colour_key(word_at(block.bytes, word));
        colours += met_[key] != stamp_ ? 1U : 0U;
        met_[key] = stamp_;
    };
    meet(first);
    const word_bits alignment = EVERY_OTHER << (first & 1U);
    const std::size_t last = end - 1; // its last word, whose change is to the next stretch
    for (std::size_t k = first / BITS, from = first % BITS; BITS * k < last && colours < most;
         ++k, from = 0) {
        const std::size_t below = std::min(BITS, last - BITS * k);
        word_bits changes = changes_of(block, k) & alignment & ~word_bits{0} << from &
                            (below == BITS ? ~word_bits{0} : (word_bits{1} << below) - 1);
        for (; changes != 0 && colours < most; changes &= changes - 1) {
            meet(BITS * k + lowest_bit(changes) + 2);
        }
    }
    return colours;
}

std::uint32_t block_filter::colours_needed() const
{
    const colour_range* worst = kept_.worst_kept();
    // Rounds up: a score of 1200 asks for 12 colours, 1201 for 13.
    const std::uint32_t to_match_worst = worst == nullptr ? 0 : (worst->score + 99) / 100;
    return std::max(FEWEST_LISTED_COLOURS, to_match_worst);
}

word_bits block_filter::changes_of(const word_block& block, std::size_t group)
{
    if (changes_group_ != group) {
        changes_group_ = group;
        changes_ = colour_changes_by(tops_by_, block.bytes + BITS * group, block.held - BITS * group);
    }
    return changes_;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where the chunk starts, then how long
bool block_filter::skips_padding(const std::uint8_t* bytes, std::size_t chunk, std::size_t count,
                                 word_bits ends, const std::array<run_tracker, 2>& alignments)
{
    const std::uint8_t first = bytes[chunk];
    const std::uint16_t word = word_of(first, first);
    // A break must reach tracker.rest(), which feed_bits calls, so a group with one is not
    // skipped.
    if (ends != 0 || !alignments[0].skips(word) || !alignments[1].skips(word)) {
        return false;
    }
    unsigned differ = 0;
    // Runs one byte past the chunk, where the last word has its second byte.
    for (std::size_t i = chunk; i <= chunk + count; ++i) {
        differ |= static_cast<unsigned>(bytes[i] ^ first);
    }
    return differ == 0;
}

} // namespace find
