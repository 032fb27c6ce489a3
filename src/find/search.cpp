/*
 * Searches a file for a palette's entries in order, or for runs of words whose colours all belong
 * to a set. Either way follow_both hands each alignment's words to its own follower, passing over
 * words only while that follower is idle. Both followers offer what they finish to one shared
 * list, which is taken once follow_both has finished them, so matches still open at the end of the
 * file, or at a read fault, count as well.
 */
#include "search.hpp"

#include "best.hpp"
#include "follow.hpp"

#include <algorithm>
#include <array>

namespace find {

namespace {

bool longer_match(const palette_match& first, const palette_match& second)
{
    if (first.count != second.count) {
        return first.count > second.count;
    }
    // Ties go to the earlier offset, then the lower entry, so the order does not hang on which was
    // offered first.
    return first.offset != second.offset ? first.offset < second.offset
                                         : first.first_entry < second.first_entry;
}

using best_matches = best_of<palette_match, bool (*)(const palette_match&, const palette_match&)>;

// The palette's entries by colour, for the chains that start at a word.
struct palette_index {
    explicit palette_index(const std::vector<std::uint16_t>& palette) : entries(palette.size())
    {
        for (std::size_t entry = 0; entry < palette.size(); ++entry) {
            // Entries are held as colour keys, the form add compares words in. A colour that the
            // palette repeats lists each of its entries, since a match may start at any of them.
            entries[entry] = colour_key(palette[entry]);
            with_key[entries[entry]].push_back(entry);
        }
    }
    std::vector<std::uint16_t> entries;
    std::array<std::vector<std::size_t>, COLOUR_KEYS> with_key;
};

// The matches of one alignment that are still going on.
class chain_follower {
public:
    chain_follower(const palette_index& index, std::size_t fewest, best_matches& best)
        : index_(index), fewest_(fewest), best_(best), reached_(index.entries.size(), 0)
    {
    }

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offset then word, as each is handed on
    void add(std::uint64_t offset, std::uint16_t word)
    {
        const std::uint16_t key = colour_key(word);
        // Raised before use, so the first step is 1 and the 0 that reached_ starts with never
        // passes for a step.
        ++step_;
        std::size_t kept = 0;
        for (palette_match& chain : chains_) {
            // Below the palette's size, which is a size_t, where it is looked at.
            const std::uint64_t after = chain.first_entry + chain.count;
            const auto next = static_cast<std::size_t>(after);
            if (after < index_.entries.size() && index_.entries[next] == key) {
                ++chain.count;
                reached_[next] = step_;
                // Chains that go on are packed to the front in place: kept never passes the chain
                // being read, so none is overwritten unread.
                chains_[kept++] = chain;
            } else {
                end(chain);
            }
        }
        chains_.resize(kept);
        // A chain that one going on has reached would be part of it.
        for (const std::size_t entry : index_.with_key[key]) {
            // Must follow the loop above, which marks the entries reached. With palette A A B and
            // words A A, the first word starts chains at entries 0 and 1; at the second, the chain
            // from 0 reaches entry 1, so only entry 0 starts another. No two chains thus stand at
            // one entry, and there are never more chains than entries.
            if (reached_[entry] != step_) {
                chains_.push_back({offset, 1, entry});
            }
        }
    }

    [[nodiscard]] bool idle() const { return chains_.empty(); }

    void finish()
    {
        for (const palette_match& chain : chains_) {
            end(chain);
        }
        chains_.clear();
    }

private:
    void end(const palette_match& chain)
    {
        if (chain.count >= fewest_) {
            best_.offer(chain);
        }
    }

    const palette_index& index_;
    std::size_t fewest_;
    best_matches& best_;
    std::vector<palette_match> chains_;
    std::vector<std::uint64_t> reached_; // the step at which each entry was last reached
    std::uint64_t step_ = 0;
};

bool better_run(const set_match& first, const set_match& second)
{
    // Distinct colours come before length: 12 colours in 20 words rank above 9 in 400.
    if (first.colours != second.colours) {
        return first.colours > second.colours;
    }
    return first.count != second.count ? first.count > second.count : first.offset < second.offset;
}

using best_runs = best_of<set_match, bool (*)(const set_match&, const set_match&)>;

// The run of words in the set at one alignment.
class set_follower {
public:
    set_follower(const colour_set& colours, best_runs& best) : colours_(colours), best_(best) {}

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): offset then word, as each is handed on
    void add(std::uint64_t offset, std::uint16_t word)
    {
        const std::uint16_t key = colour_key(word);
        if (!colours_.test(key)) {
            finish();
            return;
        }
        // A count of 0 is what marks that no run is open, so the offset and the colours met are
        // reset here, at the next run's first word, rather than in finish.
        if (run_.count == 0) {
            run_ = {offset, 0, 0};
            met_.reset();
        }
        ++run_.count;
        if (!met_.test(key)) {
            met_.set(key);
            ++run_.colours;
        }
    }

    [[nodiscard]] bool idle() const { return run_.count == 0; }

    void finish()
    {
        if (run_.count >= FEWEST_IN_SET) {
            best_.offer(run_);
        }
        run_.count = 0;
    }

private:
    const colour_set& colours_;
    best_runs& best_;
    set_match run_;
    colour_set met_;
};

} // namespace

result search_in_order(byte_source& file, const std::vector<std::uint16_t>& palette, std::size_t most,
                       std::vector<palette_match>& best)
{
    const palette_index index(palette);
    // A palette with fewer than FEWEST_ENTRIES entries can still be found, but only whole.
    const std::size_t fewest = std::min(FEWEST_ENTRIES, palette.size());
    best_matches kept(palette.empty() ? 0 : most, longer_match);
    std::array<chain_follower, 2> alignments = {chain_follower(index, fewest, kept),
                                                chain_follower(index, fewest, kept)};
    colour_set wanted;
    // A match holds only the palette's colours, so this set tells follow_both where one may start;
    // the entries are keys already.
    for (const std::uint16_t entry : index.entries) {
        wanted.set(entry);
    }
    result read = follow_both(file, wanted, fewest, alignments);
    best = kept.take();
    return read;
}

result search_colour_set(byte_source& file, const colour_set& colours, std::size_t most,
                         std::vector<set_match>& best)
{
    best_runs kept(most, better_run);
    std::array<set_follower, 2> alignments = {set_follower(colours, kept), set_follower(colours, kept)};
    result read = follow_both(file, colours, FEWEST_IN_SET, alignments);
    best = kept.take();
    return read;
}

} // namespace find
