// The scan's filter: which words of a block its trackers are handed, so
// that they list what they would if handed every word, and follow far
// fewer.
#ifndef PALCONV_FIND_FILTER_HPP
#define PALCONV_FIND_FILTER_HPP

#include "colours.hpp"
#include "scan.hpp"
#include "stretches.hpp"
#include "tops.hpp"
#include "tracker.hpp"
#include "words.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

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

    // `kept` is what the trackers offer their runs to: once it holds as
    // many as are asked for, a stretch needs more colours to be handed on.
    explicit block_filter(const best_ranges& kept) : kept_(kept), tops_by_(widest_tops_kernel()) {}

    // Hands the trackers, one an alignment, the words of `block` that may
    // be part of a range; blocks come in order, each after the last.
    void feed(const word_block& block, std::array<run_tracker, 2>& alignments);

private:
    // For group k, at k + 1 (at 0, the 64 bytes before the block): in
    // starts_, where FEWEST_WORDS words of one bits 12-15 start; in long_,
    // the words of the stretches that hold them; in goes_on_, those of
    // long_ whose stretch goes on to the next word; and in live_, a bit a
    // group, whether long_ has any of its words.
    void mark_long(std::size_t groups);

    // Hands the trackers the words of long_ in group `group` of `block`.
    void feed_group(const word_block& block, std::size_t group, std::array<run_tracker, 2>& alignments);

    // The 64 bits of `bits` for the bytes just before byte `end`.
    static word_bits bits_before(const std::vector<word_bits>& bits, std::size_t end);

    // Bits `step` places back in the bits of bits[group - 1] and bits[group].
    static word_bits shifted_up(const std::vector<word_bits>& bits, std::size_t group, std::size_t step);

    // Hands each word of `fed`, of group `group`, to its tracker, but those
    // of a stretch with too few colours; a tracker rests where its stretch
    // ends.
    void feed_bits(const word_block& block, std::size_t group, word_bits fed,
                   std::array<run_tracker, 2>& alignments);

    // The words of `words` from its lowest to the last of that word's
    // stretch in the group: up to the next of the stretches' `first` words,
    // or through the first of them that `breaks` one.
    static word_bits stretch_from(word_bits words, word_bits first, word_bits breaks);

    // The words of the group at byte `chunk` that start before byte `end`
    // at the parity `parity`.
    static word_bits words_before(std::size_t parity, std::size_t end, std::size_t chunk);

    // Where the stretch whose first word is at byte `first` ends (the byte
    // past its last word's first) if it has fewer than colours_needed()
    // colours; 0 if it has them, or may: it goes on past the bytes held.
    // Its colours are its first word's and each that its words change to.
    std::size_t end_if_dull(const word_block& block, std::size_t first);

    // The byte past the first of the last word of the stretch whose first
    // word is at byte `first`, within the bytes held or just past them.
    [[nodiscard]] std::size_t stretch_end(std::size_t first) const;

    // The colours of the stretch from byte `first` to `end`, counted up to
    // `most`.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where it starts, then ends, as end_if_dull has
    // them
    std::uint32_t colours_in(const word_block& block, std::size_t first, std::size_t end, std::uint32_t most);

    // The fewest colours a stretch must hold for any run within it to be
    // kept: FEWEST_LISTED_COLOURS, or more once as many ranges are kept as
    // are asked for, since a run of c colours scores at most 100 c (its
    // weights are at most 1) and must score at least the worst kept.
    [[nodiscard]] std::uint32_t colours_needed() const;

    // The colour changes of a group, kept for the stretches that follow in
    // the same group.
    word_bits changes_of(const word_block& block, std::size_t group);

    // Whether the chunk's `count` words are all one byte's, which both
    // trackers skip as padding, with no stretch ending among them.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where the chunk starts, then how long
    static bool skips_padding(const std::uint8_t* bytes, std::size_t chunk, std::size_t count, word_bits ends,
                              const std::array<run_tracker, 2>& alignments);

    static constexpr std::size_t NO_GROUP = ~std::size_t{0};

    const best_ranges& kept_;
    kernel tops_by_; // asked once, for every block

    std::vector<word_bits> breaks_;
    std::vector<word_bits> starts_;
    std::vector<word_bits> long_;
    std::vector<word_bits> goes_on_;
    std::vector<word_bits> live_;
    word_bits carried_starts_ = 0;
    word_bits carried_goes_on_ = 0;
    std::array<std::uint32_t, COLOUR_KEYS> met_{}; // the stretch that last met each colour
    std::uint32_t stamp_ = 0;
    std::array<std::size_t, 2> skipped_to_{}; // by the parity of a byte within the block
    std::size_t changes_group_ = NO_GROUP;    // the group of the block whose changes_ are kept
    word_bits changes_ = 0;
};

} // namespace find

#endif
